/*
 * Joins a mouse interface and an IspLoader behind one path, choosing per report which of the two
 * answers. Also builds mice whose vendor interface has this pairing and adds them to a backend. A
 * stranded controller is served through addStandIn as a bare loader until it returns to user mode.
 */
#include "emulator/isp/mouse_with_loader.h"

#include <algorithm>

#include "isp/isp_protocol.h"

namespace vexmo::emu {

MouseWithLoader::MouseWithLoader(std::shared_ptr<EmulatedInterface> mouse,
                                 std::shared_ptr<IspLoader> loader)
    : mouse_(std::move(mouse)), loader_(std::move(loader)) {}

hid::InterfaceInfo MouseWithLoader::info() const {
  // Always the mouse's identity, even while the loader answers, so the listed ids never change.
  return mouse_->info();
}

bool MouseWithLoader::setFeature(std::span<const std::uint8_t> report) {
  // The report id byte is not checked here, so an entry-code body under any id reaches the loader,
  // which then rejects a nonzero id.
  const bool entry = report.size() == isp::kReportSize &&
                     std::equal(isp::kEntryCode.begin(), isp::kEntryCode.end(), report.begin() + 1);
  return entry || loader_->inLoader() ? loader_->setFeature(report) : mouse_->setFeature(report);
}

bool MouseWithLoader::getFeature(std::span<std::uint8_t> report) {
  return loader_->inLoader() ? loader_->getFeature(report) : mouse_->getFeature(report);
}

std::optional<std::vector<std::uint8_t>> MouseWithLoader::indexedString(int index) {
  return mouse_->indexedString(index);
}

std::vector<std::shared_ptr<EmulatedInterface>> fitIspLoader(
    const std::shared_ptr<EmulatedMouse>& mouse) {
  auto interfaces = mouse->interfaces();
  const hid::InterfaceInfo vendor = interfaces[kVendorInterface]->info();
  IspLoaderConfig config;
  config.path = vendor.path;
  config.vendorId = vendor.vendorId;
  config.productId = vendor.productId;
  config.featureReportLength = vendor.featureReportLength;
  interfaces[kVendorInterface] = std::make_shared<MouseWithLoader>(
      interfaces[kVendorInterface], std::make_shared<IspLoader>(config));
  return interfaces;
}

void addMouseWithLoader(EmulatorBackend& backend, const std::shared_ptr<EmulatedMouse>& mouse) {
  // Any mouse not marked stranded gets the loader fitted to its vendor interface and starts in
  // user mode.
  if (mouse->config().isp != IspController::kSn8f2288Stranded) {
    backend.addMouse(mouse, fitIspLoader(mouse));
    return;
  }
  IspLoaderConfig config;
  const std::string vendorPath = mouse->vendorPath();
  // Keeps what follows the last '#' of the vendor path; with no '#', rfind gives npos, npos + 1
  // wraps to 0, and the whole path is kept.
  config.path = "emu#vid_0c45&pid_7300#" + vendorPath.substr(vendorPath.rfind('#') + 1);
  config.vendorId = isp::kLoaderVendorId;
  config.productId = isp::kLoaderProductId;
  config.startInLoader = true;
  auto loader = std::make_shared<IspLoader>(config);
  // The stranded loader is a separate IspLoader from the one fitIspLoader builds, so the flash it
  // programs is not the flash of the mouse served after release.
  backend.addStandIn(
      loader, [loader] { return loader->returnedToUserMode(); }, mouse, fitIspLoader(mouse));
}

std::unique_ptr<EmulatorBackend> createEmulatorBackendWithLoaders(const std::string& configFile,
                                                                  std::string* error) {
  return createEmulatorBackend(configFile, error, addMouseWithLoader);
}

}  // namespace vexmo::emu
