/*
 * Programs the flash of an SN8F22xx controller. Setters run on the caller's thread and validate
 * chip, ids, password and image into member state. SetChipName clears the loaded image, so the
 * image must be loaded after the name. StartProgramming checks this state, finds the interface,
 * copies everything into a Job and starts run on a worker thread. The worker shares only the
 * backend, the pacer and the three atomics with the poller. Each exchange with the loader goes
 * through command: send a frame, wait, read the reply, check the echo.
 */
#include "isp/isp_programmer.h"

#include <algorithm>
#include <utility>

#include "isp/firmware_image.h"

namespace vexmo::isp {

namespace {

// Waits in milliseconds, all made through the pacer. The erase takes kEraseSteps × eraseStepMs,
// for example 100 × 34 = 3400 ms for family 2.
constexpr int kStartWaitMs = 204;
constexpr int kEntryWaitMs = 14;
constexpr int kCommandWaitMs = 5;
constexpr int kSetCodeOptionWaitMs = 50;
constexpr int kCheckSumWaitMs = 80;
constexpr int kFinishWaitMs = 504;
constexpr int kEraseSteps = 100;

constexpr std::uint8_t lowByte(unsigned value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}
constexpr std::uint8_t highByte(unsigned value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Lays out a request as: code, AA, 55, sub-index, then the four argument bytes.
Body frame(std::uint8_t code, std::uint8_t sub, const std::array<std::uint8_t, 4>& args) {
  return {code, kFrameMark1, kFrameMark2, sub, args[0], args[1], args[2], args[3]};
}

// Returns true for an empty span.
bool allAccepted(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == kAccepted; });
}

}  // namespace

IspProgrammer::IspProgrammer(hid::Backend& backend, Pacer& pacer)
    : backend_(backend), pacer_(pacer) {}

// The worker thread captures this, so it must be joined before the members go away.
IspProgrammer::~IspProgrammer() {
  if (thread_.joinable()) thread_.join();
}

bool IspProgrammer::SetChipName(std::string_view name) {
  chipName_.assign(name);
  // "SN8F2288" becomes "SN8F2288 ". An empty name becomes " ", which is not in the table and is
  // refused.
  if (chipName_.empty() || chipName_.back() != ' ') chipName_.push_back(' ');
  imageReady_ = false;
  family_ = chipFamily(chipName_).value_or(-1);
  if (family_ < 0) {
    refuse(IspStatus::kUnknownChip);
    return false;
  }
  return true;
}

bool IspProgrammer::setId(std::uint16_t& slot, std::uint16_t id, IspStatus refusal) {
  // devices_ is cleared even when the id is refused. A zero id leaves the slot at its old value.
  devices_.clear();
  if (id == 0) {
    refuse(refusal);
    return false;
  }
  slot = id;
  return true;
}

bool IspProgrammer::SetVendorId(std::uint16_t id) {
  return setId(vendorId_, id, IspStatus::kNoVendorId);
}

bool IspProgrammer::SetProductId(std::uint16_t id) {
  return setId(productId_, id, IspStatus::kNoProductId);
}

