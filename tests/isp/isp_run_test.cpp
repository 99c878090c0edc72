// Whole programming runs against the emulated loader: the traffic and waits
// of a good run, every failure status from its fault, and what happens next.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/firmware_image.h"
#include "isp/isp_programmer.h"

namespace vexmo::isp {
namespace {

using emu::IspLoader;
using emu::IspLoaderConfig;
using Failure = IspLoaderConfig::Failure;
using Report = std::vector<std::uint8_t>;

// Records every pause together with the progress shown while it lasts.
class ProgressPacer final : public Pacer {
 public:
  // Stores only a pointer, so the programmer must outlive every later pause.
  void watch(const IspProgrammer& isp) { isp_ = &isp; }
  // Runs on the programming thread: hands the pause to the recorder, then samples the progress
  // shown at that moment, so progress()[i] belongs to the i-th recorded pause.
  void pause(std::chrono::microseconds duration) override {
    recorder.pause(duration);
    // The lock pairs with progress(), which the test thread may call while the programming thread
    // is still appending.
    std::lock_guard lock(mutex_);
    progress_.push_back(isp_ ? isp_->Progress() : -1);
  }
  std::vector<int> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  RecordingPacer recorder;

 private:
  const IspProgrammer* isp_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<int> progress_;
};

// The calls the upgrade flow makes before each attempt.
void configure(IspProgrammer& isp, const hid::InterfaceInfo& device,
               std::span<const std::uint8_t> image) {
  // The password string is written as the hex digits of the four bytes that frame(0x02, ...)
  // carries in the good run.
  EXPECT_TRUE(isp.SetChipName("SN8F2288"));
  EXPECT_TRUE(isp.SetVendorId(device.vendorId));
  EXPECT_TRUE(isp.SetProductId(device.productId));
  EXPECT_TRUE(isp.LoadFirmware(image));
  EXPECT_TRUE(isp.SetPassword("58204736"));
}

// Busy-waits, yielding, until the programming thread reports the run over; there is no timeout.
void waitFinished(const IspProgrammer& isp) {
  while (!isp.Finished()) std::this_thread::yield();
}

class IspRunTest : public ::testing::Test {
 protected:
  // Watching from SetUp gives every pause of the run a progress sample rather than -1.
  void SetUp() override { pacer.watch(isp); }

  // Each loader is kept in loaders as well as plugged, so it can be inspected after the run; the
  // first one added is the one loader() returns and runToEnd() configures for.
  void addLoader(IspLoaderConfig config = {}) {
    loaders.push_back(std::make_shared<IspLoader>(std::move(config)));
    backend.plug(loaders.back());
  }
  IspLoader& loader() { return *loaders.front(); }

  // Configures with the first loader's IDs and blocks until the run's thread finishes; a failed
  // ASSERT on the start returns from this helper before waiting.
  void runToEnd() {
    configure(isp, loader().info(), image);
    ASSERT_EQ(isp.StartProgramming(), 0);
    waitFinished(isp);
  }
  // The image without its 256-byte header, which is what a good run leaves in the loader's flash.
  std::vector<std::uint8_t> code() const { return {image.begin() + 256, image.end()}; }
  // Index 0 holds command 0x01 and index 8 holds 0x09, the layout FaultCase::commands uses.
  std::vector<int> commandCounts() {
    std::vector<int> counts;
    for (std::uint8_t c = 0x01; c <= 0x09; ++c) counts.push_back(loader().commandCount(c));
    return counts;
  }
  // Keeps only host-to-loader transfers, so replies read back with get are left out.
  std::vector<Report> sent() {
    std::vector<Report> reports;
    for (const auto& t : loader().transfers()) {
      if (t.set) reports.push_back(t.report);
    }
    return reports;
  }

