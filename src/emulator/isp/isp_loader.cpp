/*
 * Emulates the chip's programming loader over feature reports by keeping the whole program flash
 * in memory. It starts as the reset words, the old firmware fill, the loader area and the code
 * option. setFeature strips the report id and hands the body to handleSet. Before the entry code,
 * handleSet ignores every other body; after it, each body is either a data block of a running
 * program command or a framed command that runCommand answers by staging pendingReply_ for the
 * next getFeature. Every public method holds mutex_, and injected faults are checked at each step.
 */
#include "emulator/isp/isp_loader.h"

#include <algorithm>
#include <numeric>

namespace vexmo::emu {

namespace {

constexpr std::size_t kErasePage = 256;
constexpr std::array<std::uint8_t, 4> kAcceptedStatus = {isp::kAccepted, isp::kAccepted,
                                                         isp::kAccepted, isp::kAccepted};
constexpr std::array<std::uint8_t, 4> kRejectedStatus = {0xFE, 0xFE, 0xFE, 0xFE};

// Checks that an erase leaves exactly the blank checksum: 0x48 + 0xA8 + 0x38 = 296, plus (0x5000 -
// 16) * 0xFF = 5218320, gives 5218616, and 5218616 mod 0x10000 = 0xA138.
static_assert((std::accumulate(kIspResetWords.begin(), kIspResetWords.end(), 0u) +
               (kIspUserEnd - kIspResetWordsSize) * 0xFFu) %
                      0x10000 ==
                  0xA138,
              "an erased flash must sum to the blank checksum");

}  // namespace

std::vector<std::uint8_t> ispLoaderArea(const IspVersion& version) {
  // Sized to span from the end of user code up to the code option, so the version lands at
  // kIspVersionOffset once the area is copied to kIspUserEnd.
  std::vector<std::uint8_t> area(kIspCodeOptionOffset - kIspUserEnd, 0xFF);
  std::copy(version.begin(), version.end(), area.begin() + (kIspVersionOffset - kIspUserEnd));
  return area;
}

IspLoader::IspLoader(IspLoaderConfig config)
    : config_(std::move(config)), flash_(kIspFlashSize), inLoader_(config_.startInLoader) {
  // The flash is filled in address order, so together these copies cover every byte from 0 to
  // kIspFlashSize.
  std::copy(kIspResetWords.begin(), kIspResetWords.end(), flash_.begin());
  std::fill(flash_.begin() + kIspResetWordsSize, flash_.begin() + kIspUserEnd,
            config_.oldFirmwareFill);
  const auto area = ispLoaderArea(config_.version);
  std::copy(area.begin(), area.end(), flash_.begin() + kIspUserEnd);
  std::copy(config_.codeOption.begin(), config_.codeOption.end(),
            flash_.begin() + kIspCodeOptionOffset);
}

hid::InterfaceInfo IspLoader::info() const {
  hid::InterfaceInfo info;
  info.path = config_.path;
  info.vendorId = config_.vendorId;
  info.productId = config_.productId;
  info.usagePage = 0xFF00;
  info.usage = 1;
  info.featureReportLength = config_.featureReportLength;
  return info;
}

std::optional<std::vector<std::uint8_t>> IspLoader::indexedString(int /*index*/) {
  return std::nullopt;
}

bool IspLoader::setFeature(std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  // Recorded before any check, so refused and malformed requests also appear in transfers().
  transfers_.push_back({true, {report.begin(), report.end()}});
  ++transferCount_;
  // Sets and gets share one counter: with unplugAfterTransfers = 3, the fourth transfer of either
  // kind fails, and so does every later one.
  if (config_.unplugAfterTransfers && transferCount_ > *config_.unplugAfterTransfers) return false;
  // Only a full-size report with report id 0 is taken; the body is the report without its id byte.
  if (report.size() != isp::kReportSize || report[0] != 0) return false;
  isp::Body body{};
  std::copy(report.begin() + 1, report.end(), body.begin());
  return handleSet(body);
}

bool IspLoader::getFeature(std::span<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  ++transferCount_;
  const bool unplugged =
      config_.unplugAfterTransfers && transferCount_ > *config_.unplugAfterTransfers;
  // A failed read is not recorded in transfers_, unlike a failed set.
  if (unplugged || report.size() != isp::kReportSize) return false;
  if (!inLoader_) {
    // The normal firmware has nothing to say on this report.
    std::fill(report.begin(), report.end(), 0);
  } else {
    // Each reply can be read once: a missing reply or a kNoReply fault fails the read and drops
    // the reply, so a second read also fails.
    const bool fails = replyFails_ || !pendingReply_;
    replyFails_ = false;
    if (fails) {
      pendingReply_.reset();
      return false;
    }
    report[0] = 0;
    std::copy(pendingReply_->begin(), pendingReply_->end(), report.begin() + 1);
    pendingReply_.reset();
  }
  transfers_.push_back({false, {report.begin(), report.end()}});
  return true;
}

std::optional<IspLoaderConfig::Failure> IspLoader::faultFor(std::uint8_t code) const {
  // handleSet has already counted this request, so occurrence 1 matches the first request with
  // this code. When several faults match, the first one listed wins.
  const int count = commandCounts_[code];
  for (const auto& fault : config_.commandFaults) {
    if (fault.code == code && (fault.occurrence == 0 || fault.occurrence == count)) {
      return fault.failure;
    }
  }
  return std::nullopt;
}

bool IspLoader::handleSet(const isp::Body& body) {
  if (!inLoader_) {
    // Before the entry code, every other body is accepted and ignored; a failed entry leaves the
    // chip out of the loader.
    if (body != isp::kEntryCode) return true;  // a report the normal firmware ignores
    if (config_.failEntry) return false;
    inLoader_ = true;
    return true;
  }
  // While a program command is waiting for blocks, every body is data, even one that looks like a
  // command frame, and none of them gets a reply.
  if (blocksLeft_ > 0) {
    if (config_.failBlock && *config_.failBlock == blocksReceived_) return false;
    for (std::size_t i = 0; i < body.size(); ++i) {
      // Programming can only clear bits of an erased cell.
      flash_[programNext_ + i] &= body[i];
      if (config_.corruptByteAt == programNext_ + i) flash_[programNext_ + i] ^= 0x01;
    }
    programNext_ += body.size();
    --blocksLeft_;
    ++blocksReceived_;
    return true;
  }
  // A body without both frame marks is refused, and it is not counted against any command code.
  if (body[1] != isp::kFrameMark1 || body[2] != isp::kFrameMark2) {
    reply(body, kRejectedStatus);
    return true;
  }
  const std::uint8_t code = body[0];
  ++commandCounts_[code];
  const auto fault = faultFor(code);
  if (fault == Failure::kNotSent) return false;
  if (fault == Failure::kRejected) {
    reply(body, kRejectedStatus);
    return true;
  }
  runCommand(body);
  // Changes only the echoed command byte, so the status bytes still read as accepted.
  if (fault == Failure::kEchoMismatch && pendingReply_) (*pendingReply_)[0] ^= 0xFF;
  if (fault == Failure::kNoReply) replyFails_ = true;
  return true;
}

void IspLoader::reply(const isp::Body& request, std::span<const std::uint8_t> tail) {
  isp::Body out{};
  // A reply echoes the request's first four bytes (the code, both marks and the sub byte) and puts
  // the four status or data bytes after them.
  std::copy(request.begin(), request.begin() + 4, out.begin());
  std::copy(tail.begin(), tail.end(), out.begin() + 4);
  pendingReply_ = out;
}

std::uint16_t IspLoader::checksum(std::size_t from) const {
  std::uint32_t sum = 0;
  // The 32-bit sum is cut to 16 bits: only user code is summed, from the given byte offset up to
  // kIspUserEnd.
  for (std::size_t i = from; i < kIspUserEnd; ++i) sum += flash_[i];
  return static_cast<std::uint16_t>(sum);
}

void IspLoader::runCommand(const isp::Body& request) {
  const std::uint8_t code = request[0];
  const std::uint8_t sub = request[3];
  // Both arguments are little-endian 16-bit words. arg01 serves as a page number or a word
  // address, depending on the command.
  const std::uint16_t arg01 = static_cast<std::uint16_t>(request[4] | request[5] << 8);
  const std::uint16_t arg23 = static_cast<std::uint16_t>(request[6] | request[7] << 8);
  const auto args = std::span(request).subspan<4, 4>();
  // Cleared first so that a command that stages no reply, such as return to user mode, leaves
  // nothing for the next read.
  pendingReply_.reset();

  if (code == isp::cmd::kGetFirmwareVersion) return reply(request, config_.version);
  if (code == isp::cmd::kComparePassword) {
    unlocked_ = std::equal(args.begin(), args.end(), config_.password.begin());
    return reply(request, unlocked_ ? kAcceptedStatus : kRejectedStatus);
  }
  if (code == isp::cmd::kReturnUserMode) {
    inLoader_ = false;
    unlocked_ = false;
    returned_ = true;
    return;
  }
  // Everything else needs the password first.
  if (!unlocked_) return reply(request, kRejectedStatus);

  switch (code) {
    case isp::cmd::kSetEncryption:
      return reply(request, arg01 == 0 && arg23 == 0 ? kAcceptedStatus : kRejectedStatus);
    case isp::cmd::kEnableErase: {
      // arg01 is the first 256-byte page and request[6] the page count. For example, page 0 with
      // count 80 erases 0 to 0x5000. The end is clamped to user code, and a start past it erases
      // nothing.
      const std::size_t begin = std::size_t{arg01} * kErasePage;
      const std::size_t end = std::min(begin + std::size_t{request[6]} * kErasePage, kIspUserEnd);
      if (begin < end) std::fill(flash_.begin() + begin, flash_.begin() + end, 0xFF);
      // The reset words are rewritten after every erase, so the flash still starts the loader.
      std::copy(kIspResetWords.begin(), kIspResetWords.end(), flash_.begin());
      if (config_.eraseLeavesData) flash_[kIspUserEnd - 1] = 0x00;
      return reply(request, kAcceptedStatus);  // read once the erase is over
    }
    case isp::cmd::kEnableProgram: {
      // The word address becomes a byte offset; arg23 is the number of body-sized blocks that
      // follow. Starts inside the reset words and runs past user code are refused, which keeps the
      // block loop inside flash_.
      const std::size_t start = std::size_t{2} * arg01;
      const std::size_t length = std::size_t{isp::kBodySize} * arg23;
      if (start < kIspResetWordsSize || start + length > kIspUserEnd) {
        return reply(request, kRejectedStatus);
      }
      programNext_ = start;
      blocksLeft_ = arg23;
      blocksReceived_ = 0;
      return reply(request, kAcceptedStatus);
    }
    case isp::cmd::kGetCheckSum: {
      // The word address becomes a byte offset: arg01 = 8 starts the sum at byte 16, just after
      // the reset words.
      const std::uint16_t sum = checksum(std::min(std::size_t{2} * arg01, kIspUserEnd));
      const std::array<std::uint8_t, 4> tail = {isp::kAccepted, isp::kAccepted,
                                                static_cast<std::uint8_t>(sum & 0xFF),
                                                static_cast<std::uint8_t>(sum >> 8)};
      return reply(request, tail);
    }
    case isp::cmd::kSetCodeOption: {
      if (sub > 1) return reply(request, kRejectedStatus);
      // Sub 0 stages bytes 0 to 3 and sub 1 stages bytes 4 to 7; only sub 1 writes the whole
      // staged option to flash.
      std::copy(args.begin(), args.end(), stagedOption_.begin() + 4 * sub);
      if (sub == 1) {
        // The permission bit is read from the stored option, not from the staged one.
        if ((flash_[kIspCodeOptionOffset + 6] & 0x02) == 0) return reply(request, kRejectedStatus);
        if (!config_.ignoreCodeOptionWrite) {
          std::copy(stagedOption_.begin(), stagedOption_.end(),
                    flash_.begin() + kIspCodeOptionOffset);
        }
      }
      return reply(request, kAcceptedStatus);
    }
    case isp::cmd::kGetCodeOption: {
      if (sub > 1) return reply(request, kRejectedStatus);
      return reply(request, std::span(flash_).subspan(kIspCodeOptionOffset + 4 * sub, 4));
    }
    default:
      return reply(request, kRejectedStatus);
  }
}

std::vector<std::uint8_t> IspLoader::flash() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

CodeOption IspLoader::codeOption() const {
  std::lock_guard lock(mutex_);
  CodeOption option{};
  std::copy_n(flash_.begin() + kIspCodeOptionOffset, option.size(), option.begin());
  return option;
}

bool IspLoader::inLoader() const {
  std::lock_guard lock(mutex_);
  return inLoader_;
}

bool IspLoader::returnedToUserMode() const {
  std::lock_guard lock(mutex_);
  return returned_;
}

std::vector<IspLoader::Transfer> IspLoader::transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

int IspLoader::commandCount(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  return commandCounts_[code];
}

}  // namespace vexmo::emu
