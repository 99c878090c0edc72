/*
 * Drives whole-memory backup, restore and reset through a session against an emulated mouse held
 * in a Rig, then checks the file on disk, the exact request stream sent to the mouse, and the
 * mouse's memory and registers afterwards. Each test gets its own temporary folder from the
 * fixture, and ScriptedDialogs stands in for the file and question dialogs, recording proposed
 * names, questions and messages. Faults armed on the emulated mouse by request count make chosen
 * requests fail, return garbled answers or unplug the device, so failure paths are reached at
 * exact points. Positions are counted from requestCount() after connect(), and rig.clear() before
 * an operation leaves requests() holding only that operation's traffic.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/backup_file.h"
#include "settings/session_rig.h"

namespace vexmo::settings {
namespace {

using testing::Bytes;
using testing::bytes;
using testing::countOf;
using testing::mouseConfig;
using testing::Rig;
namespace fs = std::filesystem;
namespace rq = device::request;

class WholeMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins suite, test and process id, so separate processes running this suite
    // get separate folders.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vexmo_settings_") + info->test_suite_name() +
                                        "_" + info->name() + "_" + std::to_string(::getpid()));
    // Removing first clears anything left by an earlier run under the same name, so names() sees
    // only what this test writes.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // remove_all deletes a planted symlink itself without following it, so the link's target inside
  // the folder is removed on its own entry.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name) const { return dir_ / name; }
  // The names in the test's folder, sorted: no temporary file stays behind.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    // Sorting makes the comparison independent of directory iteration order.
    std::sort(found.begin(), found.end());
    return found;
  }

  static Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode; if the file can't be opened the stream has no data and
    // the result is empty.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeFile(const fs::path& path, const Bytes& data) {
    // Binary mode keeps every byte as given; an existing file is truncated first.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }

  // An 8 KB backup with distinct settings and a 0x5A memory image, written to in.mbf.
  BackupContents writeSampleBackup() const {
    BackupContents contents;
    contents.date = "2026-01-01";
    // memorySize and the image length both equal 0x2000, so the file fits an 8 KB mouse; the
    // restore tests rely on every image byte being 0x5A.
    contents.memorySize = 0x2000;
    contents.reportInterval = 3;
    contents.wheelRate = 4;
    contents.dpiX = {1, 2, 3, 4};
    contents.dpiY = {5, 6, 7, 8};
    contents.image.assign(0x2000, 0x5A);
    writeFile(file("in.mbf"), serialiseBackup(contents));
    return contents;
  }

  // Fills the mouse memory with a pattern that differs per size, keeping the
  // device id bytes at the top.
  static void fillMemory(emu::EmulatedMouse& mouse, int seed) {
    // Stops below size - 4 so the top four bytes, holding the device id, keep the emulator's
    // values. Each byte is a * 13 + seed cut to 8 bits: address 20 with seed 1 gives 261 & 0xFF =
    // 5.
    const int size = mouse.config().memorySize;
    for (int a = 0; a < size - 4; ++a) {
      mouse.poke(static_cast<std::uint32_t>(a), static_cast<std::uint8_t>(a * 13 + seed));
    }
  }

  fs::path dir_;
};

TEST_F(WholeMouse, BackupOfAnEightKilobyteMouse) {
  // rig.clear() after connect leaves only the backup's own requests for the counts below.
  Rig rig(mouseConfig(0x2000));
  fillMemory(*rig.mouse, 1);
  rig.session->connect();
  testing::ScriptedDialogs dialogs;
  dialogs.saveAs = file("mouse.mbf");
  rig.clear();
  rig.session->backupSettings(dialogs);

  // The name the dialog proposes carries the same date that ends up in the file's date field.
  EXPECT_EQ(dialogs.proposedNames, std::vector<std::string>{"backup_2026-12-12"});
  EXPECT_TRUE(dialogs.messages.empty());
  const Bytes data = readFile(file("mouse.mbf"));
  // 8280 bytes is the 8192-byte image plus an 88-byte header, the same 88 bytes the restore test's
  // "header only" case keeps.
  ASSERT_EQ(data.size(), 8280u);
  const Bytes header{0xFF, 0xFE, 0xFF, 0x08, '_', 0, '@', 0, '_', 0,
                     'M',  0,    'B',  0,    'F', 0, '3', 0, '_', 0};
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 20), header);

  const BackupParse parsed = parseBackup(data);
  ASSERT_EQ(parsed.error, BackupError::None);
  EXPECT_EQ(parsed.contents.date, "2026-12-12");
  const SettingsCache c = rig.shared.cache();
  EXPECT_EQ(parsed.contents.reportInterval, c.reportInterval);
  EXPECT_EQ(parsed.contents.wheelRate, c.wheelRate);
  EXPECT_EQ(parsed.contents.dpiX[2], c.dpiX[2]);
  const Bytes memory = rig.mouse->memory();
  // The image matches every byte below memory size - 4 as the mouse holds it; the device id bytes
  // are not compared.
  EXPECT_TRUE(std::equal(memory.begin(), memory.end() - 4, parsed.contents.image.begin()));

  // Reads only: 7 bytes each from 0 while below memory size - 4.
  const auto requests = rig.requests();
  // Worked count: reads start at 0 and step by 7 while below 8188, so addresses 0, 7, ..., 8183
  // give 1170 requests, the last at 1169 * 7.
  EXPECT_EQ(requests.size(), 1170u);
  EXPECT_EQ(requests.front(), bytes(rq::readMemory(0)));
  EXPECT_EQ(requests.back(), bytes(rq::readMemory(8183)));
  // All 1170 requests carry the read pair 0x02, 0x00, so the backup sends nothing else to the
  // mouse.
  EXPECT_EQ(countOf(requests, 0x02, 0x00), 1170);
  EXPECT_FALSE(rig.progress.visible());
  // Only the chosen file remains; nothing used while writing it is left in the folder.
  EXPECT_EQ(names(), std::vector<std::string>{"mouse.mbf"});
}

// A symbolic link planted where a temporary file could be expected, and an
// older backup with permissions of its own: the link and what it points to
// stay untouched, the older file is replaced by a regular file with its
// permissions.
TEST_F(WholeMouse, BackupWritesNothingThroughAPlantedLinkAndKeepsPermissions) {
  Rig rig(mouseConfig(0x2000));
  rig.session->connect();
  const Bytes victim{'v', 'i', 'c', 't', 'i', 'm'};
  writeFile(file("victim"), victim);
  // The symlink takes the name out.mbf.part, next to the destination, and points at victim.
  fs::create_symlink(file("victim"), file("out.mbf.part"));
  writeFile(file("out.mbf"), Bytes{1, 2, 3});
  // Owner read/write plus group read; finding exactly these afterwards shows the new file took
  // over the old file's permissions.
  fs::permissions(file("out.mbf"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  testing::ScriptedDialogs dialogs;
  dialogs.saveAs = file("out.mbf");
  ASSERT_TRUE(rig.session->backupSettings(dialogs));
  EXPECT_TRUE(dialogs.messages.empty());
  // victim keeps its six bytes and out.mbf.part is still a link, so the backup neither wrote
  // through it nor replaced it, while out.mbf is now a regular file holding a valid backup.
  EXPECT_EQ(readFile(file("victim")), victim);
  EXPECT_TRUE(fs::is_symlink(file("out.mbf.part")));
  EXPECT_FALSE(fs::is_symlink(file("out.mbf")));
  EXPECT_EQ(parseBackup(readFile(file("out.mbf"))).error, BackupError::None);
  EXPECT_EQ(fs::status(file("out.mbf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), (std::vector<std::string>{"out.mbf", "out.mbf.part", "victim"}));
}

TEST_F(WholeMouse, BackupWithAFailedReadLeavesNoFile) {
  Rig rig(mouseConfig(0x2000));
  rig.session->connect();
  const Bytes older{1, 2, 3};
  writeFile(file("kept.mbf"), older);
  auto faults = rig.mouse->config().faults;
  // The fault begins 100 requests into the backup, well before its 1170 reads end, so it breaks
  // part way.
  faults.failFrom = rig.mouse->requestCount() + 100;
  rig.mouse->setFaults(faults);

  testing::ScriptedDialogs dialogs;
  dialogs.saveAs = file("kept.mbf");
  rig.session->backupSettings(dialogs);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"error"});
  EXPECT_EQ(readFile(file("kept.mbf")), older);  // the older file stays as it was
  // No partial or temporary file is left beside the kept one.
  EXPECT_EQ(names(), std::vector<std::string>{"kept.mbf"});

  // The fault stays armed, so a second backup to a new name fails too and creates no new.mbf.
  dialogs.saveAs = file("new.mbf");
  rig.session->backupSettings(dialogs);
  EXPECT_EQ(names(), std::vector<std::string>{"kept.mbf"});
  EXPECT_FALSE(rig.progress.visible());
}

TEST_F(WholeMouse, CancelledDialogsDoNothing) {
  // A default ScriptedDialogs gives no path, so backup and restore stop at their dialog, and
  // answer = false refuses the reset question; none of the three may reach the mouse.
  Rig rig;
  rig.session->connect();
  rig.clear();
  rig.view.interaction.clear();
  testing::ScriptedDialogs dialogs;
  rig.session->backupSettings(dialogs);
  rig.session->restoreSettings(dialogs);
  dialogs.answer = false;
  rig.session->resetSettings(dialogs);
  EXPECT_TRUE(rig.requests().empty());
  EXPECT_EQ(dialogs.questions, (std::vector<std::pair<std::string, std::string>>{
                                   {"All setting will lose, continue?", "Reset"}}));
  // One true per operation: each hands interaction back even though it sent no request.
  EXPECT_EQ(rig.view.interaction, (std::vector<bool>{true, true, true}));
}

TEST_F(WholeMouse, RestoreRefusesBadFilesBeforeWritingAnything) {
  // A backup of a 16 KB mouse is a valid file of the wrong size for the 8 KB mouse below.
  Rig big(mouseConfig(0x4000));
  big.session->connect();
  testing::ScriptedDialogs dialogs;
  dialogs.saveAs = file("big.mbf");
  big.session->backupSettings(dialogs);
  const Bytes good16 = readFile(file("big.mbf"));

  Rig rig(mouseConfig(0x2000));
  rig.session->connect();
  dialogs.saveAs = file("small.mbf");
  rig.session->backupSettings(dialogs);
  const Bytes good8 = readFile(file("small.mbf"));
  ASSERT_TRUE(dialogs.messages.empty());

  // Each copy changes one byte of a valid 8 KB file: byte 6 lies inside the 20-byte prefix checked
  // in the backup test, and zeroing byte 48 alone must make the file invalid.
  Bytes badSignature = good8;
  badSignature[6] = '#';
  Bytes badInterval = good8;
  badInterval[48] = 0;
  struct Case {
    const char* name;
    Bytes data;
    const char* message;
  };
  const Case cases[] = {
      {"size16", good16, "memory size doesn't match !!"},
      // The size is checked before the rest is found wanting.
      {"size16 truncated", Bytes(good16.begin(), good16.begin() + 100),
       "memory size doesn't match !!"},
      {"size16 header only", Bytes(good16.begin(), good16.begin() + 48),
       "memory size doesn't match !!"},
      {"truncated", Bytes(good8.begin(), good8.end() - 1), "invalid format !!"},
      {"header only", Bytes(good8.begin(), good8.begin() + 88), "invalid format !!"},
      {"signature", badSignature, "invalid format !!"},
      {"interval", badInterval, "invalid format !!"},
      {"empty", Bytes{}, "invalid format !!"},
  };
  // For each case the restore shows exactly one message and sends no request, so every refusal
  // happens before anything is written to the mouse.
  for (const Case& c : cases) {
    writeFile(file("bad.mbf"), c.data);
    dialogs.open = file("bad.mbf");
    dialogs.messages.clear();
    rig.clear();
    rig.session->restoreSettings(dialogs);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(rig.requests().empty()) << c.name;
  }
  // Larger than any backup (or never ending): refused unread, naming the file.
  for (const fs::path& big : {file("big.bin"), fs::path("/dev/zero")}) {
    // 0x10000 + 1025 = 66561 bytes, one more than the 66560 in the message; /dev/zero has no end,
    // so its size must be judged without reading it through.
    if (big != "/dev/zero") writeFile(big, Bytes(0x10000 + 1025, 0));
    dialogs.open = big.string();
    dialogs.messages.clear();
    rig.clear();
    rig.session->restoreSettings(dialogs);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{big.string() + " is larger than 66560 bytes"});
    EXPECT_TRUE(rig.requests().empty());
  }
  // A path that doesn't exist ends the restore silently: no message and no request.
  dialogs.open = file("missing.mbf");
  dialogs.messages.clear();
  rig.session->restoreSettings(dialogs);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(rig.requests().empty());
}

TEST_F(WholeMouse, RestoreWritesEverythingButTheDeviceIdAndTurnsAngleSnapOff) {
  Rig rig(mouseConfig(0x2000));
  // reportConfig starts at 0x61, not the 3 the backup holds, so the value read after the restore
  // shows the restore replaced it.
  auto r = rig.mouse->registers();
  r.reportConfig = 0x61;
  rig.mouse->setRegisters(r);
  rig.session->connect();

  const BackupContents contents = writeSampleBackup();
  testing::ScriptedDialogs dialogs;
  dialogs.open = file("in.mbf");
  rig.clear();
  // Clearing the timer log makes front() below the first timer change made by the restore.
  rig.view.timers.clear();
  rig.session->restoreSettings(dialogs);
  EXPECT_TRUE(dialogs.messages.empty());

  const std::vector<Bytes> requests = rig.requests();
  // Settings come first in a fixed order: report config, wheel rate, then each DPI level's X
  // before its Y, taken from the sample's dpiX {1, 2, 3, 4} and dpiY {5, 6, 7, 8}.
  const std::vector<Bytes> head{bytes(rq::writeReportConfig(3)), bytes(rq::writeWheelRate(4)),
                                bytes(rq::writeDpiX(0, 1)),      bytes(rq::writeDpiY(0, 5)),
                                bytes(rq::writeDpiX(1, 2)),      bytes(rq::writeDpiY(1, 6)),
                                bytes(rq::writeDpiX(2, 3)),      bytes(rq::writeDpiY(2, 7)),
                                bytes(rq::writeDpiX(3, 4)),      bytes(rq::writeDpiY(3, 8))};
  ASSERT_GT(requests.size(), head.size());
  EXPECT_EQ(std::vector<Bytes>(requests.begin(), requests.begin() + 10), head);
  // Worked count: the 8188 bytes below the device id are 255 whole 32-byte pages (0 to 8159), then
  // the last 28 bytes, 8160 to 8187, go as 14 two-byte words.
  EXPECT_EQ(countOf(requests, 0x02, 0x0A), 0x2000 / 32 - 1);  // whole pages
  EXPECT_EQ(countOf(requests, 0x02, 0x02), 14);               // words of the last page
  // The three requests before the commit are the last word at 0x2000 - 6, profile 1, then profile
  // 0, so every memory write ends before the profile writes and the commit.
  const auto commit = std::find(requests.begin(), requests.end(), bytes(rq::commitSettings()));
  ASSERT_NE(commit, requests.end());
  EXPECT_EQ(*(commit - 2), bytes(rq::writeProfile(1)));
  EXPECT_EQ(*(commit - 1), bytes(rq::writeProfile(0)));
  EXPECT_EQ(*(commit - 3), bytes(rq::writeMemoryWord(0x2000 - 6, 0x5A, 0x5A)));
  // Nothing written at or above memory size - 4.
  for (const Bytes& q : requests) {
    // For any request with one of these four memory-writing codes, the address is little-endian in
    // bytes 3 and 4.
    if (q[1] == 0x02 && (q[2] == 0x01 || q[2] == 0x02 || q[2] == 0x0A || q[2] == 0x04)) {
      const int address = q[3] | (q[4] << 8);
      EXPECT_LT(address, 0x2000 - 4);
    }
  }
  // Memory holds 0x5A everywhere the image covered.
  const Bytes memory = rig.mouse->memory();
  EXPECT_TRUE(std::all_of(memory.begin(), memory.end() - 4, [](auto b) { return b == 0x5A; }));
  EXPECT_EQ(memory[0x2000 - 4], 0xEF);  // device id 0xBEEF and its marker
  EXPECT_EQ(memory[0x2000 - 3], 0xBE);
  EXPECT_EQ(memory[0x2000 - 2], 0x12);
  // The register drops from 0x61 to 0x03 and the cache reads angle snap 0, so the restore writes
  // the interval alone.
  EXPECT_EQ(rig.mouse->registers().reportConfig, 0x03);
  EXPECT_EQ(rig.shared.cache().angleSnap, 0);
  EXPECT_EQ(rig.view.timers.front(), (std::pair{kCommitTimer, -1}));  // commit timer stopped
  // The re-read after the restore sees the restored values.
  EXPECT_EQ(rig.shared.cache().reportInterval, 3);
  EXPECT_EQ(rig.shared.cache().dpiY[3], 8);
  // The progress ends at exactly 1.0.
  EXPECT_DOUBLE_EQ(rig.progressSink.fractions.back(), 1.0);
}

// Pairs a DPI step given to the emulated mouse with the four values reset is expected to write,
// one per level.
struct ResetCase {
  int dpiStep;
  std::array<int, 4> steps;
};

TEST_F(WholeMouse, ResetWritesEveryDefault) {
  // Each case runs on a fresh rig; only the DPI step and the expected DPI values differ.
  for (const ResetCase& c : {ResetCase{100, {4, 8, 16, 32}}, ResetCase{90, {5, 10, 20, 40}}}) {
    Rig rig(mouseConfig(0x2000, 8, 1, c.dpiStep));
    // Registers start away from the reset's values, so each value checked afterwards must have
    // been written by the reset.
    auto r = rig.mouse->registers();
    r.reportConfig = 0x68;
    r.profile = 3;
    r.wheelRate = 8;
    rig.mouse->setRegisters(r);
    rig.session->connect();
    testing::ScriptedDialogs dialogs;
    rig.clear();
    rig.view.timers.clear();
    rig.session->resetSettings(dialogs);

    // The whole reset, request by request, up to its commit.
    std::vector<Bytes> expected{bytes(rq::writeMacroEnd(0x1F00)), bytes(rq::readMacroEnd()),
                                bytes(rq::writeMemoryByte(0x1F00, 0x12))};
    // Expected requests for one block: every kBlockChunks entry whose start lies inside the data,
    // cut to what remains, then the 32-byte commit form or a sized commit. A 14-byte name takes
    // each chunk starting below 14 and ends with commitBlock(address, 14).
    const auto block = [&](std::uint32_t address, const Bytes& data) {
      for (const device::BlockChunk& chunk : device::kBlockChunks) {
        if (chunk.first >= static_cast<int>(data.size())) break;
        const auto size =
            std::min<std::size_t>(static_cast<std::size_t>(chunk.size),
                                  data.size() - static_cast<std::size_t>(chunk.first));
        expected.push_back(bytes(rq::loadBlock(
            chunk.code, std::span(data).subspan(static_cast<std::size_t>(chunk.first), size))));
      }
      expected.push_back(data.size() == 32
                             ? bytes(rq::commitBlock32(address))
                             : bytes(rq::commitBlock(address, static_cast<int>(data.size()))));
    };
    // Five profiles, each with 12 button writes of 0xFFFF and a zeroed name block of 12 bytes, 14
    // for the last; 60 button writes in all, as countOf checks below.
    for (int p = 0; p < 5; ++p) {
      for (int id = 0; id < 12; ++id)
        expected.push_back(bytes(rq::writeButton(p, id, false, 0xFFFF)));
      block(profileNameAddress(p), Bytes(p == 4 ? 14 : 12, 0));
    }
    // Each level gets the same value for X and Y, taken from the case's steps.
    for (int level = 0; level < 4; ++level) {
      const auto d = static_cast<std::uint8_t>(c.steps[static_cast<std::size_t>(level)]);
      expected.push_back(bytes(rq::writeDpiX(level, d)));
      expected.push_back(bytes(rq::writeDpiY(level, d)));
    }
    // The directory clear: 0x800 / 32 = 64 blocks of 0xFF covering addresses 0 to 0x7FF.
    for (std::uint32_t a = 0; a < 0x800; a += 32) block(a, Bytes(32, 0xFF));
    // Then DPI index 2, profile 1 before profile 0, report config 2, wheel rate 1, and the commit.
    for (const auto& r : {rq::writeDpiIndex(2), rq::writeProfile(1), rq::writeProfile(0),
                          rq::writeReportConfig(2), rq::writeWheelRate(1), rq::commitSettings()}) {
      expected.push_back(bytes(r));
    }
    const std::vector<Bytes> requests = rig.requests();
    // Requests after the commit belong to the re-read and aren't compared.
    ASSERT_GE(requests.size(), expected.size());
    EXPECT_EQ(
        std::vector<Bytes>(requests.begin(), requests.begin() + static_cast<long>(expected.size())),
        expected);
    EXPECT_EQ(countOf(requests, 0x01, 0x85), 60);

    const auto regs = rig.mouse->registers();
    EXPECT_EQ(regs.dpiIndex, 2);
    EXPECT_EQ(regs.profile, 0);
    EXPECT_EQ(regs.reportConfig, 2);
    EXPECT_EQ(regs.wheelRate, 1);
    // The marker written after the macro-end read-back is there.
    EXPECT_EQ(rig.mouse->peek(0x1F00), 0x12);
    const SettingsCache after = rig.shared.cache();
    // Cached names are empty after reset, while the view shows a default label such as "Mode 5"
    // for the fifth profile.
    EXPECT_EQ(after.profileNames, (std::array<std::string, 5>{}));
    EXPECT_EQ(rig.view.profileNames[4], "Mode 5");
    EXPECT_EQ(after.reportInterval, 2);
    EXPECT_EQ(after.angleSnap, 0);
    EXPECT_FALSE(rig.view.angleSnap.first);
    // Free macro space runs from the end of the directory at 0x800 up to the macro end 0x1F00:
    // 0x1700 = 5888 bytes.
    EXPECT_EQ(rig.shared.macros().free, 0x1F00 - 0x800);
    EXPECT_EQ(rig.view.timers.front(), (std::pair{kCommitTimer, -1}));
    // The overlay went through the reset's milestones, never past 1.
    const auto& f = rig.progressSink.fractions;
    // Progress hits 0.2, 0.3 and 1.0 exactly and never goes above 1.
    for (double milestone : {0.2, 0.3, 1.0}) {
      EXPECT_NE(std::find(f.begin(), f.end(), milestone), f.end()) << milestone;
    }
    EXPECT_LE(*std::max_element(f.begin(), f.end()), 1.0);
    EXPECT_FALSE(rig.progress.visible());
  }
}

TEST_F(WholeMouse, ResetReportsAFailedDirectoryClearAndGoesOn) {
  Rig rig(mouseConfig(0x2000));
  rig.session->connect();
  testing::ScriptedDialogs dialogs;
  // Fail from the first directory page on: macro end (3 requests), 60
  // buttons and 5 names (3 requests each), 8 DPI writes come first.
  auto faults = rig.mouse->config().faults;
  // Worked position: 3 + 60 + 15 + 8 = 86 requests come before the directory, so request 87 from
  // the start, its first page, is the first to fail.
  faults.failFrom = rig.mouse->requestCount() + 3 + 60 + 15 + 8 + 1;
  rig.mouse->setFaults(faults);
  rig.session->resetSettings(dialogs);
  // The failure gives one message, hides the progress and hands interaction back, while the reset
  // still reaches its end.
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"error"});
  EXPECT_FALSE(rig.progress.visible());
  EXPECT_EQ(rig.view.interaction.back(), true);
}

TEST_F(WholeMouse, ResetPutsNoMarkerWhereAGarbledMacroEndPoints) {
  Rig rig(mouseConfig(0x2000));
  rig.session->connect();
  auto faults = rig.mouse->config().faults;
  faults.corruptFrom = rig.mouse->requestCount() + 2;  // the read-back of the macro end
  rig.mouse->setFaults(faults);
  testing::ScriptedDialogs dialogs;
  rig.clear();
  rig.session->resetSettings(dialogs);
  // Up to the reset's commit (the re-read after it probes the garbled mouse).
  const auto requests = rig.requests();
  // Counts only requests before the commit: none carries 0x02, 0x01, so no marker byte goes to the
  // address the garbled read returned.
  const auto commit = std::find(requests.begin(), requests.end(), bytes(rq::commitSettings()));
  ASSERT_NE(commit, requests.end());
  EXPECT_EQ(countOf(std::vector<Bytes>(requests.begin(), commit), 0x02, 0x01), 0);
}

// Where a fault starts, counted in requests from the start of the operation
// (1 is its first request); kAtCommit is the operation's own commit.
constexpr int kAtCommit = -1;

// One row of the failure table: which operation, the mouse faults, where a failure or unplug
// starts (0 for none, kAtCommit for the commit), the result the operation should return, and the
// messages expected.
struct MouseFailureCase {
  const char* name;
  bool reset;  // otherwise a restore
  emu::MouseFaults faults;
  int failFrom = 0;
  int unplugAt = 0;
  bool complete;
  std::vector<std::string> messages;
};

TEST_F(WholeMouse, RestoreAndResetSayWhetherTheMouseTookEveryWrite) {
  // Restore reports a failing mouse without a message; reset shows "error" except when only its
  // own commit fails.
  const std::vector<std::string> none;
  const std::vector<std::string> error{"error"};
  emu::MouseFaults neverReady;
  neverReady.neverReady = true;
  const MouseFailureCase cases[] = {
      {"restore", false, {}, 0, 0, true, none},
      {"restore fails at once", false, {}, 1, 0, false, none},
      {"restore fails among the pages", false, {}, 60, 0, false, none},
      {"restore unplugged among the pages", false, {}, 0, 60, false, none},
      {"restore fails at its commit", false, {}, kAtCommit, 0, false, none},
      {"restore never ready", false, neverReady, 0, 0, false, none},
      {"reset", true, {}, 0, 0, true, none},
      {"reset fails at once", true, {}, 1, 0, false, error},
      {"reset fails reading the macro end", true, {}, 2, 0, false, error},
      {"reset unplugged among the buttons", true, {}, 0, 20, false, error},
      {"reset fails at its commit", true, {}, kAtCommit, 0, false, none},
      {"reset never ready", true, neverReady, 0, 0, false, error},
  };

  // Each restore case reads this same file through run.
  const BackupContents contents = writeSampleBackup();

  const auto run = [this](Rig& rig, bool reset, testing::ScriptedDialogs& dialogs) {
    dialogs.open = file("in.mbf");
    return reset ? rig.session->resetSettings(dialogs) : rig.session->restoreSettings(dialogs);
  };
  // The position of each operation's commit, from a run without faults.
  const auto commitOf = [&run](bool reset) {
    Rig rig(mouseConfig(0x2000));
    rig.session->connect();
    rig.clear();
    testing::ScriptedDialogs dialogs;
    run(rig, reset, dialogs);
    const auto requests = rig.requests();
    return static_cast<int>(
        std::find(requests.begin(), requests.end(), bytes(rq::commitSettings())) -
        requests.begin() + 1);
  };
  const int commits[] = {commitOf(false), commitOf(true)};

  for (const MouseFailureCase& c : cases) {
    Rig rig(mouseConfig(0x2000));
    rig.session->connect();
    emu::MouseFaults faults = c.faults;
    const int start = rig.mouse->requestCount();
    // at(k) turns an operation-relative position into the mouse's absolute request count, e.g. k =
    // 60 with start 40 gives 100.
    const auto at = [&](int k) { return k == kAtCommit ? start + commits[c.reset] : start + k; };
    // Zero leaves that fault unset, so each case arms only what it lists.
    if (c.failFrom != 0) faults.failFrom = at(c.failFrom);
    if (c.unplugAt != 0) faults.unplugAt = at(c.unplugAt);
    rig.mouse->setFaults(faults);

    testing::ScriptedDialogs dialogs;
    // The returned bool must match complete, and in every case the progress is hidden and
    // interaction handed back.
    EXPECT_EQ(run(rig, c.reset, dialogs), c.complete) << c.name;
    EXPECT_EQ(dialogs.messages, c.messages) << c.name;
    EXPECT_FALSE(rig.progress.visible()) << c.name;
    EXPECT_EQ(rig.view.interaction.back(), true) << c.name;
  }
}

TEST_F(WholeMouse, BackupResetRestoreGivesTheMouseBack) {
  // Four memory sizes, each filled with its own seed size >> 12: 2, 4, 6 and 8.
  for (int size : {0x2000, 0x4000, 0x6000, 0x8000}) {
    Rig rig(mouseConfig(size));
    fillMemory(*rig.mouse, size >> 12);
    auto r = rig.mouse->registers();
    r.reportConfig = 0x05;
    r.wheelRate = 6;
    // Each DPI level holds a distinct X/Y pair, so a swapped or dropped value would show after the
    // round trip.
    r.dpi = {{{3, 3}, {9, 12}, {20, 21}, {50, 40}}};
    rig.mouse->setRegisters(r);
    rig.session->connect();
    const Bytes before = rig.mouse->memory();
    const SettingsCache cached = rig.shared.cache();

    testing::ScriptedDialogs dialogs;
    dialogs.saveAs = file("round.mbf");
    dialogs.open = file("round.mbf");
    rig.session->backupSettings(dialogs);
    rig.session->resetSettings(dialogs);
    // Reset must have changed memory, or the restore below would prove nothing.
    ASSERT_NE(rig.mouse->memory(), before) << size;
    rig.session->restoreSettings(dialogs);
    EXPECT_TRUE(dialogs.messages.empty()) << size;

    EXPECT_EQ(rig.mouse->memory(), before) << size;  // the last four were never touched
    const auto regs = rig.mouse->registers();
    // Registers and cache come back to their values before the backup; report config 0x05 reads as
    // interval 5.
    EXPECT_EQ(regs.reportConfig, 0x05) << size;
    EXPECT_EQ(regs.wheelRate, 6) << size;
    EXPECT_EQ(regs.dpi, r.dpi) << size;
    const SettingsCache after = rig.shared.cache();
    EXPECT_EQ(after.dpiX, cached.dpiX);
    EXPECT_EQ(after.dpiY, cached.dpiY);
    EXPECT_EQ(after.profileNames, cached.profileNames);
    EXPECT_EQ(after.reportInterval, 5);
  }
}

}  // namespace
}  // namespace vexmo::settings
