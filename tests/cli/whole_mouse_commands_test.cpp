#include <gtest/gtest.h>

#include "cli/cli_rig.h"
#include "settings/backup_file.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;
using testing::testMouse;

class WholeMouseCommandTest : public testing::CliFolderTest {
 protected:
  std::string file(const char* name) const { return (folder_ / name).string(); }
  CliRig rig;
};

TEST_F(WholeMouseCommandTest, BackupThenRestoreBringsTheMouseBack) {
  rig.mouse().poke(0x0900, 0x5A);
  ASSERT_EQ(rig.run({"set", "dpi", "1", "700"}).status, kExitSuccess);
  ASSERT_EQ(rig.run({"set", "report-rate", "125"}).status, kExitSuccess);

  const auto backup = rig.run({"backup", file("a.mbf")});
  ASSERT_EQ(backup.status, kExitSuccess) << backup.err;
  const std::string bytes = contents(file("a.mbf"));
  const auto parsed = settings::parseBackup(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_EQ(parsed.error, settings::BackupError::None);
  EXPECT_EQ(parsed.contents.date, "2026-12-12");
  EXPECT_EQ(parsed.contents.memorySize, 0x4000);
  EXPECT_EQ(parsed.contents.dpiX[0], 7);
  EXPECT_EQ(parsed.contents.reportInterval, 8);
  EXPECT_EQ(parsed.contents.image[0x0900], 0x5A);

  rig.mouse().poke(0x0900, 0x00);
  ASSERT_EQ(rig.run({"set", "dpi", "1", "2000"}).status, kExitSuccess);
  const auto restored = rig.run({"--json", "restore", file("a.mbf"), "--yes"});
  ASSERT_EQ(restored.status, kExitSuccess) << restored.err;
  EXPECT_EQ(rig.mouse().peek(0x0900), 0x5A);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 7);
  EXPECT_EQ(rig.mouse().registers().reportConfig & 0x0F, 8);
  EXPECT_EQ(restored.json()["settings"]["dpiLevels"][0]["x"].number, 700);
}

TEST_F(WholeMouseCommandTest, RestoreRefusesWhatIsNotThisMousesBackup) {
  CliRig big({testMouse(8, 60, 0x8000)});
  ASSERT_EQ(big.run({"backup", file("big.mbf")}).status, kExitSuccess);
  writeFile("junk.mbf", "junk");
  struct Case {
    std::string file;
    const char* message;
  };
  const Case cases[] = {{file("big.mbf"), "memory size doesn't match !!"},
                        {file("junk.mbf"), "invalid format !!"},
                        {file("none.mbf"), "cannot read"}};
  for (const Case& c : cases) {
    rig.mouse().clearTrace();
    const auto r = rig.run({"restore", c.file, "--yes"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    for (const auto& request : rig.mouse().requests()) {
      EXPECT_FALSE(request[1] == 0x02 && request[2] != 0x00) << "memory written";
    }
  }
}

TEST_F(WholeMouseCommandTest, RestoreTheMouseDidNotTakeFails) {
  ASSERT_EQ(rig.run({"backup", file("a.mbf")}).status, kExitSuccess);
  // A clean run tells how many requests a restore takes; the faults start
  // half-way, among the memory pages.
  const int before = rig.mouse().requestCount();
  ASSERT_EQ(rig.run({"restore", file("a.mbf"), "--yes"}).status, kExitSuccess);
  const int half = (rig.mouse().requestCount() - before) / 2;
  struct Case {
    const char* name;
    bool unplug;
  };
  for (const Case& c : {Case{"failing", false}, Case{"unplugged", true}}) {
    CliRig faulty;
    emu::MouseFaults faults;
    (c.unplug ? faults.unplugAt : faults.failFrom) = faulty.mouse().requestCount() + half;
    faulty.mouse().setFaults(faults);
    const auto r = faulty.run({"--json", "restore", file("a.mbf"), "--yes"});
    EXPECT_EQ(r.status, kExitFailure) << c.name;
    // The snapshot before it was saved; the restore itself says only "error".
    EXPECT_EQ(r.err,
              "vexmoctl: the mouse as it was is snapshot 1 (vexmoctl snapshot restore 1 brings it "
              "back)\nvexmoctl: error\n")
        << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST_F(WholeMouseCommandTest, BackupToAnUnwritableFolderFails) {
  const auto r = rig.run({"backup", file("missing/a.mbf")});
  EXPECT_EQ(r.status, kExitFailure);
}

TEST_F(WholeMouseCommandTest, ResetAsksFirst) {
  ASSERT_EQ(rig.run({"set", "dpi", "1", "5000"}).status, kExitSuccess);
  const auto refused = rig.run({"reset"});
  EXPECT_EQ(refused.status, kExitFailure);
  EXPECT_NE(refused.err.find("All setting will lose, continue?"), std::string::npos);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 50);

  const auto answeredNo = rig.run({"reset"}, "no\n", true);
  EXPECT_EQ(answeredNo.status, kExitFailure);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 50);

  ASSERT_EQ(rig.run({"reset"}, "y\n", true).status, kExitSuccess);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 4);
  ASSERT_EQ(rig.run({"set", "dpi", "1", "5000"}).status, kExitSuccess);
  ASSERT_EQ(rig.run({"reset", "--yes"}).status, kExitSuccess);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 4);
  EXPECT_EQ(rig.mouse().registers().dpiIndex, 2);
}

TEST_F(WholeMouseCommandTest, ProgressBarOnlyOnATerminal) {
  const auto plain = rig.run({"backup", file("a.mbf")});
  EXPECT_EQ(plain.err, "");
  const auto terminal = rig.run({"backup", file("b.mbf")}, "", true);
  ASSERT_EQ(terminal.status, kExitSuccess);
  EXPECT_NE(terminal.err.find("[#"), std::string::npos);
  EXPECT_NE(terminal.err.find("%"), std::string::npos);
  EXPECT_EQ(terminal.out,
            plain.out.substr(0, plain.out.find(" to ")) + " to " + file("b.mbf") + "\n");
}

}  // namespace
}  // namespace vexmo::cli
