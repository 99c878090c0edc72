#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/cli_rig.h"
#include "macro/macro_file.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;

// Once: press key A, wait 50 ms, release A.
const std::vector<std::uint8_t> kBody = {0x04, 0x83, 0x04, 0x88, 0x32, 0x84, 0x04};

class MacroCommandTest : public testing::CliFolderTest {
 protected:
  // The macro area runs from 0x0800 to 0x1F00.
  MacroCommandTest() {
    auto regs = rig.mouse().registers();
    regs.macroEnd = 0x1F00;
    rig.mouse().setRegisters(regs);
  }

  std::string macroFile(const char* name, const std::vector<std::uint8_t>& body = kBody) {
    const auto bytes = macro::encodeMacroFile(body);
    writeFile(name, std::string(bytes.begin(), bytes.end()));
    return (folder_ / name).string();
  }
  // The directory entry of a slot: start and end, as the mouse holds them.
  std::pair<int, int> entry(int slot) {
    const int at = 32 * slot;
    return {rig.mouse().peek(at) | rig.mouse().peek(at + 1) << 8,
            rig.mouse().peek(at + 2) | rig.mouse().peek(at + 3) << 8};
  }
  void importInto(int slot, const std::vector<std::uint8_t>& body = kBody) {
    const auto file = macroFile(("m" + std::to_string(slot) + ".mf").c_str(), body);
    ASSERT_EQ(rig.run({"macro", "import", file, std::to_string(slot), "--yes"}).status,
              kExitSuccess);
  }

  CliRig rig;
};

TEST_F(MacroCommandTest, ImportStoresBodyEndByteAndEntry) {
  const auto r = rig.run({"--json", "macro", "import", macroFile("a.mf"), "3", "--name", "Fire"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  const auto [start, end] = entry(3);
  EXPECT_EQ(start, 0x0800);
  EXPECT_EQ(end, 0x0800 + static_cast<int>(kBody.size()));
  for (std::size_t i = 0; i < kBody.size(); ++i) EXPECT_EQ(rig.mouse().peek(start + i), kBody[i]);
  EXPECT_EQ(rig.mouse().peek(end), 0x00);
  EXPECT_EQ(r.json()["name"].text, "Fire");

  const auto list = rig.run({"--json", "macro", "list"}).json();
  ASSERT_EQ(list["macros"].items.size(), 1u);
  const auto& m = list["macros"][0];
  EXPECT_EQ(m["slot"].number, 3);
  EXPECT_EQ(m["name"].text, "Fire");
  EXPECT_EQ(m["start"].number, 0x0800);
  EXPECT_EQ(m["size"].number, static_cast<int>(kBody.size()) + 1);
  EXPECT_EQ(m["mode"].number, 0x04);
  EXPECT_EQ(list["macroMemory"]["total"].number, 0x1F00 - 0x0800);
  EXPECT_EQ(list["macroMemory"]["free"].number, 0x1F00 - 0x0800 - m["size"].number);
}

TEST_F(MacroCommandTest, ShowExportAndShowFileAgree) {
  importInto(5);
  const auto shown = rig.run({"macro", "show", "5"});
  ASSERT_EQ(shown.status, kExitSuccess) << shown.err;
  EXPECT_EQ(shown.out.rfind("0, ", 0), 0u) << shown.out;
  EXPECT_NE(shown.out.find("\n1, "), std::string::npos);
  EXPECT_NE(shown.out.find("\n3, "), std::string::npos);

  const auto file = (folder_ / "out.mf").string();
  ASSERT_EQ(rig.run({"macro", "export", "5", file}).status, kExitSuccess);
  const auto bytes = macro::encodeMacroFile(kBody);
  EXPECT_EQ(contents(file), std::string(bytes.begin(), bytes.end()));

  CliRig noMouse(std::vector<emu::MouseConfig>{});
  const auto fromFile = noMouse.run({"macro", "show", "--file", file});
  ASSERT_EQ(fromFile.status, kExitSuccess) << fromFile.err;
  EXPECT_EQ(fromFile.out, shown.out);
  const auto json = noMouse.run({"--json", "macro", "show", "--file", file}).json();
  ASSERT_EQ(json["instructions"].items.size(), 4u);
  EXPECT_EQ(json["instructions"][1]["offset"].number, 1);
  EXPECT_EQ(json["instructions"][1]["bytes"].items.size(), 2u);
}

TEST_F(MacroCommandTest, InvalidFilesAreRefusedInTheSystemsWords) {
  writeFile("bad.mf", "not a macro file");
  const auto bad = (folder_ / "bad.mf").string();
  const auto imported = rig.run({"macro", "import", bad, "0", "--yes"});
  EXPECT_EQ(imported.status, kExitFailure);
  EXPECT_NE(imported.err.find("invalid format !!"), std::string::npos);
  EXPECT_EQ(entry(0).first, 0xFFFF);

  const auto shown = rig.run({"macro", "show", "--file", bad});
  EXPECT_EQ(shown.status, kExitFailure);
  EXPECT_NE(shown.err.find("invalid format !!"), std::string::npos);
  EXPECT_EQ(rig.run({"macro", "show", "--file", (folder_ / "none.mf").string()}).status,
            kExitFailure);
}

TEST_F(MacroCommandTest, QuestionsNeedATerminalOrYes) {
  importInto(2);
  const auto file = macroFile("b.mf", {0x05, 0x88, 0x10});
  struct Case {
    std::vector<std::string> args;
    std::string typed;
    bool terminal;
    bool slotEmptyAfter;
    int status;
  };
  const Case cases[] = {
      {{"macro", "remove", "2"}, "", false, false, kExitFailure},  // refused: no terminal
      {{"macro", "import", file, "2"}, "", false, false, kExitFailure},
      {{"macro", "remove", "2"}, "n\n", true, false, kExitFailure},  // answered no
      {{"macro", "remove", "2"}, "y\n", true, true, kExitSuccess},
  };
  for (const Case& c : cases) {
    const auto r = rig.run(c.args, c.typed, c.terminal);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.typed;
    EXPECT_EQ(entry(2).first == 0xFFFF, c.slotEmptyAfter) << c.args[1] << " " << c.typed;
    if (!c.terminal) {
      EXPECT_NE(r.err.find("--yes"), std::string::npos);
    }
  }
}

TEST_F(MacroCommandTest, RemoveReturnsItsButtonsToDefault) {
  importInto(1);
  ASSERT_EQ(rig.run({"set", "button", "2", "5", "macro:1"}).status, kExitSuccess);
  EXPECT_EQ(rig.mouse().registers().buttonCode[1][5], 0x0800);
  EXPECT_EQ(rig.mouse().registers().buttonStatus[1][5], 0x80);

  ASSERT_EQ(rig.run({"macro", "remove", "1", "--yes"}).status, kExitSuccess);
  EXPECT_EQ(entry(1).first, 0xFFFF);
  EXPECT_EQ(rig.mouse().registers().buttonStatus[1][5], 0);
}

TEST_F(MacroCommandTest, RenameAndEmptySlots) {
  importInto(4);
  ASSERT_EQ(rig.run({"macro", "rename", "4", "Burst"}).status, kExitSuccess);
  EXPECT_EQ(rig.run({"--json", "macro", "list"}).json()["macros"][0]["name"].text, "Burst");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"macro", "rename", "9", "X"},
           {"macro", "show", "9"},
           {"macro", "remove", "9", "--yes"},
           {"macro", "export", "9", (folder_ / "x.mf").string()}}) {
    const auto r = rig.run(args);
    EXPECT_EQ(r.status, kExitFailure) << args[1];
    EXPECT_NE(r.err.find("empty"), std::string::npos);
  }
}

