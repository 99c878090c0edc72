// Rewrites the flash of a mouse's SN8F22xx controller through the
// controller's ISP loader, over 9-byte feature reports.
//
// The caller configures the chip name, the mouse's USB ids, the ISP password
// and the firmware image, starts the run, and then polls Progress(), Status()
// and Finished() from its own thread. The run itself happens on a thread owned
// by this object: it enters the loader, checks the loader against the image,
// proves the password, erases, programs the code in 8-byte blocks, rewrites
// the code option when the chip allows it, compares checksums and returns the
// chip to user mode.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/pacer.h"
#include "isp/chip_table.h"
#include "isp/isp_protocol.h"
#include "isp/isp_status.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::isp {

inline constexpr std::size_t kPasswordLength = 8;
inline constexpr std::size_t kMaxDevices = 8;

// Whether `image` is one for the chip named `chipNameWithSpace` (the name with
// its trailing blank, as the image header spells it): kOk, kNoImage,
// kUnknownChip or kImageNotForChip. What LoadFirmware checks.
IspStatus checkImage(std::string_view chipNameWithSpace, std::span<const std::uint8_t> image);

class IspProgrammer {
 public:
  // Talks to the mouse through `backend` and makes every wait through `pacer`.
  IspProgrammer(hid::Backend& backend, Pacer& pacer);
  // Waits for a running programming thread to end.
  ~IspProgrammer();
  IspProgrammer(const IspProgrammer&) = delete;
  IspProgrammer& operator=(const IspProgrammer&) = delete;

  // Configuration. Each returns true when accepted; a refusal sets Status().
  bool SetChipName(std::string_view name);
  bool SetVendorId(std::uint16_t id);
  bool SetProductId(std::uint16_t id);
  bool SetPassword(std::string_view text);
  bool LoadFirmware(std::span<const std::uint8_t> image);

  // Checks the configuration, finds the mouse and starts the programming
  // thread. Returns 0 when the thread was started, else the status code. A
  // thread left from an earlier run is waited for first.
  int StartProgramming();

  int Progress() const { return progress_.load(std::memory_order_acquire); }
  IspStatus Status() const { return status_.load(std::memory_order_acquire); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // Records the interfaces with the given ids whose feature report is 9
  // bytes long, at most kMaxDevices of them. False when none qualifies.
  bool SNX_Find_HID(std::uint16_t vendorId, std::uint16_t productId);
  const std::vector<hid::InterfaceInfo>& devices() const { return devices_; }

  // The packed password: two digits a byte, the first in the high nibble.
  const std::array<std::uint8_t, 4>& packedPassword() const { return packedPassword_; }

 private:
  // Everything one run needs, copied when it starts, so configuration calls
  // made meanwhile do not touch the running thread's data.
  struct Job {
    std::string path;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::array<std::uint8_t, 4> password;
    std::vector<std::uint8_t> code;
    ChipParameters chip;
    FamilyWaits waits;
  };

  enum class Outcome { kNotSent, kNoReply, kEchoMismatch, kRejected, kOk };
  enum class ReplyKind { kStatus, kData, kChecksum };
  struct Reply {
    Outcome outcome = Outcome::kNotSent;
    Body bytes{};
  };

  void refuse(IspStatus status) { status_.store(status, std::memory_order_release); }
  bool passwordValid() const;
  bool setId(std::uint16_t& slot, std::uint16_t id, IspStatus refusal);

  void run(const Job& job, bool programOne);
  void programDevice(const Job& job);
  bool send(const Job& job, const Body& body);
  bool receive(const Job& job, Body& body);
  Reply command(const Job& job, std::uint8_t code, std::uint8_t sub,
                const std::array<std::uint8_t, 4>& args, int waitMs, ReplyKind kind);
  bool readCodeOption(const Job& job, std::array<std::uint8_t, 8>& option);
  bool writeCodeOption(const Job& job, std::span<const std::uint8_t, 8> option);

  hid::Backend& backend_;
  Pacer& pacer_;

  std::string chipName_;
  int family_ = -1;  // -1: the chip name is not in the table
  std::uint16_t vendorId_ = 0;
  std::uint16_t productId_ = 0;
  std::string password_ = std::string(kPasswordLength, ' ');
  std::array<std::uint8_t, 4> packedPassword_{};
  bool imageReady_ = false;
  std::vector<std::uint8_t> code_;
  std::vector<hid::InterfaceInfo> devices_;

  std::atomic<IspStatus> status_{IspStatus::kOk};
  std::atomic<int> progress_{0};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace vexmo::isp