  std::vector<std::uint8_t> image = emu::buildSyntheticFirmware();
  ProgressPacer pacer;
  std::vector<std::shared_ptr<IspLoader>> loaders;
  emu::EmulatorBackend backend;
  // Members are destroyed in reverse order, so isp, declared last, goes first, and its thread ends
  // before the backend, loaders and pacer it uses are destroyed.
  IspProgrammer isp{backend, pacer};
};

Report frame(std::uint8_t code, std::uint8_t sub, std::array<std::uint8_t, 4> args = {}) {
  return {0x00, code, 0xAA, 0x55, sub, args[0], args[1], args[2], args[3]};
}

TEST_F(IspRunTest, GoodRunWritesTheImageAndReturnsToUserMode) {
  addLoader();
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
  EXPECT_EQ(isp.Progress(), 100);
  EXPECT_EQ(loader().flash(), code());
  EXPECT_TRUE(loader().returnedToUserMode());

  // Every request, in order: entry, identity, password, erase, blocks, option, checksum.
  std::vector<Report> expected = {
      {0x00, 0x5A, 0xA5, 0x49, 0x53, 0x50, 0x21, 0xC3, 0x3C},
      frame(0x01, 0),
      frame(0x02, 0, {0x58, 0x20, 0x47, 0x36}),
      frame(0x09, 0),
      frame(0x09, 1),
      frame(0x03, 0),
      frame(0x04, 0, {0x00, 0x00, 0x50, 0x00}),
      frame(0x06, 0),
      frame(0x05, 0, {0x08, 0x00, 0xFE, 0x09}),
  };
  // Blocks start at offset 16 of the code and go in eight-byte steps to 0x5000: (0x5000 - 16) / 8
  // = 2558 = 0x9FE blocks.
  for (std::size_t offset = 16; offset < 0x5000; offset += 8) {
    // A data block is raw: report ID 0 and eight image bytes, without the header that frame()
    // adds.
    Report block = {0x00};
    block.insert(block.end(), image.begin() + 256 + offset, image.begin() + 256 + offset + 8);
    expected.push_back(block);
  }
  // After the blocks: read the code option, write both halves, read it back, take the final
  // checksum and send 0x07.
  const std::vector<Report> tail = {
      frame(0x09, 0),
      frame(0x09, 1),
      frame(0x08, 0, {0x0F, 0x80, 0x00, 0x00}),
      frame(0x08, 1, {0x20, 0x00, 0x02, 0x00}),
      frame(0x09, 0),
      frame(0x09, 1),
      frame(0x06, 0),
      frame(0x07, 0),
  };
  expected.insert(expected.end(), tail.begin(), tail.end());
  // Nine requests before the blocks, 0x9FE blocks, and eight after, 2575 in all.
  EXPECT_EQ(sent().size(), 9u + 0x9FE + 8u);
  EXPECT_EQ(sent(), expected);

  // Expected pauses in ms: 204, then 14 after the entry report, three of 5, 100 erase steps of 34,
  // then 80 and 5 for the checksum and Enable Program, 4 after each block, and 50, 80 and 504 at
  // the end, the last being the closing wait.
  std::vector<int> waits = {204, 14, 5, 5, 5};
  waits.insert(waits.end(), 100, 34);
  waits.insert(waits.end(), {80, 5});
  waits.insert(waits.end(), 0x9FE, 4);
  waits.insert(waits.end(), {50, 80, 504});
  EXPECT_EQ(pacer.recorder.pausesMs(), waits);
}

TEST_F(IspRunTest, ProgressClimbsThroughEraseThenBlocks) {
  addLoader();
  runToEnd();
  const std::vector<int> progress = pacer.progress();
  // 5 + 100 + 2 + 2558 + 3 = 2668 pauses.
  ASSERT_EQ(progress.size(), 5u + 100 + 2 + 0x9FE + 3);
  // Index of the pause: 5 before the erase, erase steps, checksum and
  // Enable Program, then one pause after each block.
  const std::size_t erase = 5, block = 5 + 100 + 2, after = block + 0x9FE;
  // During the erase, the sample at erase + k is k / 2 (k = 99 gives 49). It stays 49 at the
  // checksum pause and reads 0 at Enable Program. At block + j with j ≥ 1 it is 100 * (j - 1) /
  // 0x9FE / 2 + 50 in integer steps; for example j = 53 gives 5200 / 2558 = 2, halved to 1, plus
  // 50 = 51. Only the pauses after the last block show 100.
  const std::pair<std::size_t, int> points[] = {
      {0, 0},           {erase, 0},        {erase + 1, 0},   {erase + 2, 1},
      {erase + 99, 49}, {erase + 100, 49}, {block - 1, 0},   {block, 0},
      {block + 1, 50},  {block + 52, 50},  {block + 53, 51}, {block + 1279, 74},
      {after - 1, 99},  {after, 100},      {after + 2, 100},
  };
  for (auto [index, value] : points) EXPECT_EQ(progress[index], value) << "pause " << index;
  EXPECT_EQ(isp.Progress(), 100);
}

struct FaultCase {
  const char* name;
  // Changes both the loader's config and the options for the synthetic image, so a case can make
  // the two agree or disagree.
  std::function<void(IspLoaderConfig&, emu::SyntheticFirmwareOptions&)> setUp;
  IspStatus status;
  std::vector<int> commands;  // requests of codes 0x01 .. 0x09 the loader received
  // Set only where the run stops before an erase could have reached flash; flash is then compared
  // with that of a fresh loader built from the same config.
  bool flashUntouched;
};

// Lets gtest name a case in failure messages instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// Read against the expected counts, an occurrence n ≥ 1 hits only the n-th request of that code
// (fault(0x09, 3, ...) leaves three 0x09 requests), while 0 hits every one.
IspLoaderConfig::CommandFault fault(std::uint8_t code, int occurrence, Failure failure) {
  return {code, occurrence, failure};
}

class IspFaultTest : public IspRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IspFaultTest, StopsWithItsStatusAndTakesNoLaterStep) {
  const FaultCase& c = GetParam();
  IspLoaderConfig config;
  emu::SyntheticFirmwareOptions options;
  c.setUp(config, options);
  image = emu::buildSyntheticFirmware(options);
  // A separate loader built from the same config gives the flash as it stands before any run,
  // without touching the one that gets plugged.
  const std::vector<std::uint8_t> before = IspLoader(config).flash();
  addLoader(config);
  runToEnd();

