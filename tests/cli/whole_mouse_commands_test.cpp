/*
 * Tests the commands that act on the whole mouse: backup, restore and reset, plus the progress
 * bar. They check the fields of a backup file, that a restore brings memory and registers back,
 * and that restore refuses files that are not this mouse's without writing memory. They also check
 * that a restore failing part-way reports only the snapshot and a bare error, and that reset asks
 * first. StallingBackend sits between a remote server and the rig's backend and stops answering
 * feature reads after a set count. This lets a backup over the remote protocol hit its time-out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "cli/cli_rig.h"
#include "platform/forwarding_backend.h"
#include "platform/hid/remote_backend.h"
#include "platform/hid/remote_server.h"
#include "settings/backup_file.h"

namespace vexmo::cli {
namespace {

using testing::CliRig;
using testing::testMouse;

// Passes everything on until `answered` feature reports were read; the next
// read is held until release(), as by a device side that stopped answering.
class StallingBackend : public hid::test::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  // Every read is counted under the lock, stalled ones too, so reads() can exceed the allowed
  // count once a stall is reached. A stalled read waits for release() and then fails.
  bool getFeature(hid::Handle h, std::span<std::uint8_t> r) override {
    std::unique_lock lock(mutex_);
    if (++reads_ > answered_) {
      released_.wait(lock, [this] { return release_; });
      return false;
    }
    // Unlocks before forwarding, so other reads can be counted and compared while this one waits
    // on the inner backend.
    lock.unlock();
    return inner_.getFeature(h, r);
  }

  // Restarts the count, so the limit is measured from this call onward.
  void answer(long count) {
    std::lock_guard lock(mutex_);
    reads_ = 0;
    answered_ = count;
  }
  long reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    // Wakes every held read at once; each one returns false.
    release_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  long reads_ = 0;
  // A limit of 2^40 lets reads through until answer() lowers it.
  long answered_ = 1L << 40;
  bool release_ = false;
};

class WholeMouseCommandTest : public testing::CliFolderTest {
 protected:
  std::string file(const char* name) const { return (folder_ / name).string(); }
  CliRig rig;
};

TEST_F(WholeMouseCommandTest, BackupThenRestoreBringsTheMouseBack) {
  // Puts a marker byte at 0x0900 so the test can tell whether the memory image survives the round
  // trip.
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
  // A report rate of 125 is stored as an interval of 8, since 1000 / 125 = 8.
  EXPECT_EQ(parsed.contents.reportInterval, 8);
  EXPECT_EQ(parsed.contents.image[0x0900], 0x5A);

  // Changes the marker and DPI after the backup, so the checks below can only pass if the restore
  // wrote them back.
  rig.mouse().poke(0x0900, 0x00);
  ASSERT_EQ(rig.run({"set", "dpi", "1", "2000"}).status, kExitSuccess);
  const auto restored = rig.run({"--json", "restore", file("a.mbf"), "--yes"});
  ASSERT_EQ(restored.status, kExitSuccess) << restored.err;
  EXPECT_EQ(rig.mouse().peek(0x0900), 0x5A);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 7);
  // The interval sits in the low four bits of the report configuration.
  EXPECT_EQ(rig.mouse().registers().reportConfig & 0x0F, 8);
  EXPECT_EQ(restored.json()["settings"]["dpiLevels"][0]["x"].number, 700);
}

// Over the remote-device protocol, a device side that stops answering half-way
// through a backup: the backup fails once the request time-out has passed,
// and leaves no file, temporary or not.
TEST_F(WholeMouseCommandTest, ABackupFromADeviceSideThatStopsAnsweringLeavesNoFile) {
  std::filesystem::create_directory(folder_ / "out");
  // The remote server forwards to the stalling wrapper around the rig's backend; the client
  // reaches it through the socket file "s" and waits 100 ms per request.
  StallingBackend stalling(rig.backend);
  hid::RemoteServer server(stalling);
  std::string error;
  ASSERT_TRUE(server.start(file("s"), &error)) << error;
  hid::RemoteBackend remote(file("s"), std::chrono::milliseconds(100));
  // Runs the tool with its own console and environment, so commands go through the remote backend
  // instead of the rig's direct one.
  const auto run = [&](std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false, false};
    Environment env;
    env.backend = &remote;
    env.pacer = &rig.pacer;
    env.today = [] { return std::string("2026-12-12"); };
    const int status = runVexmoctl(args, console, env);
    return std::make_pair(status, err.str());
  };
  // A first show counts the feature reads that connecting and reading settings take, so the limit
  // can be set past them.
  ASSERT_EQ(run({"show"}).first, kExitSuccess);
  const long connectReads = stalling.reads();
  // The backup may make the same connecting reads plus 200 more before the device side stops
  // answering.
  stalling.answer(connectReads + 200);
  const auto [status, err] = run({"backup", file("out/b.mbf")});
  EXPECT_EQ(status, kExitFailure);
  EXPECT_NE(err.find("error"), std::string::npos) << err;
  // The reads went past the limit, so the failure came from the stall and not from some earlier
  // error.
  EXPECT_GT(stalling.reads(), connectReads + 200) << "stalled before the backup read memory";
  // Neither the backup file nor any temporary file is left in the empty out folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "out"));
  // Frees the held server-side read before stopping the server.
  stalling.release();
  server.stop();
}

TEST_F(WholeMouseCommandTest, RestoreRefusesWhatIsNotThisMousesBackup) {
  // The second mouse has 0x8000 bytes of memory against this rig's 0x4000, so its backup fails the
  // size check.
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
    // Each case starts from an empty trace, so a memory write by any one of them would be caught.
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
  // Half the requests of a clean restore lands the fault among the memory pages, as the comment
  // above says.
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
    // With --json, a failed restore prints nothing on stdout.
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST_F(WholeMouseCommandTest, BackupToAnUnwritableFolderFails) {
  // The backup does not create the missing subfolder, so writing the file fails.
  const auto r = rig.run({"backup", file("missing/a.mbf")});
  EXPECT_EQ(r.status, kExitFailure);
}

TEST_F(WholeMouseCommandTest, ResetAsksFirst) {
  ASSERT_EQ(rig.run({"set", "dpi", "1", "5000"}).status, kExitSuccess);
  // Without --yes and without an answer on a terminal, the reset prints its prompt and refuses, so
  // the DPI set above stays at 50.
  const auto refused = rig.run({"reset"});
  EXPECT_EQ(refused.status, kExitFailure);
  EXPECT_NE(refused.err.find("All setting will lose, continue?"), std::string::npos);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 50);

  // The second argument is the terminal input and the third marks it as a terminal; the answer
  // "no" leaves the mouse untouched.
  const auto answeredNo = rig.run({"reset"}, "no\n", true);
  EXPECT_EQ(answeredNo.status, kExitFailure);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 50);

  ASSERT_EQ(rig.run({"reset"}, "y\n", true).status, kExitSuccess);
  // The reset returns DPI level 1 to 4 and the level index to 2, whichever way it was confirmed.
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 4);
  ASSERT_EQ(rig.run({"set", "dpi", "1", "5000"}).status, kExitSuccess);
  ASSERT_EQ(rig.run({"reset", "--yes"}).status, kExitSuccess);
  EXPECT_EQ(rig.mouse().registers().dpi[0][0], 4);
  EXPECT_EQ(rig.mouse().registers().dpiIndex, 2);
}

TEST_F(WholeMouseCommandTest, ProgressBarOnlyOnATerminal) {
  const auto plain = rig.run({"backup", file("a.mbf")});
  // Without a terminal the backup writes nothing to stderr.
  EXPECT_EQ(plain.err, "");
  const auto terminal = rig.run({"backup", file("b.mbf")}, "", true);
  ASSERT_EQ(terminal.status, kExitSuccess);
  EXPECT_NE(terminal.err.find("[#"), std::string::npos);
  EXPECT_NE(terminal.err.find("%"), std::string::npos);
  // Stdout is the same with or without a terminal, up to the file name after " to ".
  EXPECT_EQ(terminal.out,
            plain.out.substr(0, plain.out.find(" to ")) + " to " + file("b.mbf") + "\n");
}

}  // namespace
}  // namespace vexmo::cli
