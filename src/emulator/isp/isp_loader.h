// The SN8F2288 ISP loader as an emulated HID interface. It starts as the
// mouse running its normal firmware (only the entry report means anything
// then), switches into the loader on the entry code, and from then on answers
// the loader's commands against an emulated 24 KB program flash. Faults are
// injected by configuration so every failure of a programming run can be
// produced.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/emulated_interface.h"
#include "emulator/usb_ids.h"
#include "isp/isp_protocol.h"

namespace vexmo::emu {

// Flash layout of the emulated chip (byte offsets into the program memory).
inline constexpr std::size_t kIspFlashSize = 0x6000;
inline constexpr std::size_t kIspUserEnd = 0x5000;           // erased and programmed below this
inline constexpr std::size_t kIspResetWordsSize = 16;        // kept by the loader across erases
inline constexpr std::size_t kIspVersionOffset = 0x5118;     // the loader's version words
inline constexpr std::size_t kIspCodeOptionOffset = 0x5FF8;  // 8 bytes

using IspVersion = std::array<std::uint8_t, 4>;
using CodeOption = std::array<std::uint8_t, 8>;

// The version the emulated loader reports: loader id 0x00 0x03, a third byte
// no controller loader uses, and 0.
inline constexpr IspVersion kEmulatedLoaderVersion = {0x00, 0x03, 0xEE, 0x00};

// The reset words the loader keeps at the start of the flash: they jump into
// the loader, so an interrupted upgrade still starts the loader. Their sum
// makes the checksum of a freshly erased flash 0xA138.
inline constexpr std::array<std::uint8_t, kIspResetWordsSize> kIspResetWords = {
    0x48, 0xA8, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The loader's own resident area (from kIspUserEnd up to the code option):
// erased bytes with the version words at kIspVersionOffset.
std::vector<std::uint8_t> ispLoaderArea(const IspVersion& version);

struct IspLoaderConfig {
  std::string path = "emu:isp:0";
  std::uint16_t vendorId = kMouseVendorId;  // the mouse's ids until it enters the loader
  std::uint16_t productId = kMouseProductId;
  std::uint16_t featureReportLength = 9;
  bool startInLoader = false;  // already running the loader (no entry report needed)

  IspVersion version = kEmulatedLoaderVersion;
  // The packed password the loader accepts ("58204736", two digits a byte).
  std::array<std::uint8_t, 4> password = {0x58, 0x20, 0x47, 0x36};
  // The chip's code option before programming; byte 6 bit 0x02 allows rewriting it.
  CodeOption codeOption = {0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
  std::uint8_t oldFirmwareFill = 0x00;  // content of the user code before erasing

  // Faults.
  enum class Failure {
    kNotSent,       // the request's set-feature fails; the command does nothing
    kNoReply,       // the command runs but its reply read fails
    kEchoMismatch,  // the reply echoes a wrong command byte
    kRejected,      // the command is refused (status bytes not 0xFA)
  };
  struct CommandFault {
    std::uint8_t code = 0;
    int occurrence = 0;  // the n-th request with this code, from 1; 0 = every one
    Failure failure = Failure::kRejected;
  };
  std::vector<CommandFault> commandFaults = {};
  bool failEntry = false;                         // the entry report's set-feature fails
  bool eraseLeavesData = false;                   // one user byte survives the erase
  std::optional<int> failBlock = {};              // set-feature of data block K (from 0) fails
  bool ignoreCodeOptionWrite = false;             // Set Code Option accepted but not stored
  std::optional<std::size_t> corruptByteAt = {};  // this programmed byte gets bit 0 inverted
  std::optional<int> unplugAfterTransfers = {};   // every transfer after the first N fails
};

class IspLoader final : public EmulatedInterface {
 public:
  explicit IspLoader(IspLoaderConfig config = {});

  hid::InterfaceInfo info() const override;
  bool setFeature(std::span<const std::uint8_t> report) override;
  bool getFeature(std::span<std::uint8_t> report) override;
  std::optional<std::vector<std::uint8_t>> indexedString(int index) override;

  // One feature report as it crossed the wire (report id first).
  struct Transfer {
    bool set;  // true: host to device
    std::vector<std::uint8_t> report;
  };

  std::vector<std::uint8_t> flash() const;
  CodeOption codeOption() const;
  bool inLoader() const;
  bool returnedToUserMode() const;
  std::vector<Transfer> transfers() const;
  // Requests of the given command code received so far.
  int commandCount(std::uint8_t code) const;

 private:
  using Failure = IspLoaderConfig::Failure;
  std::optional<Failure> faultFor(std::uint8_t code) const;
  bool handleSet(const isp::Body& body);
  void runCommand(const isp::Body& request);
  void reply(const isp::Body& request, std::span<const std::uint8_t> tail);
  std::uint16_t checksum(std::size_t from) const;

  const IspLoaderConfig config_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> flash_;
  CodeOption stagedOption_{};
  bool inLoader_;
  bool unlocked_ = false;
  bool returned_ = false;
  std::size_t programNext_ = 0;  // byte offset of the next data block
  int blocksLeft_ = 0;
  int blocksReceived_ = 0;
  std::optional<isp::Body> pendingReply_;
  bool replyFails_ = false;
  std::vector<int> commandCounts_ = std::vector<int>(256, 0);
  int transferCount_ = 0;
  std::vector<Transfer> transfers_;
};

}  // namespace vexmo::emu