  EXPECT_EQ(isp.Status(), c.status);
  EXPECT_EQ(commandCounts(), c.commands);
  if (c.flashUntouched) {
    EXPECT_EQ(loader().flash(), before);
  }
  // Every ending, good or failed, still passes through the 504 ms closing wait.
  EXPECT_EQ(pacer.recorder.pausesMs().back(), 504);
}

using Cfg = IspLoaderConfig;
using Img = emu::SyntheticFirmwareOptions;
// No request of any code reached the loader.
const std::vector<int> kNone = {0, 0, 0, 0, 0, 0, 0, 0, 0};
// A complete run's counts: two 0x06 (blank and final checksum), two 0x08 (both halves), six 0x09
// (two reads before the erase, four after the blocks) and one of every other code.
const std::vector<int> kAll = {1, 1, 1, 1, 1, 2, 1, 2, 6};

INSTANTIATE_TEST_SUITE_P(
    EveryStatus, IspFaultTest,
    ::testing::Values(
        FaultCase{"EntryFails", [](Cfg& c, Img&) { c.failEntry = true; }, IspStatus::kEntryFailed,
                  kNone, true},
        FaultCase{"OtherLoaderIds",
                  [](Cfg& c, Img&) {
                    // A device already in loader mode, but with product 0x7400 where the
                    // already-in-the-loader test uses 0x7300; the library stops with kOtherLoader
                    // before sending anything.
                    c.vendorId = 0x0C45;
                    c.productId = 0x7400;
                    c.startInLoader = true;
                  },
                  IspStatus::kOtherLoader, kNone, true},
        FaultCase{"VersionNoReply",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x01, 0, Failure::kNoReply)}; },
                  IspStatus::kVersionFailed,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"VersionNotSent",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x01, 0, Failure::kNotSent)}; },
                  IspStatus::kVersionFailed,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"VersionEchoWrong",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x01, 0, Failure::kEchoMismatch)}; },
                  IspStatus::kVersionFailed,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"WrongLoaderId",
                  [](Cfg& c, Img&) {
                    // A version reply that ends the run with kWrongLoaderId right after the single
                    // version request.
                    c.version = {0x00, 0x04, 0xEE, 0x00};
                  },
                  IspStatus::kWrongLoaderId,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"ImageForAnotherLoader",
                  [](Cfg& c, Img&) {
                    // The loader reports a version the default synthetic image was not built for,
                    // so the run stops before the password.
                    c.version = {0x00, 0x03, 0x01, 0x00};
                  },
                  IspStatus::kImageIdMismatch,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"VersionByte3",
                  [](Cfg& c, Img& i) {
                    // Loader and image share this version, so the two agree everywhere except that
                    // byte 3 is nonzero.
                    c.version = i.version = {0x00, 0x03, 0xEE, 0x01};
                  },
                  IspStatus::kBadVersionByte,
                  {1, 0, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"PasswordAlwaysRejected",
                  [](Cfg& c, Img&) {
                    // A password other than the library's bytes: the single compare is refused and
                    // nothing after it is sent.
                    c.password = {0x12, 0x34, 0x56, 0x78};
                  },
                  IspStatus::kPasswordRejected,
                  {1, 1, 0, 0, 0, 0, 0, 0, 0},
                  true},
        FaultCase{"EncryptionRejected",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x03, 0, Failure::kRejected)}; },
                  IspStatus::kEncryptionFailed,
                  {1, 1, 1, 0, 0, 0, 0, 0, 2},
                  true},
        FaultCase{"EraseNotSent",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x04, 0, Failure::kNotSent)}; },
                  IspStatus::kEraseNotSent,
                  {1, 1, 1, 1, 0, 0, 0, 0, 2},
                  true},
        FaultCase{"EraseFails",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x04, 0, Failure::kRejected)}; },
                  IspStatus::kEraseFailed,
                  {1, 1, 1, 1, 0, 0, 0, 0, 2},
                  true},
        FaultCase{"EraseResultMissing",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x04, 0, Failure::kNoReply)}; },
                  IspStatus::kEraseFailed,
                  {1, 1, 1, 1, 0, 0, 0, 0, 2},
                  false},
        FaultCase{"NotBlankAfterErase",
                  [](Cfg& c, Img&) { c.eraseLeavesData = true; },
                  IspStatus::kNotBlank,
                  {1, 1, 1, 1, 0, 1, 0, 0, 2},
                  false},
        FaultCase{"BlankChecksumRejected",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x06, 1, Failure::kRejected)}; },
                  IspStatus::kNotBlank,
                  {1, 1, 1, 1, 0, 1, 0, 0, 2},
                  false},
        FaultCase{"ProgramRejected",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x05, 0, Failure::kRejected)}; },
                  IspStatus::kProgramRejected,
                  {1, 1, 1, 1, 1, 1, 0, 0, 2},
                  false},
        FaultCase{"BlockFails",
                  [](Cfg& c, Img&) { c.failBlock = 100; },
                  IspStatus::kBlockFailed,
                  {1, 1, 1, 1, 1, 1, 0, 0, 2},
                  false},
        FaultCase{"UnpluggedWhileProgramming",
                  [](Cfg& c, Img&) { c.unplugAfterTransfers = 900; },
                  IspStatus::kBlockFailed,
                  {1, 1, 1, 1, 1, 1, 0, 0, 2},
                  false},
        FaultCase{"CodeOptionUnreadable",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x09, 3, Failure::kNoReply)}; },
                  IspStatus::kCodeOptionFailed,
                  {1, 1, 1, 1, 1, 1, 0, 0, 3},
                  false},
        FaultCase{"CodeOptionWriteRejected",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x08, 2, Failure::kRejected)}; },
                  IspStatus::kCodeOptionFailed,
                  {1, 1, 1, 1, 1, 1, 0, 2, 4},
                  false},
        FaultCase{"CodeOptionReadBackFails",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x09, 6, Failure::kEchoMismatch)}; },
                  IspStatus::kCodeOptionFailed,
                  {1, 1, 1, 1, 1, 1, 0, 2, 6},
                  false},
        FaultCase{"CodeOptionReadBackDiffers", [](Cfg& c, Img&) { c.ignoreCodeOptionWrite = true; },
                  IspStatus::kCodeOptionMismatch, kAll, false},
        FaultCase{"CodeOptionLocked",
                  [](Cfg& c, Img&) { c.codeOption[6] = 0x00; },
                  IspStatus::kCodeOptionLocked,
                  {1, 1, 1, 1, 1, 2, 1, 0, 4},
                  false},
        FaultCase{"FinalChecksumUnreadable",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x06, 2, Failure::kNoReply)}; },
                  IspStatus::kChecksumFailed,
                  {1, 1, 1, 1, 1, 2, 0, 2, 6},
                  false},
        FaultCase{"FinalChecksumWrong",
                  [](Cfg& c, Img&) { c.corruptByteAt = 0x1234; },
                  IspStatus::kChecksumMismatch,
                  {1, 1, 1, 1, 1, 2, 0, 2, 6},
                  false},
        FaultCase{"ReturnNotSent",
                  [](Cfg& c, Img&) { c.commandFaults = {fault(0x07, 0, Failure::kNotSent)}; },
                  IspStatus::kReturnFailed, kAll, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IspRunTest, LockedCodeOptionIsLeftAsItWasAndTheRunStillEnds) {
  // With byte 6 zero, the run skips the write, keeps the option as it was, still writes the blocks
  // and returns to user mode, yet ends with kCodeOptionLocked.
  addLoader({.codeOption = {0x0F, 0, 0, 0, 0, 0, 0x00, 0}});
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kCodeOptionLocked);
  EXPECT_EQ(loader().codeOption(), (emu::CodeOption{0x0F, 0, 0, 0, 0, 0, 0x00, 0}));
  auto flash = loader().flash();
  auto expected = code();
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 0x5FF8, expected.begin()));
  EXPECT_TRUE(loader().returnedToUserMode());
}

