/*
 * Table tests for parseCommandLine, which finds /langid=, /hide, /close and /showtip in one
 * lower-cased line. They also cover splitArguments, which builds that line from argv and takes the
 * --hid source out of it or from an environment value.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexmo::app {
namespace {

// Expected results for one line. langId is an empty string when /langid= has no value and absent
// when the option is not found.
struct OptionCase {
  const char* line;
  std::optional<std::string> langId;
  bool hide, close, showTip;
};

class ParseCommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseCommandLine, FindsTheOptions) {
  const OptionCase& c = GetParam();
  const StartOptions options = parseCommandLine(c.line);
  EXPECT_EQ(options.langId, c.langId);
  EXPECT_EQ(options.hide, c.hide);
  EXPECT_EQ(options.close, c.close);
  EXPECT_EQ(options.showTip, c.showTip);
}

// "/hide /close" sets close only: "/close" is first found past the start while "/hide" is at the
// start. In "10x41/hide" the value runs to the end, and /hide is still found as a substring.
INSTANTIATE_TEST_SUITE_P(
    Options, ParseCommandLine,
    ::testing::Values(OptionCase{"", std::nullopt, false, false, false},
                      OptionCase{"vexmo", std::nullopt, false, false, false},
                      OptionCase{"vexmo /langid=1041", "1041", false, false, false},
                      // Lower-cased first: capitals work, and the value is written lower-cased.
                      OptionCase{"vexmo /LANGID=1041 /HIDE", "1041", true, false, false},
                      OptionCase{"vexmo /LangId=AbC", "abc", false, false, false},
                      // The value runs to the next space or the end of the line.
                      OptionCase{"vexmo /langid=2052 /showtip", "2052", false, false, true},
                      OptionCase{"vexmo /langid= 1041", "", false, false, false},
                      OptionCase{"vexmo /langid=", "", false, false, false},
                      OptionCase{"vexmo /langid=abc", "abc", false, false, false},
                      OptionCase{"vexmo /langid=10x41/hide", "10x41/hide", true, false, false},
                      // An option at the very start of the line does not count, even when it
                      // appears again later: only its first occurrence is looked at.
                      OptionCase{"/hide", std::nullopt, false, false, false},
                      OptionCase{"/close /close", std::nullopt, false, false, false},
                      OptionCase{"/langid=1041 /langid=2052", std::nullopt, false, false, false},
                      OptionCase{"/hide /close", std::nullopt, false, true, false},
                      // Substrings, combined freely.
                      OptionCase{"vexmo/close/hide/showtip", std::nullopt, true, true, true},
                      OptionCase{"vexmo /Close /ShowTip /langid=1028", "1028", false, true, true}));

// Only ASCII letters are lowered; "Ä" stays as it is.
TEST(ParseCommandLineText, KeepsTheWholeLineLowerCased) {
  EXPECT_EQ(parseCommandLine("Vexmo /HIDE Ärger").commandLine, "vexmo /hide Ärger");
}

// environment stands for the source variable's value, null when unset. error only says whether
// some error text is expected.
struct SplitCase {
  std::vector<std::string> args;
  const char* environment;
  std::string commandLine;
  std::optional<std::string> hidSource;
  bool error;
};

class SplitArguments : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitArguments, BuildsTheCommandLineAndTakesOutTheHidSource) {
  const SplitCase& c = GetParam();
  const LaunchArguments launch = splitArguments(c.args, c.environment);
  EXPECT_EQ(!launch.error.empty(), c.error);
  // When an error is expected, the other fields are not checked.
  if (c.error) return;
  EXPECT_EQ(launch.commandLine, c.commandLine);
  EXPECT_EQ(launch.hidSource, c.hidSource);
}

// argv[0] is cut to its last path component, and an empty argv still gives "vexmo". "--hid VALUE"
// and "--hid=VALUE" leave the line and override the environment value, even an invalid one. A
// missing, empty or unknown value is an error, "--hidden" stays as an ordinary argument, and an
// empty environment value gives no source.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SplitArguments,
    ::testing::Values(
        SplitCase{{"/opt/vexmo/bin/vexmo"}, nullptr, "vexmo", std::nullopt, false},
        // A folder named like an option does not count as one.
        SplitCase{{"/home/u/close/hide/vexmo"}, nullptr, "vexmo", std::nullopt, false},
        SplitCase{{"./vexmo", "/langid=1041", "/hide"},
                  nullptr,
                  "vexmo /langid=1041 /hide",
                  std::nullopt,
                  false},
        SplitCase{{"vexmo", "/langid=10 41"}, nullptr, "vexmo /langid=10 41", std::nullopt, false},
        SplitCase{{}, nullptr, "vexmo", std::nullopt, false},
        SplitCase{
            {"vexmo", "--hid", "emulator", "/hide"}, nullptr, "vexmo /hide", "emulator", false},
        SplitCase{{"vexmo", "--hid=remote:/tmp/x", "/close"},
                  "hidraw",
                  "vexmo /close",
                  "remote:/tmp/x",
                  false},
        SplitCase{{"vexmo"}, "emulator", "vexmo", "emulator", false},
        SplitCase{{"vexmo"}, "", "vexmo", std::nullopt, false},
        SplitCase{{"vexmo", "--hid"}, nullptr, "", std::nullopt, true},
        SplitCase{{"vexmo", "--hid="}, nullptr, "", std::nullopt, true},
        SplitCase{{"vexmo", "--hid", "bogus"}, nullptr, "", std::nullopt, true},
        SplitCase{{"vexmo", "--hidden"}, nullptr, "vexmo --hidden", std::nullopt, false}));

}  // namespace
}  // namespace vexmo::app
