/*
 * Drives one firmware upgrade through an IspProgrammer. runUpgrade configures the library, starts
 * programming, polls progress through the Pacer every millisecond and tells the observer, then
 * sorts the end into Refused, Failed or Finished. The outer loop reconfigures and restarts once
 * for a loader that does not identify and once for a rejected password. The inner loop polls until
 * 100 %, a run that finished short, or a stall. imageRefusal screens an image before any of this,
 * and findStrandedLoaders with loaderTarget aims a recovery run at controllers left in their
 * loader.
 */
#include "isp/upgrade_flow.h"

#include <algorithm>

#include "isp/firmware_image.h"

namespace vexmo::isp {

namespace {

// False only for the three statuses that make a run Failed even after its progress reached 100.
bool finishedCleanly(IspStatus status) {
  return status != IspStatus::kChecksumFailed && status != IspStatus::kChecksumMismatch &&
         status != IspStatus::kReturnFailed;
}

}  // namespace

UpgradeTarget loaderTarget() {
  return {kLoaderVendorId, kLoaderProductId};
}

std::vector<hid::InterfaceInfo> findStrandedLoaders(hid::Backend& backend) {
  std::vector<hid::InterfaceInfo> loaders;
  for (const hid::InterfaceInfo& info : backend.enumerate()) {
    if (info.vendorId == kLoaderVendorId && info.productId == kLoaderProductId &&
        info.featureReportLength == kReportSize) {
      loaders.push_back(info);
    }
  }
  return loaders;
}

std::string imageRefusal(std::span<const std::uint8_t> image) {
  const std::string chip = std::string(kUpgradeChip) + ' ';
  if (checkImage(chip, image) == IspStatus::kOk) return {};
  // An unknown family becomes -1, and a null result falls through to the generic refusal below.
  const ChipParameters* parameters = chipParameters(chipFamily(chip).value_or(-1));
  if (parameters != nullptr && image.size() > parameters->imageSize) {
    return "larger than the controller's code area (" +
           std::to_string(parameters->imageSize - kImageHeaderSize) + " bytes)";
  }
  return "not a firmware image for this controller";
}

UpgradeResult runUpgrade(IspProgrammer& isp, std::span<const std::uint8_t> image,
                         UpgradeTarget target, Pacer& pacer, UpgradeObserver& observer) {
  // Refused keeps whatever status the library set when it turned the configuration down.
  const auto refused = [&isp] { return UpgradeResult{UpgradeOutcome::Refused, isp.Status()}; };
  bool identityRetried = false;
  bool passwordRetried = false;
  bool started = false;
  bool reached100 = false;
  // Each pass configures the library from scratch. Only a first kWrongLoaderId or a first
  // kPasswordRejected sets attempt again, so at most three passes run.
  for (bool attempt = true; attempt;) {
    attempt = false;
    if (!isp.SetChipName(kUpgradeChip) || !isp.SetVendorId(target.vendorId) ||
        !isp.SetProductId(target.productId) || !isp.LoadFirmware(image) ||
        !isp.SetPassword(kUpgradePassword) || isp.StartProgramming() != 0) {
      // A retry that the library refuses has still erased nothing new.
      if (!started) return refused();
      return {UpgradeOutcome::Failed, isp.Status()};
    }
    // Fires once, even when a retry starts programming a second time.
    if (!started) observer.programmingStarted();
    started = true;
    int last = 0;
    int idle = 0;
    for (;;) {
      const int p = isp.Progress();
      observer.progressed(p);
      const IspStatus s = isp.Status();
      if (s == IspStatus::kWrongLoaderId) {
        if (!identityRetried) {
          identityRetried = attempt = true;
          break;
        }
        // A loader that again does not identify has not taken the firmware.
        idle = std::max(idle, 1);
        break;
      }
      if (s == IspStatus::kPasswordRejected) {
        if (!passwordRetried) {
          passwordRetried = attempt = true;
          break;
        }
        // Polling goes on, but while progress stays put each poll now counts on from 5555. The
        // limit of 11500 is then passed after 5946 unchanged polls instead of 11501.
        idle = std::max(idle, kIdleAfterSecondRejection);
      }
      if (p == 100) {
        reached100 = true;
        break;
      }
      // A run that ended short of the last block has failed, whatever its
      // status says (with several loaders present nothing is programmed).
      if (isp.Finished() && isp.Progress() != 100) break;
      // idle counts consecutive polls with unchanged progress, and any change resets it to 0.
      idle = p == last ? idle + 1 : 0;
      last = p;
      pacer.pauseMs(1);
      if (idle > kUpgradeIdleLimit) break;
    }
  }
  // A retry break loops with attempt still true, so every exit that lands here without 100 % is
  // Failed.
  if (!reached100) return {UpgradeOutcome::Failed, isp.Status()};
  while (!isp.Finished()) pacer.pauseMs(1);
  const IspStatus status = isp.Status();
  if (!finishedCleanly(status)) return {UpgradeOutcome::Failed, status};
  pacer.pauseMs(1000);
  return {UpgradeOutcome::Finished, status};
}

}  // namespace vexmo::isp