TEST_F(IspRunTest, AlreadyInTheLoaderSkipsTheEntryReport) {
  // Because these IDs already show loader mode, the entry report is skipped and the first request
  // is the version command.
  addLoader({.vendorId = 0x0C45, .productId = 0x7300, .startInLoader = true});
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
  EXPECT_EQ(sent().front(), frame(0x01, 0));
  EXPECT_EQ(pacer.recorder.pausesMs()[1], 5);  // no 14 ms entry wait
  EXPECT_EQ(loader().flash(), code());
}

// The way a user's image arrives: a file, here written by mkfirmware for a
// loader version other than the emulated one.
TEST_F(IspRunTest, ImageFileForAnotherLoaderIsRefusedBeforeErasing) {
  const std::string path = ::testing::TempDir() + "isp-other-loader.bin";
  const std::string tool = std::string(VEXMO_BIN_DIR) + "/mkfirmware";
  // The path is single-quoted for the shell; the tool's output is discarded and only its exit code
  // is checked.
  ASSERT_EQ(std::system((tool + " '" + path + "' --version 00030100 --seed 7 >/dev/null").c_str()),
            0);
  std::string error;
  image = loadFirmwareFile(path, &error);
  // The file is removed right after loading, before an assertion can end the test and leave it
  // behind.
  std::remove(path.c_str());
  // The tool's file must load to the same bytes the builder gives for that version and seed; on a
  // mismatch the loader's error text is printed.
  ASSERT_EQ(image, emu::buildSyntheticFirmware({.version = {0x00, 0x03, 0x01, 0x00}, .seed = 7}))
      << error;

  addLoader();
  const auto before = loader().flash();
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kImageIdMismatch);
  // No erase request was sent and flash is unchanged, because the mismatch is caught from the
  // version reply.
  EXPECT_EQ(loader().commandCount(0x04), 0);
  EXPECT_EQ(loader().flash(), before);
}

