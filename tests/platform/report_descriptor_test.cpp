/*
 * Checks that parseReportDescriptor turns report descriptors into a list of top-level collections.
 * Descriptors read from hex data files must give exact expected lists, and short malformed byte
 * sequences must fail with a non-empty reason. Two further tests cover items outside any
 * collection, empty input and a feature length capped at 0xFFFF.
 */
#include "platform/hid/report_descriptor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/hid_test_data.h"

namespace vexmo::hid {
namespace {

using C = TopLevelCollection;

struct DescriptorCase {
  const char* file;
  // One entry for each top-level collection, in descriptor order. For example,
  // gaming_mouse_if1.hex yields three.
  std::vector<C> expected;
};

class DescriptorFiles : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorFiles, CollectionsUsagesAndLengths) {
  const auto bytes = test::readHexFile(GetParam().file);
  // Empty input parses to an empty list (see 664), so a missing or empty data file is caught here
  // with its name and not as a confusing mismatch.
  ASSERT_FALSE(bytes.empty()) << GetParam().file;
  std::string error;
  const auto parsed = parseReportDescriptor(bytes, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RealDevices, DescriptorFiles,
    ::testing::Values(DescriptorCase{"boot_mouse.hex", {C{0x01, 0x02, 4, 0, 0, {}}}},
                      DescriptorCase{"gaming_mouse_if0.hex", {C{0x01, 0x02, 8, 0, 0, {}}}},
                      DescriptorCase{"gaming_mouse_if1.hex",
                                     {C{0x0C, 0x01, 3, 0, 0, {3}}, C{0xFF12, 0x01, 8, 0, 9, {4, 5}},
                                      C{0xFF03, 0x01, 8, 0, 0, {6}}}},
                      DescriptorCase{"keyboard_consumer.hex",
                                     {C{0x01, 0x06, 9, 2, 0, {1}}, C{0x0C, 0x01, 3, 0, 0, {2}}}},
                      DescriptorCase{
                          "vendor_multi.hex",
                          {C{0xFF00, 0x01, 64, 64, 0, {1}}, C{0xFFA0, 0x02, 0, 0, 33, {2, 3}}}}));

struct MalformedCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

class MalformedDescriptors : public ::testing::TestWithParam<MalformedCase> {};

// Only failure and a non-empty reason are required; the wording of the reason is not checked.
TEST_P(MalformedDescriptors, AreRejectedWithAReason) {
  std::string error;
  EXPECT_FALSE(parseReportDescriptor(GetParam().bytes, &error));
  EXPECT_FALSE(error.empty());
}

// The case names become the test names through the generator below.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedDescriptors,
    ::testing::Values(MalformedCase{"TruncatedItem", {0x05, 0x01, 0x09}},
                      MalformedCase{"TruncatedLongItem", {0xFE, 0x05, 0x10, 0x01}},
                      MalformedCase{"EndWithoutCollection", {0xC0}},
                      MalformedCase{"CollectionNotClosed", {0x09, 0x01, 0xA1, 0x01}},
                      MalformedCase{"PopWithoutPush", {0xB4}},
                      MalformedCase{"ReportIdZero", {0xA1, 0x01, 0x85, 0x00, 0xC0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDescriptor, ReportsOutsideCollectionsAndEmptyInputCountForNothing) {
  // An input item before any collection, then an empty application collection.
  const std::vector<std::uint8_t> bytes{0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x05,
                                        0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0};
  // Called without an error pointer; only the result is checked.
  const auto parsed = parseReportDescriptor(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (std::vector<C>{C{0x01, 0x02, 0, 0, 0, {}}}));
  // Empty input is a success with no collections, not a failure.
  EXPECT_EQ(parseReportDescriptor({}), std::vector<C>{});
}

TEST(ReportDescriptor, HugeReportsAreCapped) {
  // Report size and count at their 32-bit maximum, twice over.
  const std::vector<std::uint8_t> bytes{0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0x02, 0xB1, 0x02, 0xC0};
  const auto parsed = parseReportDescriptor(bytes);
  ASSERT_TRUE(parsed);
  // Two feature items, each at the largest size and count, still give a feature length of exactly
  // 0xFFFF and not an overflowed value.
  EXPECT_EQ((*parsed)[0].featureReportLength, 0xFFFF);
}

}  // namespace
}  // namespace vexmo::hid
