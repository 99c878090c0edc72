/*
 * Tests the command-line front end. parseArguments turns words into an Invocation, which holds the
 * command, its operands and the global options. CliRig runs whole command lines and returns the
 * status and both outputs while its mouse records requests. Usage errors must give status 2, a
 * message only on standard error and no mouse traffic. Help and version print on standard output
 * with status 0. The JSON tests cover escaping, replacing invalid UTF-8, key order, and reading
 * the output back with the test parser.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "cli/cli_rig.h"
#include "cli/json.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;

// Turns literal word lists into the std::string vectors that parseArguments and the rig take.
std::vector<std::string> words(std::initializer_list<const char*> list) {
  return {list.begin(), list.end()};
}

// A test name, the words given, and the command and operands expected.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  CommandId command;
  std::vector<std::string> operands;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, CommandAndOperands) {
  const auto result = parseArguments(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<Invocation>(result));
  const auto& inv = std::get<Invocation>(result);
  EXPECT_EQ(inv.command, GetParam().command);
  // Options are removed from the operands wherever they appear: in the import row, --yes and
  // --name Fire leave only a.mf and 4.
  EXPECT_EQ(inv.operands, GetParam().operands);
}

// After --, every word is an operand, even --x. The firmware row's --image takes fw.bin as its
// value, leaving no operands.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseTest,
    ::testing::Values(ParseCase{"List", words({"list"}), CommandId::List, {}},
                      ParseCase{"SetDpiNotDpiLevel", words({"set", "dpi", "2", "800"}),
                                CommandId::SetDpi, words({"2", "800"})},
                      ParseCase{"SetDpiLevel", words({"set", "dpi-level", "2"}),
                                CommandId::SetDpiLevel, words({"2"})},
                      ParseCase{"ButtonNameWithBlank",
                                words({"set", "button", "1", "3", "Volume +"}),
                                CommandId::SetButton, words({"1", "3", "Volume +"})},
                      ParseCase{"ImportOptionsAnywhere",
                                words({"macro", "import", "--yes", "a.mf", "--name", "Fire", "4"}),
                                CommandId::MacroImport, words({"a.mf", "4"})},
                      ParseCase{"DoubleDashEndsOptions",
                                words({"set", "profile-name", "1", "--", "--x"}),
                                CommandId::SetProfileName, words({"1", "--x"})},
                      ParseCase{"Firmware",
                                words({"firmware", "upgrade", "--image", "fw.bin"}),
                                CommandId::FirmwareUpgrade,
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Parse, GlobalOptions) {
  const auto result =
      parseArguments(words({"--hid", "remote:/tmp/s", "--device", "2", "--json", "show"}));
  ASSERT_TRUE(std::holds_alternative<Invocation>(result));
  const auto& inv = std::get<Invocation>(result);
  EXPECT_EQ(inv.hidSource, "remote:/tmp/s");
  // The device value "2" becomes the unsigned number 2.
  EXPECT_EQ(inv.device, 2u);
  EXPECT_TRUE(inv.json);
  EXPECT_FALSE(inv.yes);
}

// Usage errors end with status 2 and reach no mouse, whether the shape or a
// value is wrong.
class UsageTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageTest, ExitTwoWithoutTraffic) {
  CliRig rig;
  // The trace is cleared first, so any request seen afterwards came from this run.
  rig.mouse().clearTrace();
  const auto r = rig.run(GetParam());
  EXPECT_EQ(r.status, kExitUsage) << r.err;
  EXPECT_NE(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(rig.mouse().requests().empty());
}

// Rows cover missing or unknown words, a missing option value, a non-numeric device, rejected
// values such as profile 0 or 6, dpi-level 5, report rate 300 and wheel rate 10, and operands that
// are missing or extra.
INSTANTIATE_TEST_SUITE_P(
    Errors, UsageTest,
    ::testing::Values(words({}), words({"bogus"}), words({"set", "colour", "1"}),
                      words({"--device", "x", "list"}), words({"--hid"}), words({"--frob", "list"}),
                      words({"set"}), words({"macro", "frob"}), words({"set", "dpi", "1"}),
                      words({"set", "profile", "6"}), words({"set", "profile", "0"}),
                      words({"set", "dpi-level", "5"}), words({"set", "report-rate", "300"}),
                      words({"set", "angle-snap", "maybe"}), words({"set", "wheel-rate", "10"}),
                      words({"set", "button", "1", "11", "Copy"}), words({"macro", "show"}),
                      words({"macro", "show", "1", "--file", "a.mf"}),
                      words({"macro", "remove", "64"}), words({"macro", "import", "a.mf", "x"}),
                      words({"firmware", "upgrade"}), words({"backup"}),
                      words({"macro", "list", "extra"})));

struct HelpCase {
  std::vector<std::string> args;
  const char* expected;
};

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

// Unlike usage errors, help goes to standard output with status 0; each row looks for one phrase
// of its topic.
TEST_P(HelpTest, PrintsOnStandardOutput) {
  CliRig rig;
  const auto r = rig.run(GetParam().args);
  EXPECT_EQ(r.status, kExitSuccess);
  EXPECT_NE(r.out.find(GetParam().expected), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Topics, HelpTest,
    ::testing::Values(HelpCase{words({"--help"}), "firmware upgrade --image FILE"},
                      HelpCase{words({"help"}), "Exit status: 0 success"},
                      HelpCase{words({"set", "--help"}), "wheel-rate"},
                      HelpCase{words({"--version"}), "vexmoctl 4."},
                      HelpCase{words({"set", "dpi", "--help"}), "rounded down"},
                      HelpCase{words({"help", "macro"}), "defrag"},
                      HelpCase{words({"help", "macro", "import"}), "--name NAME"}));

TEST(JsonText, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"a\"b\\c\nd\te\x01", "\"a\\\"b\\\\c\\nd\\te\\u0001\""},
      {"Gr\xC3\xBC\xC3\x9F", "\"Gr\xC3\xBC\xC3\x9F\""},
      // A lone continuation byte and a cut sequence become U+FFFD.
      {"\x80x\xE2\x82", "\"\xEF\xBF\xBDx\xEF\xBF\xBD\""},
  };
  // dumpJson ends its text with a newline.
  for (const Case& c : cases) EXPECT_EQ(dumpJson(Json(c.text)), c.literal + "\n") << c.text;
}

TEST(JsonText, DocumentsKeepTheirOrderAndReadBack) {
  // Keys keep their insertion order, so n is written before list.
  const Json doc{{"n", -5}, {"list", Json::array({true, nullptr, "x"})}, {"empty", Json::object()}};
  const std::string text = dumpJson(doc);
  EXPECT_LT(text.find("\"n\""), text.find("\"list\""));
  // The result is checked before use, since the parser gives nothing for text it cannot read.
  const auto parsed = testing::parseJson(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["n"].number, -5);
  EXPECT_EQ((*parsed)["list"].items.size(), 3u);
  EXPECT_TRUE((*parsed)["list"][0].boolean);
  EXPECT_EQ((*parsed)["list"][1].kind, testing::JsonValue::Kind::Null);
  EXPECT_EQ((*parsed)["empty"].kind, testing::JsonValue::Kind::Object);
}

}  // namespace
}  // namespace vexmo::cli