TEST_F(IspRunTest, TwoQualifyingInterfacesProgramNothing) {
  addLoader();
  // A second loader under another path with the same IDs, so two interfaces qualify.
  addLoader({.path = "emu:isp:1"});
  runToEnd();
  // The library lists both, sends nothing to either, and ends with kOk at 0 percent after the
  // single 204 ms pause.
  EXPECT_EQ(isp.devices().size(), 2u);
  EXPECT_EQ(isp.Progress(), 0);
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
  EXPECT_TRUE(loaders[0]->transfers().empty());
  EXPECT_TRUE(loaders[1]->transfers().empty());
  EXPECT_EQ(pacer.recorder.pausesMs(), std::vector<int>{204});
}

TEST_F(IspRunTest, PasswordRejectedOnceSucceedsOnTheRetry) {
  // Occurrence 1 rejects only the first compare, so the first run fails before the 0x03 step and a
  // second run on the same programmer and loader goes through.
  addLoader({.commandFaults = {fault(0x02, 1, Failure::kRejected)}});
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kPasswordRejected);
  EXPECT_EQ(loader().commandCount(0x03), 0);

  // The same programmer and loader are reused as they are, with nothing reset between runs.
  runToEnd();
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
  EXPECT_EQ(loader().flash(), code());
}

// Holds the programming thread in every pause of one length until a ticket
// lets it through.
class GatePacer final : public Pacer {
 public:
  // Only pauses of exactly holdMs are held; all others return at once.
  explicit GatePacer(int holdMs) : holdMs_(holdMs) {}
  void pause(std::chrono::microseconds duration) override {
    if (duration != std::chrono::milliseconds(holdMs_)) return;
    // Each held pause counts itself, wakes waitHeld, then sleeps until a ticket exists and spends
    // one; a ticket released before the pause arrives is kept, so that pause passes at once.
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return tickets_ > 0; });
    --tickets_;
  }
  // held_ only grows, so count is the total number of pauses ever held, not the number waiting
  // now.
  void waitHeld(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    ++tickets_;
    changed_.notify_all();
  }

 private:
  const int holdMs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  int tickets_ = 0;
};

