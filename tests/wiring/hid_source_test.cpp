#include "wiring/hid_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "emulator/usb_ids.h"
#include "platform/hid/hidraw_backend.h"
#include "platform/hid/remote_backend.h"
#include "platform/temp_dir.h"

namespace vexmo::hid {
namespace {

// One row of the parameter table. `name` becomes the test name suffix, and `errorPart` is only
// checked for rows where `works` is false.
struct SourceCase {
  const char* name;
  std::string source;
  bool works;
  std::string errorPart;  // when it does not
};

class HidSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(HidSources, CreateTheBackendOrSayWhy) {
  const SourceCase& c = GetParam();
  std::string error;
  const auto backend = createBackend(c.source, &error);
  // Comparing the null check with `works` catches both a backend that should have failed and a
  // failure that should have worked; the error text is printed when it does not match.
  EXPECT_EQ(backend != nullptr, c.works) << error;
  if (!c.works) {
    // A substring match lets the message carry more context. For example, the missing-file case
    // only requires that its path "/nonexistent/mice.txt" appears somewhere in the error.
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

// The "Remote" row expects creation to succeed even though no socket exists at that path.
INSTANTIATE_TEST_SUITE_P(
    Sources, HidSources,
    ::testing::Values(SourceCase{"System", "system", true, ""},
                      SourceCase{"Emulator", "emulator", true, ""},
                      SourceCase{"Remote", "remote:/nonexistent/socket", true, ""},
                      SourceCase{"RemoteWithoutPath", "remote:", false, "no socket path"},
                      SourceCase{"EmulatorWithoutFile", "emulator:", false, "no emulator file"},
                      SourceCase{"EmulatorMissingFile", "emulator:/nonexistent/mice.txt", false,
                                 "/nonexistent/mice.txt"},
                      SourceCase{"Unknown", "hidapi", false, "unknown HID source \"hidapi\""},
                      SourceCase{"CaseMatters", "System", false, "unknown HID source"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HidSource, KindOfBackendFollowsTheSource) {
  std::string error;
  // The temporary unique_ptr lives until the end of the full expression, so the pointer is
  // compared before the backend is destroyed.
  EXPECT_NE(dynamic_cast<HidrawBackend*>(createBackend("system", &error).get()), nullptr);
  EXPECT_NE(dynamic_cast<RemoteBackend*>(createBackend("remote:/x", &error).get()), nullptr);
  // One emulated mouse by default: four interfaces.
  EXPECT_EQ(createBackend("emulator", &error)->enumerate().size(), 4u);
}

TEST(HidSource, EmulatorFileDescribesTheMice) {
  test::TempDir dir;
  // Two [mouse] sections are expected to list 8 interfaces: two mice at four interfaces each, the
  // same count as the single default mouse.
  std::ofstream(dir / "mice.txt") << "[mouse]\nfamily = 8\n[mouse]\nfamily = 1\n";
  std::string error;
  const auto backend = createBackend("emulator:" + dir / "mice.txt", &error);
  ASSERT_TRUE(backend) << error;
  EXPECT_EQ(backend->enumerate().size(), 8u);
}

TEST(HidSource, DefaultComesFromTheEnvironment) {
  // The value is copied into `restore` because the pointer from getenv may no longer be valid
  // after the setenv and unsetenv calls below.
  const char* saved = std::getenv(kHidSourceVariable);
  const std::string restore = saved ? saved : "";
  ::unsetenv(kHidSourceVariable);
  EXPECT_EQ(defaultHidSource(), "system");
  ::setenv(kHidSourceVariable, "", 1);
  // A variable that is set but empty counts the same as an unset one.
  EXPECT_EQ(defaultHidSource(), "system");
  ::setenv(kHidSourceVariable, "remote:/run/mouse", 1);
  EXPECT_EQ(defaultHidSource(), "remote:/run/mouse");
  // Puts the variable back the way it was, so later tests in the same process see the original
  // environment.
  if (saved) {
    ::setenv(kHidSourceVariable, restore.c_str(), 1);
  } else {
    ::unsetenv(kHidSourceVariable);
  }
}

TEST(UdevRule, GrantsAccessToTheMiceVendorId) {
  // The rules file is found relative to the test data directory.
  std::ifstream in(std::string(VEXMO_TEST_DATA) + "/../../resources/udev/70-vexmo.rules");
  std::stringstream text;
  text << in.rdbuf();
  char vendor[8];
  // udev compares idVendor as four lower-case hex digits, so "%04x" zero-pads; for example 0x0abc
  // becomes "0abc". The 8-byte buffer holds that and its terminator.
  std::snprintf(vendor, sizeof vendor, "%04x", emu::kMouseVendorId);
  const std::string rules = text.str();
  // ATTRS searches the parent devices of a hidraw node for the vendor, so this line covers the
  // hidraw nodes.
  EXPECT_NE(rules.find("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" + std::string(vendor) +
                       "\", TAG+=\"uaccess\""),
            std::string::npos);
  // ATTR matches the vendor on the device itself; the test requires this line to be present
  // alongside the hidraw one.
  EXPECT_NE(rules.find("ATTR{idVendor}==\"" + std::string(vendor) + "\", TAG+=\"uaccess\""),
            std::string::npos);
}

}  // namespace
}  // namespace vexmo::hid