bool IspProgrammer::SetPassword(std::string_view text) {
  // Only the first eight characters count. "12345678" packs to 12 34 56 78. On refusal the
  // password is reset to spaces, which passwordValid rejects.
  const std::string_view digits = text.substr(0, kPasswordLength);
  if (digits.size() < kPasswordLength ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    password_.assign(kPasswordLength, ' ');
    packedPassword_ = {};
    refuse(IspStatus::kBadPassword);
    return false;
  }
  password_.assign(digits);
  for (std::size_t i = 0; i < packedPassword_.size(); ++i) {
    const int high = password_[2 * i] - '0';
    const int low = password_[2 * i + 1] - '0';
    packedPassword_[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

bool IspProgrammer::passwordValid() const {
  return std::all_of(password_.begin(), password_.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

IspStatus checkImage(std::string_view chipNameWithSpace, std::span<const std::uint8_t> image) {
  // The header must be followed by at least one byte. The name is searched anywhere in the 256
  // header bytes, and its trailing space keeps "SN8F2288 " from matching "SN8F2288B ". Only family
  // 2 has parameters, so only its images can pass, and then only at exactly 0x6100 bytes.
  if (image.size() <= kImageHeaderSize) return IspStatus::kNoImage;
  const std::optional<int> family = chipFamily(chipNameWithSpace);
  if (!family) return IspStatus::kUnknownChip;
  const ChipParameters* chip = chipParameters(*family);
  const auto header = image.first(kImageHeaderSize);
  const bool named = std::search(header.begin(), header.end(), chipNameWithSpace.begin(),
                                 chipNameWithSpace.end()) != header.end();
  if (!named || chip == nullptr || image.size() != chip->imageSize) {
    return IspStatus::kImageNotForChip;
  }
  return IspStatus::kOk;
}

bool IspProgrammer::LoadFirmware(std::span<const std::uint8_t> image) {
  imageReady_ = false;
  if (const IspStatus status = checkImage(chipName_, image); status != IspStatus::kOk) {
    refuse(status);
    return false;
  }
  // Keeps the 0x6000 bytes after the header; every word address used later indexes into this
  // buffer.
  code_.assign(image.begin() + kImageHeaderSize, image.end());
  imageReady_ = true;
  return true;
}

bool IspProgrammer::SNX_Find_HID(std::uint16_t vendorId, std::uint16_t productId) {
  devices_.clear();
  for (const hid::InterfaceInfo& info : backend_.enumerate()) {
    if (info.vendorId != vendorId || info.productId != productId) continue;
    // Each matching interface is opened only to read its capabilities. Interfaces that cannot be
    // opened, or whose report length is not 9, are skipped.
    hid::OpenInterface device(backend_, info.path);
    if (!device) continue;
    const auto caps = backend_.capabilities(device.handle());
    if (!caps || caps->featureReportLength != kReportSize) continue;
    devices_.push_back(*caps);
    if (devices_.size() == kMaxDevices) break;
  }
  return !devices_.empty();
}

int IspProgrammer::StartProgramming() {
  if (thread_.joinable()) thread_.join();
  // A refused start leaves no thread and Finished() false; the status is both stored and returned.
  status_.store(IspStatus::kOk, std::memory_order_release);
  progress_.store(0, std::memory_order_release);
  finished_.store(false, std::memory_order_release);

  auto fail = [this](IspStatus status) {
    refuse(status);
    return static_cast<int>(status);
  };
  if (!passwordValid()) return fail(IspStatus::kBadPassword);
  pacer_.pauseMs(kStartWaitMs);
  if (!SNX_Find_HID(vendorId_, productId_)) return fail(IspStatus::kNoDevice);
  if (family_ < 0) return fail(IspStatus::kUnknownChip);
  if (!imageReady_) return fail(IspStatus::kNoImage);

  // Dereferencing the chip parameters holds because imageReady_ is only set after checkImage
  // passed for the current name, and that requires non-null parameters.
  Job job{devices_.front().path,    vendorId_,           productId_, packedPassword_, code_,
          *chipParameters(family_), familyWaits(family_)};
  const bool programOne = devices_.size() == 1;
  thread_ = std::thread([this, job = std::move(job), programOne] { run(job, programOne); });
  return 0;
}

void IspProgrammer::run(const Job& job, bool programOne) {
  // With several qualifying interfaces there is no telling which one is the
  // mouse, so none is programmed.
  if (programOne) {
    programDevice(job);
    pacer_.pauseMs(kFinishWaitMs);
  }
  // Stored after every status store, so a poller that sees Finished() also sees the final
  // Status().
  finished_.store(true, std::memory_order_release);
}

void IspProgrammer::programDevice(const Job& job) {
  const ChipParameters& chip = job.chip;
  std::span<const std::uint8_t> code(job.code);

  // Switch the mouse into its loader, unless it already runs ours.
  if (job.vendorId == kLoaderVendorId && job.productId == kOtherLoaderProductId) {
    return refuse(IspStatus::kOtherLoader);
  }
  // Interfaces already under kLoaderVendorId/kLoaderProductId skip the entry report; any other ids
  // get kEntryCode followed by a 14 ms wait.
  if (job.vendorId != kLoaderVendorId || job.productId != kLoaderProductId) {
    if (!send(job, kEntryCode)) return refuse(IspStatus::kEntryFailed);
    pacer_.pauseMs(kEntryWaitMs);
  }

  // The loader must be the family's, and the image must be built for it.
  const Reply version =
      command(job, cmd::kGetFirmwareVersion, 0, {}, kCommandWaitMs, ReplyKind::kData);
  if (version.outcome != Outcome::kOk) return refuse(IspStatus::kVersionFailed);
  // Version data sits in reply bytes 4..7. Its first two bytes must equal loaderId (00 03).
  const auto versionBytes = std::span(version.bytes).subspan<4, 4>();
  if (!std::equal(chip.loaderId.begin(), chip.loaderId.end(), versionBytes.begin())) {
    return refuse(IspStatus::kWrongLoaderId);
  }
  // Word 0x288C is at byte offset 0x5118. The image's four bytes there must repeat the version
  // data, and the last of them must be zero.
  const auto idWords = code.subspan(wordOffset(chip.idWordAddress), 4);
  if (!std::equal(idWords.begin(), idWords.end(), versionBytes.begin())) {
    return refuse(IspStatus::kImageIdMismatch);
  }
  if (versionBytes[3] != 0) return refuse(IspStatus::kBadVersionByte);

  if (command(job, cmd::kComparePassword, 0, job.password, kCommandWaitMs, ReplyKind::kStatus)
          .outcome != Outcome::kOk) {
    return refuse(IspStatus::kPasswordRejected);
  }
  std::array<std::uint8_t, 8> option{};
  readCodeOption(job, option);  // read once before erasing; the value is not needed
  if (command(job, cmd::kSetEncryption, 0, {}, kCommandWaitMs, ReplyKind::kStatus).outcome !=
      Outcome::kOk) {
    return refuse(IspStatus::kEncryptionFailed);
  }

  // Erase; the loader answers once the erase is over.
  progress_.store(0, std::memory_order_release);
  // For the SN8F2288 the arguments are 00 00 50 00.
  if (!send(job,
            frame(cmd::kEnableErase, 0,
                  {lowByte(chip.eraseStart), highByte(chip.eraseStart), chip.eraseCount, 0}))) {
    return refuse(IspStatus::kEraseNotSent);
  }
  // Progress runs from 0 to 49 during the erase.
  for (int step = 0; step < kEraseSteps; ++step) {
    progress_.store(step / 2, std::memory_order_release);
    pacer_.pauseMs(job.waits.eraseStepMs);
  }
  Body eraseResult{};
  const Body eraseEcho = frame(cmd::kEnableErase, 0, {});
  // The reply is read without a new request. It must echo the erase frame's code, marks and
  // sub-index, and all four status bytes must be 0xFA.
  if (!receive(job, eraseResult) ||
      !std::equal(eraseEcho.begin(), eraseEcho.begin() + 4, eraseResult.begin()) ||
      !allAccepted(std::span(eraseResult).subspan(4))) {
    return refuse(IspStatus::kEraseFailed);
  }
  const Reply blank = command(job, cmd::kGetCheckSum, 0, {}, kCheckSumWaitMs, ReplyKind::kChecksum);
  if (blank.outcome != Outcome::kOk ||
      (blank.bytes[6] | blank.bytes[7] << 8) != chip.blankChecksum) {
    return refuse(IspStatus::kNotBlank);
  }

  // Program the code from word programStart on, 8 bytes a block.
  progress_.store(0, std::memory_order_release);
  // Start word 8 and count 0x9FE are sent as 08 00 FE 09.
  if (command(job, cmd::kEnableProgram, 0,
              {lowByte(chip.programStart), highByte(chip.programStart), lowByte(chip.programCount),
               highByte(chip.programCount)},
              kCommandWaitMs, ReplyKind::kStatus)
          .outcome != Outcome::kOk) {
    return refuse(IspStatus::kProgramRejected);
  }
  const std::size_t first = wordOffset(chip.programStart);
  // The blocks start at byte 16 and cover 16 + 8 × 0x9FE = 0x5000 bytes, which is the
  // checksumLength. Progress goes from 50 to 99; for example, the last block, k = 0x9FD, gives
  // 255700 / 2558 / 2 + 50 = 99.
  for (int k = 0; k < chip.programCount; ++k) {
    Body block{};
    const auto data = code.subspan(first + kBodySize * static_cast<std::size_t>(k), kBodySize);
    std::copy(data.begin(), data.end(), block.begin());
    if (!send(job, block)) return refuse(IspStatus::kBlockFailed);
    pacer_.pauseMs(job.waits.blockMs);
    progress_.store(100 * k / chip.programCount / 2 + 50, std::memory_order_release);
  }
  progress_.store(100, std::memory_order_release);

  // Rewrite the code option when the chip allows it.
  if (!readCodeOption(job, option)) return refuse(IspStatus::kCodeOptionFailed);
  // Word 0x2FFC is at offset 0x5FF8, the last eight bytes of the 0x6000-byte code area.
  const auto imageOption = code.subspan(wordOffset(chip.codeOptionWordAddress)).first<8>();
  if (option[6] & chip.codeOptionMask) {
    std::array<std::uint8_t, 8> readBack{};
    if (!writeCodeOption(job, imageOption) || !readCodeOption(job, readBack)) {
      return refuse(IspStatus::kCodeOptionFailed);
    }
    if (!std::equal(readBack.begin(), readBack.end(), imageOption.begin())) {
      // A mismatch or a locked option is recorded, but the run goes on to the checksum. That
      // status remains unless a later step fails.
      refuse(IspStatus::kCodeOptionMismatch);
    }
  } else {
    refuse(IspStatus::kCodeOptionLocked);
  }

  const Reply sum = command(job, cmd::kGetCheckSum, 0, {}, kCheckSumWaitMs, ReplyKind::kChecksum);
  if (sum.outcome != Outcome::kOk) return refuse(IspStatus::kChecksumFailed);
  // Compares with the sum of the first 0x5000 code bytes, the same span the blocks wrote.
  if ((sum.bytes[6] | sum.bytes[7] << 8) != byteSum16(code.first(chip.checksumLength))) {
    return refuse(IspStatus::kChecksumMismatch);
  }
  if (!send(job, frame(cmd::kReturnUserMode, 0, {}))) refuse(IspStatus::kReturnFailed);
}

bool IspProgrammer::send(const Job& job, const Body& body) {
  // The interface is opened anew for each report. Byte 0 stays 0 as the report id, and the body
  // fills bytes 1..8.
  hid::OpenInterface device(backend_, job.path);
  if (!device) return false;
  std::array<std::uint8_t, kReportSize> report{};
  std::copy(body.begin(), body.end(), report.begin() + 1);
  return backend_.setFeature(device.handle(), report);
}

bool IspProgrammer::receive(const Job& job, Body& body) {
  hid::OpenInterface device(backend_, job.path);
  if (!device) return false;
  std::array<std::uint8_t, kReportSize> report{};
  if (!backend_.getFeature(device.handle(), report)) return false;
  std::copy(report.begin() + 1, report.end(), body.begin());
  return true;
}

// A failed send leaves kNotSent. kStatus needs all four trailing bytes to be 0xFA, kChecksum needs
// only bytes 4..5 to be 0xFA (6..7 carry the sum), and kData checks only the echo.
IspProgrammer::Reply IspProgrammer::command(const Job& job, std::uint8_t code, std::uint8_t sub,
                                            const std::array<std::uint8_t, 4>& args, int waitMs,
                                            ReplyKind kind) {
  const Body request = frame(code, sub, args);
  Reply reply;
  if (!send(job, request)) return reply;
  if (waitMs > 0) pacer_.pauseMs(waitMs);
  if (!receive(job, reply.bytes)) {
    reply.outcome = Outcome::kNoReply;
    return reply;
  }
  if (!std::equal(request.begin(), request.begin() + 4, reply.bytes.begin())) {
    reply.outcome = Outcome::kEchoMismatch;
    return reply;
  }
  const auto status = std::span(reply.bytes).subspan(4);
  bool accepted = true;
  if (kind == ReplyKind::kStatus) accepted = allAccepted(status);
  if (kind == ReplyKind::kChecksum) accepted = allAccepted(status.first(2));
  reply.outcome = accepted ? Outcome::kOk : Outcome::kRejected;
  return reply;
}

bool IspProgrammer::readCodeOption(const Job& job, std::array<std::uint8_t, 8>& option) {
  // Half 0 fills option bytes 0..3 and half 1 fills bytes 4..7, with no wait before each reply is
  // read.
  for (std::uint8_t half = 0; half < 2; ++half) {
    const Reply reply = command(job, cmd::kGetCodeOption, half, {}, 0, ReplyKind::kData);
    if (reply.outcome != Outcome::kOk) return false;
    std::copy(reply.bytes.begin() + 4, reply.bytes.end(), option.begin() + 4 * half);
  }
  return true;
}

bool IspProgrammer::writeCodeOption(const Job& job, std::span<const std::uint8_t, 8> option) {
  // The first half is read back at once; the second waits 50 ms before its reply is read.
  for (std::uint8_t half = 0; half < 2; ++half) {
    const auto part = option.subspan(4 * half, 4);
    const Reply reply =
        command(job, cmd::kSetCodeOption, half, {part[0], part[1], part[2], part[3]},
                half == 0 ? 0 : kSetCodeOptionWaitMs, ReplyKind::kStatus);
    if (reply.outcome != Outcome::kOk) return false;
  }
  return true;
}

}  // namespace vexmo::isp
