// One firmware upgrade of a mouse from start to end, as the window's upgrade
// dialog and vexmoctl run it: configure the ISP library, start programming,
// follow its progress (retrying once for a loader that does not identify and
// once for a rejected password), wait for the run to end and tell how it went.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/pacer.h"
#include "isp/isp_programmer.h"
#include "isp/isp_status.h"

namespace vexmo::isp {

// What an upgrade hands the library.
inline constexpr std::string_view kUpgradeChip = "SN8F2288";
inline constexpr std::uint16_t kUpgradeProductId = 0x0098;
inline constexpr std::string_view kUpgradePassword = "58204736";
// Polls without a change of progress before the run counts as stuck, and the
// count a second password rejection starts from.
inline constexpr int kUpgradeIdleLimit = 11500;
inline constexpr int kIdleAfterSecondRejection = 5555;
inline constexpr std::string_view kUpgradeErrorText = "upgrade error !!";

enum class UpgradeOutcome {
  Refused,   // the library refused the configuration before anything was erased
  Failed,    // programming started and did not end with the new firmware in place
  Finished,  // the new firmware is in place and the chip is back in user mode
};

struct UpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::Refused;
  IspStatus status = IspStatus::kOk;  // the library's status when the flow ended
};

// Follows a run; called on the thread that runs the flow.
class UpgradeObserver {
 public:
  virtual ~UpgradeObserver() = default;
  // Programming has started (the first time StartProgramming accepted).
  virtual void programmingStarted() {}
  // Progress 0..100 as the library reports it, at every poll.
  virtual void progressed(int /*percent*/) {}
};

// The controller to program: a mouse by its USB ids (the library sends the
// entry report first), or a controller that already sits in its loader.
struct UpgradeTarget {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = kUpgradeProductId;
};
// A controller whose upgrade stopped half-way stays in its loader and is
// listed with the loader's ids instead of the mouse's.
UpgradeTarget loaderTarget();
// The interfaces of controllers that sit in their loader (the loader's ids,
// 9-byte feature reports): what a recovery can program.
std::vector<hid::InterfaceInfo> findStrandedLoaders(hid::Backend& backend);

// Why `image` cannot go into the upgradable controller, in one line; empty
// when it can. Checked before anything reaches the mouse.
std::string imageRefusal(std::span<const std::uint8_t> image);

// Runs the whole flow for `image` on `target`,
// polling every millisecond through `pacer`. After a run that reached 100 %
// it waits for the library's thread to end, then pauses 1000 ms. A run whose
// checksum could not be read, whose checksum differs or that could not
// return to user mode is Failed, whatever its progress said.
UpgradeResult runUpgrade(IspProgrammer& isp, std::span<const std::uint8_t> image,
                         UpgradeTarget target, Pacer& pacer, UpgradeObserver& observer);

}  // namespace vexmo::isp