TEST(IspRestartTest, ARetryWaitsForTheEndedRunSoFinishedBelongsToTheNewOne) {
  auto loader = std::make_shared<IspLoader>(
      IspLoaderConfig{.commandFaults = {fault(0x02, 1, Failure::kRejected)}});
  emu::EmulatorBackend backend;
  backend.plug(loader);
  // Gating the 504 ms pauses stops each run in its closing wait.
  GatePacer gate(504);
  IspProgrammer isp(backend, gate);
  const auto image = emu::buildSyntheticFirmware();

  configure(isp, loader->info(), image);
  ASSERT_EQ(isp.StartProgramming(), 0);
  gate.waitHeld(1);  // the first run failed and sits in its closing wait
  // The status is already final while the thread sits in its closing wait, but Finished() stays
  // false until that wait ends.
  EXPECT_EQ(isp.Status(), IspStatus::kPasswordRejected);
  EXPECT_FALSE(isp.Finished());

  // The ticket comes from another thread while StartProgramming waits for the first run to leave
  // its closing pause.
  std::thread releaser([&] { gate.release(); });
  configure(isp, loader->info(), image);
  ASSERT_EQ(isp.StartProgramming(), 0);  // returns once the first run is over
  releaser.join();
  gate.waitHeld(2);  // the second run is done programming and sits in its closing wait
  // Finished() is still false although the new run's status and progress are final, so a true
  // value later cannot be left over from the first run.
  EXPECT_FALSE(isp.Finished());
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
  EXPECT_EQ(isp.Progress(), 100);
  gate.release();
  waitFinished(isp);
  EXPECT_EQ(isp.Status(), IspStatus::kOk);
}

// Runs an action at the n-th pause of a given length.
class ActionPacer final : public Pacer {
 public:
  ActionPacer(int ms, int n, std::function<void()> action)
      : ms_(ms), n_(n), action_(std::move(action)) {}
  void pause(std::chrono::microseconds duration) override {
    if (duration == std::chrono::milliseconds(ms_) && ++seen_ == n_) action_();
  }

 private:
  const int ms_, n_;
  std::function<void()> action_;
  int seen_ = 0;  // only the programming thread makes pauses of this length
};

TEST(IspUnplugTest, MouseRemovedWhileProgrammingStopsTheBlocks) {
  auto loader = std::make_shared<IspLoader>();
  emu::EmulatorBackend backend;
  backend.plug(loader);
  // At the 300th 4 ms pause, a block pause, the loader is unplugged from the programming thread
  // itself.
  ActionPacer unplugger(4, 300, [&] { backend.unplug({loader->info().path}); });
  IspProgrammer isp(backend, unplugger);
  configure(isp, loader->info(), emu::buildSyntheticFirmware());
  ASSERT_EQ(isp.StartProgramming(), 0);
  waitFinished(isp);
  EXPECT_EQ(isp.Status(), IspStatus::kBlockFailed);
  // 100 * 299 / 2558 = 11, halved to 5, plus 50 = 55.
  EXPECT_EQ(isp.Progress(), 100 * 299 / 0x9FE / 2 + 50);
  EXPECT_EQ(loader->commandCount(0x09), 2);  // nothing after the blocks
}

TEST(IspLifetimeTest, DestroyingTheLibraryWaitsForItsThread) {
  auto loader = std::make_shared<IspLoader>();
  emu::EmulatorBackend backend;
  backend.plug(loader);
  RecordingPacer pacer;
  {
    // The programmer goes out of scope right after starting; its destructor lets the run end, so
    // afterwards the loader is back in user mode and the closing 504 ms pause has been made.
    IspProgrammer isp(backend, pacer);
    configure(isp, loader->info(), emu::buildSyntheticFirmware());
    ASSERT_EQ(isp.StartProgramming(), 0);
  }
  EXPECT_TRUE(loader->returnedToUserMode());
  EXPECT_EQ(pacer.pausesMs().back(), 504);
}

}  // namespace
}  // namespace vexmo::isp
