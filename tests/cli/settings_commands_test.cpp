/*
 * Runs vexmoctl's set, show and list commands and its device choice against emulated mice,
 * checking the registers and memory the mouse ends with as well as the plain and JSON output. A
 * parameterised suite checks each set subcommand's effect and how many commits it causes, measured
 * against a plain "show" so that commits made by connecting are not counted. Refusal tests check
 * that failures leave the registers as they were, and some tests call runVexmoctl directly with
 * their own backend to check listing and the missing-mouse exit.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cli/cli_rig.h"
#include "emulator/emulator_backend.h"
#include "settings/settings_model.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;
using testing::testMouse;
using Registers = emu::EmulatedMouse::Registers;

// Commits made by one command, read as the change in the mouse's commit counter around the run;
// the run must succeed.
int commitsOf(CliRig& rig, const std::vector<std::string>& args) {
  const int before = rig.mouse().commitCount();
  EXPECT_EQ(rig.run(args).status, kExitSuccess);
  return rig.mouse().commitCount() - before;
}

// `name` becomes the test name through the lambda at the end of the instantiation; `check` also
// gets the mouse itself so it can read memory.
struct SetCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const Registers&, emu::EmulatedMouse&)> check;
  bool deferred;  // written by a deferred writer, so followed by a commit
};

class SetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetTest, ChangesTheMouseAndCommitsDeferredWrites) {
  CliRig rig;
  // Every DPI level starts at 8 with level index 1 active, so a check can tell changed levels from
  // untouched ones.
  Registers start = rig.mouse().registers();
  for (auto& level : start.dpi) level = {8, 8};
  start.dpiIndex = 1;
  rig.mouse().setRegisters(start);
  // Commits caused by connecting alone, taken away below so that only the command's own commits
  // are compared.
  const int connectCommits = commitsOf(rig, {"show"});

  std::vector<std::string> args = GetParam().args;
  const int commits = commitsOf(rig, args);
  GetParam().check(rig.mouse().registers(), rig.mouse());
  EXPECT_EQ(commits - connectCommits, GetParam().deferred ? 1 : 0);
}

// Button ids of positions 1, 3 and 5.
constexpr int kRight = 1, kForward = 4, kVexmo1 = 5;

INSTANTIATE_TEST_SUITE_P(
    Settings, SetTest,
    ::testing::Values(
        SetCase{"Profile",
                {"set", "profile", "3"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.profile, 2); },
                false},
        SetCase{"DpiLevel",
                {"set", "dpi-level", "4"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.dpiIndex, 3); },
                false},
        SetCase{"DpiRoundsDownAndKeepsTheActiveLevel",
                {"set", "dpi", "3", "1299"},
                [](const Registers& r, auto&) {
                  // DPI is stored in hundreds and rounded down: 1299 becomes 12, and the active
                  // level and level 2 keep 1 and 8.
                  EXPECT_EQ(r.dpi[2][0], 12);
                  EXPECT_EQ(r.dpi[2][1], 12);
                  EXPECT_EQ(r.dpiIndex, 1);
                  EXPECT_EQ(r.dpi[1][0], 8);
                },
                true},
        SetCase{"DpiXAndY",
                {"set", "dpi", "1", "800", "1600"},
                [](const Registers& r, auto&) {
                  EXPECT_EQ(r.dpi[0][0], 8);
                  EXPECT_EQ(r.dpi[0][1], 16);
                },
                true},
        SetCase{"DpiWithinTheMouseLimits",
                {"set", "dpi", "2", "60000", "50"},
                [](const Registers& r, auto&) {
                  // X above the limit is held at 63; Y at 50 rounds down to 0 but is stored as 1.
                  EXPECT_EQ(r.dpi[1][0], 63);  // the limit of a class-1 sensor
                  EXPECT_EQ(r.dpi[1][1], 1);
                },
                true},
        SetCase{"ReportRate",
                {"set", "report-rate", "250"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.reportConfig & 0x0F, 4); },
                true},
        SetCase{"AngleSnap",
                {"set", "angle-snap", "on"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.reportConfig >> 4, 6); },
                true},
        SetCase{"WheelRate",
                {"set", "wheel-rate", "7"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.wheelRate, 7); },
                true},
        SetCase{"ButtonByName",
                {"set", "button", "2", "1", "copy"},
                [](const Registers& r, auto&) {
                  // Profile 2 is index 1; status 0x80 marks a reassigned button, and profile 1's
                  // same button is left at 0.
                  EXPECT_EQ(r.buttonStatus[1][kRight], 0x80);
                  EXPECT_EQ(r.buttonCode[1][kRight], 0xFF32);
                  EXPECT_EQ(r.buttonStatus[0][kRight], 0);
                },
                false},
        SetCase{"ButtonByCode",
                {"set", "button", "1", "5", "0xFF68"},
                [](const Registers& r, auto&) {
                  EXPECT_EQ(r.buttonStatus[0][kVexmo1], 0x80);
                  EXPECT_EQ(r.buttonCode[0][kVexmo1], 0xFF68);
                },
                false},
        SetCase{"NaturalFunctionIsTheDefault",
                {"set", "button", "1", "3", "Forward"},
                [](const Registers& r, auto&) { EXPECT_EQ(r.buttonStatus[0][kForward], 0); },
                false},
        SetCase{"Disable",
                {"set", "button", "5", "1", "disable"},
                [](const Registers& r, auto&) {
                  EXPECT_EQ(r.buttonStatus[4][kRight], 0x80);
                  EXPECT_EQ(r.buttonCode[4][kRight], 0xFF00);
                },
                false},
        SetCase{"ProfileName",
                {"set", "profile-name", "2", "Work"},
                [](const Registers&, emu::EmulatedMouse& m) {
                  std::array<std::uint8_t, settings::kProfileNameReadBytes> bytes{};
                  for (std::size_t i = 0; i < bytes.size(); ++i) {
                    // Profile 2's name is read from memory at the address of index 1 and decoded
                    // the same way the tool stores it.
                    bytes[i] = m.peek(settings::profileNameAddress(1) + static_cast<int>(i));
                  }
                  EXPECT_EQ(settings::decodeProfileName(bytes), "Work");
                },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetRefusals, WhatTheMouseCannotDoFailsWithoutWriting) {
  struct Case {
    emu::MouseConfig mouse;
    std::vector<std::string> args;
  };
  emu::MouseConfig noWheel = testMouse(7);
  emu::MouseConfig noSnap = testMouse();
  noSnap.sensorClass = 0;
  // Each case gets a fresh rig built from its own mouse config, so one refusal cannot affect the
  // next.
  const Case cases[] = {
      {noWheel, {"set", "wheel-rate", "3"}},
      {noSnap, {"set", "angle-snap", "on"}},
      // The only left click of a profile stays, as the window's label is disabled.
      {testMouse(), {"set", "button", "1", "0", "disable"}},
  };
  for (const Case& c : cases) {
    CliRig rig({c.mouse});
    const Registers before = rig.mouse().registers();
    const auto r = rig.run(c.args);
    EXPECT_EQ(r.status, kExitFailure) << c.args[1];
    EXPECT_NE(r.err, "");
    const Registers after = rig.mouse().registers();
    EXPECT_EQ(after.wheelRate, before.wheelRate);
    EXPECT_EQ(after.reportConfig, before.reportConfig);
    // A refusal must leave every register it could have changed as it was.
    EXPECT_EQ(after.buttonStatus, before.buttonStatus);
  }
}

TEST(SetRefusals, UnknownFunctionIsAUsageError) {
  CliRig rig;
  const auto r = rig.run({"set", "button", "1", "2", "Teleport"});
  // An unknown function name is a usage error, and the message names it.
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("Teleport"), std::string::npos);
}

TEST(SetFailure, MouseThatStopsAnsweringFails) {
  emu::MouseConfig config = testMouse();
  CliRig rig({config});
  // Everything from the first write of the set command on fails.
  EXPECT_EQ(rig.run({"show"}).status, kExitSuccess);
  // Requests of one connect; the failure starts just after the set command's own connect, so with
  // 10 requests per connect, 1 to 10 are the show, 11 to 20 the set's connect, and 21 on fail.
  const int perConnect = rig.mouse().requestCount();
  emu::MouseFaults faults;
  faults.failFrom = 2 * perConnect + 1;
  rig.mouse().setFaults(faults);
  EXPECT_EQ(rig.run({"set", "profile", "2"}).status, kExitFailure);
}

TEST(Show, JsonCarriesEverySetting) {
  CliRig rig;
  Registers regs = rig.mouse().registers();
  regs.profile = 3;
  regs.dpiIndex = 2;
  // The register values are 0-based and in hundreds: profile index 3 shows as 4, level 2 as 3, and
  // 16 as 1600 for both X and Y.
  regs.dpi[2] = {16, 0};  // Y 0 means Y equals X
  // 0x62: interval 2 in the low nibble gives 1000 / 2 = 500 Hz, and 6 in the high nibble turns
  // angle snap on.
  regs.reportConfig = 0x62;
  regs.wheelRate = 4;
  regs.buttonStatus[3][1] = 0x80;
  regs.buttonCode[3][1] = 0xFF56;
  rig.mouse().setRegisters(regs);

  const auto r = rig.run({"--json", "show"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  const auto doc = r.json();
  for (const char* key : {"deviceId", "memorySize", "activeProfile", "profiles", "dpiLevels",
                          "activeDpiLevel", "reportInterval", "reportRateHz", "angleSnap",
                          "wheelRate", "macroEnd", "macroMemory", "macros"}) {
    EXPECT_TRUE(doc.has(key)) << key;
  }
  EXPECT_EQ(doc["deviceId"].number, 0xBEEF);
  EXPECT_EQ(doc["memorySize"].number, 0x4000);
  EXPECT_EQ(doc["activeProfile"].number, 4);
  EXPECT_EQ(doc["activeDpiLevel"].number, 3);
  ASSERT_EQ(doc["profiles"].items.size(), 5u);
  for (const auto& profile : doc["profiles"].items) {
    EXPECT_EQ(profile["name"].kind, testing::JsonValue::Kind::String);
    ASSERT_EQ(profile["buttons"].items.size(), 11u);
    for (std::size_t b = 0; b < 11; ++b) {
      EXPECT_EQ(profile["buttons"][b]["position"].number, static_cast<int>(b));
      for (const char* key : {"status", "code", "label"})
        EXPECT_TRUE(profile["buttons"][b].has(key));
    }
  }
  const auto& button = doc["profiles"][3]["buttons"][1];
  EXPECT_EQ(button["status"].number, 0x80);
  EXPECT_EQ(button["code"].number, 0xFF56);
  EXPECT_EQ(button["label"].text, "Calculator");
  ASSERT_EQ(doc["dpiLevels"].items.size(), 4u);
  EXPECT_EQ(doc["dpiLevels"][2]["x"].number, 1600);
  EXPECT_EQ(doc["dpiLevels"][2]["y"].number, 1600);
  EXPECT_EQ(doc["reportInterval"].number, 2);
  EXPECT_EQ(doc["reportRateHz"].number, 500);
  EXPECT_TRUE(doc["angleSnap"].boolean);
  EXPECT_EQ(doc["wheelRate"].number, 4);
  EXPECT_EQ(doc["macroMemory"]["total"].number, doc["macroEnd"].number - 0x0800);
  EXPECT_EQ(doc["macros"].kind, testing::JsonValue::Kind::Array);
}

TEST(Show, PlainTextNamesTheButtonsAndLevels) {
  CliRig rig;
  const auto r = rig.run({"show"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_NE(r.out.find("profile 1 \"Mode 1\" (active)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1   Right click\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DPI levels:"), std::string::npos);
}

// A mouse the user may not open: "no mouse found" says which node and how to
// get access, once per node (the other collections have no 9-byte reports).
TEST(List, SaysWhyAMouseCouldNotBeOpened) {
  // Every open fails with a permission message, so the mouse is found but can never be used.
  struct DeniedBackend final : emu::EmulatorBackend {
    hid::Handle open(const std::string&, std::string* error) override {
      if (error) *error = "cannot open /dev/hidraw3: Permission denied (no permission)";
      return hid::kInvalidHandle;
    }
  } backend;
  backend.addMouse(emu::EmulatedMouse::create(testing::testMouse()));
  for (const char* command : {"list", "show"}) {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err};
    RecordingPacer pacer;
    Environment env;
    env.backend = &backend;
    env.pacer = &pacer;
    const std::vector<std::string> args = {command};
    EXPECT_EQ(runVexmoctl(args, console, env), kExitNoMouse) << command;
    const std::string text = err.str();
    EXPECT_NE(text.find("Can not detect mouse"), std::string::npos) << text;
    const auto at = text.find("vexmoctl: cannot open /dev/hidraw3: Permission denied");
    ASSERT_NE(at, std::string::npos) << text;
    // The node name starts 22 characters after the match, so searching from 30 past it finds only
    // a second mention of the node.
    EXPECT_EQ(text.find("/dev/hidraw3", at + 30), std::string::npos) << text;
  }
}

TEST(List, EveryMouseWithTheDeviceListText) {
  std::string error;
  auto backend =
      emu::createEmulatorBackend(std::string(VEXMO_TEST_DATA) + "/emulator/two_mice.ini", &error);
  ASSERT_TRUE(backend) << error;
  std::istringstream in;
  std::ostringstream out, err;
  Console console{in, out, err};
  RecordingPacer pacer;
  Environment env;
  env.backend = backend.get();
  env.pacer = &pacer;
  const std::vector<std::string> args = {"--json", "list"};
  ASSERT_EQ(runVexmoctl(args, console, env), kExitSuccess) << err.str();
  const auto doc = testing::parseJson(out.str());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->items.size(), 2u);
  // Entries keep the order the INI file lists the mice in, and index counts from 0.
  const auto& second = (*doc)[1];
  for (const char* key : {"index", "path", "family", "familyKey", "firmware", "sensorClass",
                          "dpiStep", "maxDpiSteps", "memorySize", "deviceId", "text"}) {
    EXPECT_TRUE(second.has(key)) << key;
  }
  EXPECT_EQ(second["index"].number, 1);
  EXPECT_EQ(second["family"].number, 9);
  EXPECT_EQ(second["firmware"].number, 47);
  EXPECT_EQ(second["dpiStep"].number, 90);
  EXPECT_EQ(second["maxDpiSteps"].number, 80);
  EXPECT_EQ(second["memorySize"].number, 0x8000);
  EXPECT_EQ(second["deviceId"].number, 0x1234);
  EXPECT_NE(second["text"].text.find("1234"), std::string::npos);
  EXPECT_EQ((*doc)[0]["deviceId"].number, 0x1A2B);
}

TEST(NoMouse, ExitThree) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"list"}, {"show"}, {"set", "profile", "1"}, {"--device", "1", "show"}}) {
    // "--device 1" names a second mouse when the rig holds only one, so that case also finds no
    // mouse.
    CliRig rig(args[0] == "--device" ? std::vector<emu::MouseConfig>{testMouse()}
                                     : std::vector<emu::MouseConfig>{});
    const auto r = rig.run(args);
    EXPECT_EQ(r.status, kExitNoMouse) << args[0];
    EXPECT_NE(r.err, "");
  }
}

TEST(DeviceOption, PicksTheMouseByIndex) {
  CliRig rig({testMouse(), testMouse()});
  ASSERT_EQ(rig.run({"--device", "1", "set", "profile", "5"}).status, kExitSuccess);
  // Indices count from 0, so only the second mouse changes, and profile 5 is stored as 4.
  EXPECT_EQ(rig.mouse(0).registers().profile, 0);
  EXPECT_EQ(rig.mouse(1).registers().profile, 4);
}

struct JsonCase {
  std::vector<std::string> args;
  std::vector<std::pair<const char*, std::int64_t>> numbers;
  std::vector<std::pair<const char*, const char*>> texts;
};

TEST(SetJson, EachSetPrintsWhatTheMouseNowHolds) {
  const JsonCase cases[] = {
      {{"set", "profile", "4"}, {{"activeProfile", 4}}, {}},
      {{"set", "dpi-level", "2"}, {{"activeDpiLevel", 2}}, {}},
      {{"set", "dpi", "4", "1650", "430"}, {{"dpiLevel", 4}, {"x", 1600}, {"y", 400}}, {}},
      {{"set", "report-rate", "142"}, {{"reportInterval", 7}, {"reportRateHz", 142}}, {}},
      {{"set", "wheel-rate", "9"}, {{"wheelRate", 9}}, {}},
      // Profiles 1 to 4 keep five characters of a name.
      {{"set", "profile-name", "3", "Gaming"}, {{"profile", 3}}, {{"name", "Gamin"}}},
  };
  for (const JsonCase& c : cases) {
    CliRig rig;
    std::vector<std::string> args = c.args;
    // Global options go before the subcommand, so --json is put at the front.
    args.insert(args.begin(), "--json");
    const auto r = rig.run(args);
    ASSERT_EQ(r.status, kExitSuccess) << c.args[1] << r.err;
    const auto doc = r.json();
    for (const auto& [key, value] : c.numbers) EXPECT_EQ(doc[key].number, value) << key;
    for (const auto& [key, value] : c.texts) EXPECT_EQ(doc[key].text, value) << key;
  }
}

TEST(SetJson, ButtonCarriesItsLabel) {
  CliRig rig;
  const auto doc = rig.run({"--json", "set", "button", "1", "9", "Mute"}).json();
  EXPECT_EQ(doc["profile"].number, 1);
  EXPECT_EQ(doc["button"]["position"].number, 9);
  EXPECT_EQ(doc["button"]["status"].number, 0x80);
  // Mute's code is 0xFF68, the same code the ButtonByCode case sets directly.
  EXPECT_EQ(doc["button"]["code"].number, 0xFF68);
  EXPECT_EQ(doc["button"]["label"].text, "Mute");
}

}  // namespace
}  // namespace vexmo::cli
