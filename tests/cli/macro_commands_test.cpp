/*
 * Drives vexmoctl's macro subcommands (import, list, show, export, rename, remove, defrag) against
 * an emulated mouse through CliRig, and checks both the printed or JSON output and the bytes the
 * mouse holds afterwards. The fixture widens the macro area to end at 0x1F00, and its helpers
 * write macro files into the test folder and read a slot's directory entry straight from mouse
 * memory. Each test builds its own state by importing into slots first, so later commands in a
 * test depend on the earlier ones. Some tests inject a lost exchange or poke broken entries to
 * check that failures leave the memory unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/cli_rig.h"
#include "device/commands.h"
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
    // The rig member is built before this body runs, so its mouse can be changed here; the area
    // then holds 0x1F00 - 0x0800 = 5888 bytes.
    auto regs = rig.mouse().registers();
    regs.macroEnd = 0x1F00;
    rig.mouse().setRegisters(regs);
  }

  // Encodes the body in the macro file format, writes it into the test folder and returns its full
  // path for the command line.
  std::string macroFile(const char* name, const std::vector<std::uint8_t>& body = kBody) {
    const auto bytes = macro::encodeMacroFile(body);
    writeFile(name, std::string(bytes.begin(), bytes.end()));
    return (folder_ / name).string();
  }
  // The directory entry of a slot: start and end, as the mouse holds them.
  std::pair<int, int> entry(int slot) {
    // Entries are 32 bytes apart from address 0, with start and end as little-endian 16-bit
    // values: slot 3 keeps its start in bytes 96 and 97 and its end in 98 and 99.
    const int at = 32 * slot;
    return {rig.mouse().peek(at) | rig.mouse().peek(at + 1) << 8,
            rig.mouse().peek(at + 2) | rig.mouse().peek(at + 3) << 8};
  }
  // Passes --yes so no question is asked; a failed ASSERT here ends only this helper, not the
  // calling test.
  void importInto(int slot, const std::vector<std::uint8_t>& body = kBody) {
    const auto file = macroFile(("m" + std::to_string(slot) + ".mf").c_str(), body);
    ASSERT_EQ(rig.run({"macro", "import", file, std::to_string(slot), "--yes"}).status,
              kExitSuccess);
  }

  CliRig rig;
};

// In an empty area the macro goes to 0x0800 and its end points just past the body, at a zero byte;
// list counts that byte, so the size is 7 + 1 = 8 and 5888 - 8 = 5880 remain free.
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
  // Each line starts with an instruction's offset; kBody's instructions are 1, 2, 2 and 2 bytes
  // long, so they sit at offsets 0, 1, 3 and 5.
  EXPECT_EQ(shown.out.rfind("0, ", 0), 0u) << shown.out;
  EXPECT_NE(shown.out.find("\n1, "), std::string::npos);
  EXPECT_NE(shown.out.find("\n3, "), std::string::npos);

  const auto file = (folder_ / "out.mf").string();
  ASSERT_EQ(rig.run({"macro", "export", "5", file}).status, kExitSuccess);
  const auto bytes = macro::encodeMacroFile(kBody);
  EXPECT_EQ(contents(file), std::string(bytes.begin(), bytes.end()));

  // A rig with no mouse at all: showing a file must work without a device and print exactly what
  // showing the slot printed.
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
  // An empty slot reads 0xFFFF as its start, so the refused import left slot 0 empty.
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
  // The cases share one rig and run in order: slot 2 stays filled until the last case, the only
  // one that answers yes, so that case must stay last.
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
    // A refusal without a terminal must point the user to --yes.
    if (!c.terminal) {
      EXPECT_NE(r.err.find("--yes"), std::string::npos);
    }
  }
}

TEST_F(MacroCommandTest, RemoveReturnsItsButtonsToDefault) {
  importInto(1);
  ASSERT_EQ(rig.run({"set", "button", "2", "5", "macro:1"}).status, kExitSuccess);
  // Slot 1 was the first import, so its macro starts at 0x0800; the button stores that address,
  // and status 0x80 marks it as reassigned.
  EXPECT_EQ(rig.mouse().registers().buttonCode[1][5], 0x0800);
  EXPECT_EQ(rig.mouse().registers().buttonStatus[1][5], 0x80);

  ASSERT_EQ(rig.run({"macro", "remove", "1", "--yes"}).status, kExitSuccess);
  EXPECT_EQ(entry(1).first, 0xFFFF);
  // Removing the macro puts the button back to status 0, its default.
  EXPECT_EQ(rig.mouse().registers().buttonStatus[1][5], 0);
}

TEST_F(MacroCommandTest, RenameAndEmptySlots) {
  importInto(4);
  ASSERT_EQ(rig.run({"macro", "rename", "4", "Burst"}).status, kExitSuccess);
  EXPECT_EQ(rig.run({"--json", "macro", "list"}).json()["macros"][0]["name"].text, "Burst");
  // Slot 9 was never filled, so each command must fail and say the slot is empty.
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
  // Slot 0's 8 bytes filled 0x0800 to 0x0807, so slot 1 sits at 0x0808 and removing slot 0 leaves
  // a gap before it for defrag to close.
  ASSERT_NE(oldStart, 0x0800);

  EXPECT_EQ(rig.run({"macro", "defrag"}).status, kExitFailure);  // refused without --yes
  ASSERT_EQ(rig.run({"macro", "defrag", "--yes"}).status, kExitSuccess);
  const auto list = rig.run({"--json", "macro", "list"}).json();
  ASSERT_EQ(list["macros"].items.size(), 1u);
  EXPECT_EQ(list["macros"][0]["start"].number, 0x0800);
  // The button at position 6 is held at index 10, and its code must follow the macro to its new
  // start.
  EXPECT_EQ(rig.mouse().registers().buttonCode[0][10], 0x0800);
}

TEST_F(MacroCommandTest, ImportIntoSplitRoomDefragmentsFirst) {
  auto regs = rig.mouse().registers();
  // A 24-byte area: the two 8-byte imports fill 0x0800 to 0x080F, and removing slot 0 frees 0x0800
  // to 0x0807 beside the 8 free bytes at 0x0810.
  regs.macroEnd = 0x0800 + 24;
  rig.mouse().setRegisters(regs);
  importInto(0);
  importInto(1);
  ASSERT_EQ(rig.run({"macro", "remove", "0", "--yes"}).status, kExitSuccess);
  // 16 bytes free, in two pieces of 8: an 11-byte macro needs them joined.
  const std::vector<std::uint8_t> longer = {0x04, 0x88, 1, 0x88, 2, 0x88, 3, 0x88, 4, 0x01};
  const auto file = macroFile("long.mf", longer);
  // Joining the free pieces means moving slot 1, so without --yes the command stops at its
  // question.
  EXPECT_EQ(rig.run({"macro", "import", file, "5"}).status, kExitFailure);  // asks first

  const auto r = rig.run({"--json", "macro", "import", file, "5", "--yes"});
  ASSERT_EQ(r.status, kExitSuccess) << r.err;
  const auto list = rig.run({"--json", "macro", "list"}).json();
  ASSERT_EQ(list["macros"].items.size(), 2u);
  EXPECT_EQ(list["macros"][0]["start"].number, 0x0800);
  // After the move, slot 1 starts at 0x0800 and the new macro follows at 0x0808; free is 24 - 8 -
  // 11 = 5.
  EXPECT_EQ(list["macros"][1]["start"].number, 0x0808);
  EXPECT_EQ(list["macros"][1]["slot"].number, r.json()["slot"].number);
  EXPECT_EQ(list["macroMemory"]["free"].number, 24 - 8 - 11);
}

TEST_F(MacroCommandTest, InsufficientMemoryInTheSystemsWords) {
  auto regs = rig.mouse().registers();
  // Only 4 bytes of macro area, while kBody needs 7 + 1 = 8.
  regs.macroEnd = 0x0804;
  rig.mouse().setRegisters(regs);
  const auto r = rig.run({"macro", "import", macroFile("a.mf"), "0", "--yes"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("insufficient memory !!"), std::string::npos);
}

// The macro area and the directory, as the mouse holds them.
std::vector<std::uint8_t> memoryBelow(emu::EmulatedMouse& mouse, int end) {
  std::vector<std::uint8_t> bytes;
  // Reads byte by byte from address 0, so the result covers the directory entries as well as the
  // macro area below `end`.
  for (int a = 0; a < end; ++a) bytes.push_back(mouse.peek(static_cast<std::uint32_t>(a)));
  return bytes;
}

// One lost exchange while the directory is read (at slot 2's entry, of four
// macros): nothing that places, moves or removes macros writes anything, and
// the listing says it is incomplete.
TEST_F(MacroCommandTest, AFailedDirectoryReadStopsEveryMacroWrite) {
  for (const int slot : {0, 1, 2, 3}) importInto(slot);
  // Where the read of slot 2's entry falls in a command's traffic: every
  // command connects the same way.
  rig.mouse().clearTrace();
  ASSERT_EQ(rig.run({"macro", "list"}).status, kExitSuccess);
  const auto requests = rig.mouse().requests();
  // Slot 2's entry lies at 2 * 32 = 64; its read request is matched byte for byte among the
  // requests the listing sent.
  const auto entryRead = device::request::readMemory(2 * 32).bytes;
  const auto at = std::find_if(requests.begin(), requests.end(), [&](const auto& r) {
    return std::equal(r.begin(), r.end(), entryRead.begin(), entryRead.end());
  });
  ASSERT_NE(at, requests.end());
  // The 1-based position of that read within one command; since every command connects the same
  // way, the same position hits the same read in the commands below.
  const int offset = static_cast<int>(at - requests.begin()) + 1;

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"macro", "import", macroFile("big.mf", std::vector<std::uint8_t>(40, 0x04)), "10", "--yes"},
       "vexmoctl: error"},
      {{"macro", "remove", "1", "--yes"}, "vexmoctl: error"},
      {{"macro", "defrag", "--yes"}, "vexmoctl: error"},
      {{"macro", "list"}, "vexmoctl: the macro directory could not be read completely"},
  };
  const auto before = memoryBelow(rig.mouse(), 0x1F00);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    emu::MouseFaults faults;
    // The fault is counted on the mouse's running request total, so the offset is added to the
    // count reached so far.
    faults.loseAt = rig.mouse().requestCount() + offset;
    rig.mouse().setFaults(faults);
    const auto r = rig.run(c.args);
    EXPECT_EQ(r.status, kExitFailure) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Each failed command must leave the directory and macro area byte for byte as they were
    // before the first case.
    EXPECT_EQ(memoryBelow(rig.mouse(), 0x1F00), before);
  }
  rig.mouse().setFaults({});
  const auto list = rig.run({"--json", "macro", "list"});
  EXPECT_EQ(list.status, kExitSuccess) << list.err;
  // With faults cleared, all four macros are still listed, so the lost read damaged nothing.
  EXPECT_EQ(list.json()["macros"].items.size(), 4u);
}

// Directory entries left half written: one whose end precedes its start, one
// that runs past the macro area. They are shown as damaged, take no room, are
// never read as macros, and removal clears them.
TEST_F(MacroCommandTest, DamagedEntriesAreShownAndClearedNeverWalked) {
  importInto(0);
  const auto poke = [&](int slot, int start, int end) {
    const auto at = static_cast<std::uint32_t>(32 * slot);
    rig.mouse().poke(at, static_cast<std::uint8_t>(start & 0xFF));
    rig.mouse().poke(at + 1, static_cast<std::uint8_t>(start >> 8));
    rig.mouse().poke(at + 2, static_cast<std::uint8_t>(end & 0xFF));
    rig.mouse().poke(at + 3, static_cast<std::uint8_t>(end >> 8));
  };
  // Slot 10's end lies before its start; slot 11's end, 0xFF00, lies far past the area's end at
  // 0x1F00.
  poke(10, 0x0900, 0x0100);
  poke(11, 0x0A00, 0xFF00);
  const int total = 0x1F00 - 0x0800;
  // Bytes of one good macro: the 7-byte body plus its end byte, 8.
  const int sound = static_cast<int>(kBody.size()) + 1;

  const auto listed = rig.run({"--json", "macro", "list"});
  ASSERT_EQ(listed.status, kExitSuccess) << listed.err;
  const auto doc = listed.json();
  // Only slot 0's 8 bytes count as used; the damaged entries take no room, so free is 5888 - 8 =
  // 5880.
  EXPECT_EQ(doc["macroMemory"]["free"].number, total - sound);
  EXPECT_TRUE(doc["macroMemory"]["damaged"].boolean);
  ASSERT_EQ(doc["macros"].items.size(), 3u);
  EXPECT_FALSE(doc["macros"][0]["damaged"].boolean);
  EXPECT_TRUE(doc["macros"][1]["damaged"].boolean);
  EXPECT_TRUE(doc["macros"][2]["damaged"].boolean);
  const auto plain = rig.run({"macro", "list"}).out;
  // The plain listing shows the same numbers, "5880 of 5888".
  EXPECT_NE(plain.find(std::to_string(total - sound) + " of " + std::to_string(total)),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("damaged entry (vexmoctl macro remove 11 clears it)"), std::string::npos)
      << plain;

  // Never read as a macro, not even at connect.
  for (const char* slot : {"10", "11"}) {
    rig.mouse().clearTrace();
    const auto shown = rig.run({"macro", "show", slot});
    EXPECT_EQ(shown.status, kExitFailure);
    EXPECT_NE(shown.err.find("damaged entry"), std::string::npos) << shown.err;
    for (const auto& request : rig.mouse().requests()) {
      // A request carries its address little-endian in bytes 3 and 4, and a memory read is known
      // by bytes 1 and 2 matching a readMemory request.
      const int address = request[3] | request[4] << 8;
      const bool memoryRead = request[1] == device::request::readMemory(0).bytes[1] &&
                              request[2] == device::request::readMemory(0).bytes[2];
      // Slot 0's macro ends below 0x0900, so any read from 0x0900 up to the area's end could only
      // come from following a damaged entry.
      EXPECT_FALSE(memoryRead && address >= 0x0900 && address < 0x1F00) << address;
    }
  }

  // A new macro still goes in; removal clears a damaged entry without
  // counting its bogus size as freed.
  importInto(12);
  ASSERT_EQ(rig.run({"macro", "remove", "10", "--yes"}).status, kExitSuccess);
  ASSERT_EQ(rig.run({"macro", "remove", "11", "--yes"}).status, kExitSuccess);
  EXPECT_EQ(entry(10), (std::pair<int, int>{0xFFFF, 0xFFFF}));
  const auto after = rig.run({"--json", "macro", "list"}).json();
  EXPECT_EQ(after["macros"].items.size(), 2u);
  // Two good macros of 8 bytes each: 5888 - 16 = 5872, so removing the damaged entries freed no
  // bytes.
  EXPECT_EQ(after["macroMemory"]["free"].number, total - 2 * sound);
  EXPECT_FALSE(after["macroMemory"]["damaged"].boolean);
}

}  // namespace
}  // namespace vexmo::cli
