/*
 * Tests the snapshots the command-line tool saves before it changes a mouse, and the commands that
 * list, show, save and restore them. The fixture sets the emulated mouse's macro end register and
 * gives helpers that plant files and assert that commands succeed. It also reads the whole
 * settings as JSON through show, so any change shows up as a string difference, and lists the
 * snapshot reasons with the newest first. Each test runs commands through the rig and compares the
 * show output and the reason list before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/cli_rig.h"
#include "common/file_bytes.h"
#include "macro/macro_file.h"
#include "settings/snapshot.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;

class SnapshotCommandTest : public testing::CliFolderTest {
 protected:
  // A macro area from 0x0800 to 0x1F00.
  SnapshotCommandTest() {
    // Read, change and write back, so every other register keeps the emulated mouse's starting
    // value.
    auto regs = rig.mouse().registers();
    regs.macroEnd = 0x1F00;
    rig.mouse().setRegisters(regs);
  }
  std::string macroFile(const char* name) {
    // Every call encodes the same three-byte macro; only the file name differs.
    const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
    writeFile(name, std::string(bytes.begin(), bytes.end()));
    return (folder_ / name).string();
  }
  void run(std::vector<std::string> args) {
    const auto r = rig.run(args);
    // Reads args[1] for the failure message, so callers must pass at least two arguments.
    ASSERT_EQ(r.status, kExitSuccess) << args[0] << " " << args[1] << "\n" << r.err;
  }
  static void put(const std::filesystem::path& file, const std::string& text) {
    // Binary mode writes the text byte for byte; tests use this to plant files the tool will meet.
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string shown() { return rig.run({"--json", "show"}).out; }
  std::vector<std::string> reasons() {
    std::vector<std::string> out;
    // Entries come newest first, so after a reset and then a restore the list reads {"snapshot
    // restore", "reset"}.
    const auto list = rig.run({"--json", "snapshot", "list"}).json();
    for (const auto& item : list.items) out.push_back(item["reason"].text);
    return out;
  }
  // The folder this mouse's snapshots are kept in; tests plant files here by hand.
  std::filesystem::path deviceFolder() const { return rig.snapshots.path() / "snapshots" / "beef"; }

  CliRig rig;
};

// Every setting the full read gets, changed; reset; the snapshot reset saved
// brings all of it back, checked by reading everything again.
TEST_F(SnapshotCommandTest, RestoringTheSnapshotBeforeAResetBringsEverySettingBack) {
  // Each set touches a different part of the full read: profile, DPI levels, level index, rate,
  // angle snap, wheel, buttons, names and a macro.
  run({"set", "profile", "3"});
  run({"set", "dpi", "1", "800", "400"});
  run({"set", "dpi", "4", "2000"});
  run({"set", "dpi-level", "2"});
  run({"set", "report-rate", "250"});
  run({"set", "angle-snap", "on"});
  run({"set", "wheel-rate", "5"});
  run({"set", "button", "2", "5", "0xFF2E"});
  run({"set", "button", "5", "7", "disable"});
  run({"set", "profile-name", "1", "Gamin"});
  run({"set", "profile-name", "5", "Office"});
  run({"macro", "import", macroFile("m.mf"), "4"});
  run({"set", "button", "3", "6", "macro:4"});
  const std::string before = shown();
  // Importing into an empty macro slot overwrites nothing, so none of the commands above saved a
  // snapshot.
  EXPECT_TRUE(reasons().empty()) << "nothing was overwritten yet";

  const auto reset = rig.run({"reset", "--yes"});
  ASSERT_EQ(reset.status, kExitSuccess) << reset.err;
  // The reset names the number of the snapshot it saved on stderr, so the user can bring the mouse
  // back.
  EXPECT_NE(reset.err.find("snapshot 1"), std::string::npos) << reset.err;
  ASSERT_NE(shown(), before);
  EXPECT_EQ(reasons(), (std::vector<std::string>{"reset"}));

  const auto restored = rig.run({"snapshot", "restore", "1", "--yes"});
  ASSERT_EQ(restored.status, kExitSuccess) << restored.err;
  EXPECT_EQ(shown(), before);
  // The restore saved the reset mouse first.
  EXPECT_EQ(reasons(), (std::vector<std::string>{"snapshot restore", "reset"}));

  // Snapshot 2 is the one the reset saved, because the restore's own snapshot is now number 1. Its
  // Y of 400 shows as 4 steps, the same 100-per-step scale as an X of 700 stored as 7.
  const auto details = rig.run({"--json", "snapshot", "show", "2"}).json();
  EXPECT_EQ(details["activeProfile"].number, 3);
  EXPECT_EQ(details["dpiLevels"][0]["ySteps"].number, 4);
  EXPECT_EQ(details["wheelRate"].number, 5);
  EXPECT_EQ(details["profiles"][4]["name"].text, "Office");
}

TEST_F(SnapshotCommandTest, EveryOperationThatOverwritesSavesOneFirst) {
  // Slot 1 is empty here, but the later import into slot 1 with --yes replaces a macro and saves a
  // snapshot.
  run({"macro", "import", macroFile("a.mf"), "1"});  // an empty slot: nothing overwritten
  run({"macro", "import", macroFile("b.mf"), "2"});
  EXPECT_TRUE(reasons().empty());
  run({"macro", "import", macroFile("c.mf"), "1", "--yes"});
  run({"macro", "remove", "2", "--yes"});
  run({"macro", "defrag", "--yes"});
  // Backup only reads the mouse, so it adds no entry; the restore of that file that follows does.
  run({"backup", (folder_ / "x.mbf").string()});
  run({"restore", (folder_ / "x.mbf").string(), "--yes"});
  run({"reset", "--yes"});
  EXPECT_EQ(reasons(), (std::vector<std::string>{"reset", "restore", "defragmentation",
                                                 "macro removal", "macro overwrite"}));
  // There are only five snapshots, so number 6 is refused, and the message gives how many are
  // kept.
  const auto beyond = rig.run({"snapshot", "show", "6"});
  EXPECT_EQ(beyond.status, kExitFailure);
  EXPECT_NE(beyond.err.find("no snapshot 6 of this mouse (5 kept)"), std::string::npos)
      << beyond.err;
}

TEST_F(SnapshotCommandTest, NoSnapshotNoOverwrite) {
  run({"macro", "import", macroFile("a.mf"), "1"});
  // Planting a regular file where the snapshots folder must go makes every snapshot save fail.
  std::filesystem::create_directories(rig.snapshots.path());
  put(rig.snapshots.path() / "snapshots", "not a folder");
  const std::string before = shown();
  // Clears the request trace so that only the two refused commands are checked below.
  rig.mouse().clearTrace();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reset", "--yes"}, {"macro", "remove", "1", "--yes"}}) {
    const auto r = rig.run(args);
    EXPECT_EQ(r.status, kExitFailure) << args[0];
    EXPECT_NE(r.err.find("cannot save a snapshot of the mouse before changing it"),
              std::string::npos)
        << r.err;
  }
  for (const auto& request : rig.mouse().requests()) {
    // Byte 1 of 0x02 is the memory command group, and sub-command 0x00 is the read; any other
    // sub-command would change memory.
    EXPECT_FALSE(request[1] == 0x02 && request[2] != 0x00) << "memory written";
  }
  // Both commands stop before touching the mouse, so the settings read the same as before.
  EXPECT_EQ(shown(), before);
}

// A snapshot whose image differs from what the mouse can take back (its device
// id, which is never written): the restore says by how many bytes.
TEST_F(SnapshotCommandTest, ARestoreThatDoesNotReadBackTheSameSaysHowManyBytesDiffer) {
  const auto saved = (folder_ / "s.vxsnap").string();
  run({"snapshot", "save", saved});
  const auto bytes = readFileBytes(saved, settings::kLargestSnapshotFile);
  ASSERT_TRUE(bytes);
  auto snapshot = settings::parseSnapshot(*bytes);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->reason, "save");
  // Flipping two bytes makes the read-back after the restore differ in exactly 2 bytes, the count
  // the error must report.
  snapshot->image[snapshot->image.size() - 4] ^= 0xFF;
  snapshot->image[snapshot->image.size() - 3] ^= 0xFF;
  snapshot->savedAt += 1;
  const auto changed = settings::serialiseSnapshot(*snapshot);
  std::filesystem::create_directories(deviceFolder());
  // This planted file is the one that snapshot restore 1 picks, as the expected 2-byte message
  // shows.
  put(deviceFolder() / "999999999999-000.vxsnap", std::string(changed.begin(), changed.end()));

  const auto r = rig.run({"snapshot", "restore", "1", "--yes"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("the mouse differs from the snapshot in 2 bytes after the restore"),
            std::string::npos)
      << r.err;
  // A damaged file is named, not used.
  put(deviceFolder() / "999999999999-001.vxsnap", "VEXMOSNP junk");
  // Once the damaged file is in the folder, show 1 fails and the error names that file.
  const auto bad = rig.run({"snapshot", "show", "1"});
  EXPECT_EQ(bad.status, kExitFailure);
  EXPECT_NE(bad.err.find("999999999999-001.vxsnap: "), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace vexmo::cli