TEST_F(MacroCommandTest, DefragPacksAndRepointsButtons) {
  importInto(0);
  importInto(1, {0x05, 0x88, 0x20, 0x88, 0x30});
  ASSERT_EQ(rig.run({"set", "button", "1", "6", "macro:1"}).status, kExitSuccess);
  ASSERT_EQ(rig.run({"macro", "remove", "0", "--yes"}).status, kExitSuccess);
  const int oldStart = entry(1).first;
  ASSERT_NE(oldStart, 0x0800);

  EXPECT_EQ(rig.run({"macro", "defrag"}).status, kExitFailure);  // refused without --yes
  ASSERT_EQ(rig.run({"macro", "defrag", "--yes"}).status, kExitSuccess);
  const auto list = rig.run({"--json", "macro", "list"}).json();
  ASSERT_EQ(list["macros"].items.size(), 1u);
  EXPECT_EQ(list["macros"][0]["start"].number, 0x0800);
  EXPECT_EQ(rig.mouse().registers().buttonCode[0][10], 0x0800);
}

TEST_F(MacroCommandTest, ImportIntoSplitRoomDefragmentsFirst) {
  auto regs = rig.mouse().registers();
  regs.macroEnd = 0x0800 + 24;
  rig.mouse().setRegisters(regs);
  importInto(0);
  importInto(1);
  ASSERT_EQ(rig.run({"macro", "remove", "0", "--yes"}).status, kExitSuccess);
  // 16 bytes free, in two pieces of 8: an 11-byte macro needs them joined.
  const std::vector<std::uint8_t> longer = {0x04, 0x88, 1, 0x88, 2, 0x88, 3, 0x88, 4, 0x01};
  const auto file = macroFile("long.mf", longer);
  EXPECT_EQ(rig.run({"macro", "import", file, "5"}).status, kExitFailure);  // asks first

  const auto r = rig.run({"--json", "macro", "import", file, "5", "--yes"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  const auto list = rig.run({"--json", "macro", "list"}).json();
  ASSERT_EQ(list["macros"].items.size(), 2u);
  EXPECT_EQ(list["macros"][0]["start"].number, 0x0800);
  EXPECT_EQ(list["macros"][1]["start"].number, 0x0808);
  EXPECT_EQ(list["macros"][1]["slot"].number, r.json()["slot"].number);
  EXPECT_EQ(list["macroMemory"]["free"].number, 24 - 8 - 11);
}

TEST_F(MacroCommandTest, InsufficientMemoryInTheSystemsWords) {
  auto regs = rig.mouse().registers();
  regs.macroEnd = 0x0804;
  rig.mouse().setRegisters(regs);
  const auto r = rig.run({"macro", "import", macroFile("a.mf"), "0", "--yes"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("insufficient memory !!"), std::string::npos);
}

}  // namespace
}  // namespace vexmo::cli
