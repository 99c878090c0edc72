// The in-process HID backend: serves a set of emulated interfaces (mice,
// and any other EmulatedInterface such as the controller's loader) through
// the program's HID interface. Interfaces can be plugged and unplugged at run
// time; each plug and unplug produces the arrival and removal notices of its
// paths. Thread-safe. Events reach the sink synchronously, on the thread that
// caused them (the caller of plug/unplug/injectInput, or the thread whose
// request made a mouse unplug itself).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/emulated_interface.h"
#include "emulator/emulated_mouse.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::emu {

class EmulatorBackend : public hid::Backend {
 public:
  EmulatorBackend() = default;
  ~EmulatorBackend() override;

  // hid::Backend
  std::vector<hid::InterfaceInfo> enumerate() override;
  hid::Handle open(const std::string& path, std::string* error = nullptr) override;
  void close(hid::Handle handle) override;
  std::optional<hid::InterfaceInfo> capabilities(hid::Handle handle) override;
  bool setFeature(hid::Handle handle, std::span<const std::uint8_t> report) override;
  bool getFeature(hid::Handle handle, std::span<std::uint8_t> report) override;
  std::optional<std::vector<std::uint8_t>> indexedString(hid::Handle handle, int index) override;
  void setEventSink(hid::EventSink sink) override;

  // Plugs interfaces in (arrival notices, in the given order). An interface
  // whose path is already present is not added again.
  void plug(const std::vector<std::shared_ptr<EmulatedInterface>>& interfaces);
  void plug(const std::shared_ptr<EmulatedInterface>& iface);
  // Unplugs the interfaces with these paths (removal notices). Handles open
  // on them fail from then on. Returns how many were present.
  int unplug(const std::vector<std::string>& paths);

  // A mouse: all its interfaces, with its notification reports and its own
  // unplug fault routed here. The backend keeps the mouse after an unplug,
  // so it can be plugged again with its memory intact.
  void addMouse(const std::shared_ptr<EmulatedMouse>& mouse);
  // The same, but the mouse is served through `interfaces` (the same paths,
  // in the mouse's order) instead of its own: a vendor interface with the
  // controller's loader behind it, for instance. Every later plugMouse plugs
  // these.
  void addMouse(const std::shared_ptr<EmulatedMouse>& mouse,
                std::vector<std::shared_ptr<EmulatedInterface>> interfaces);
  void plugMouse(const std::shared_ptr<EmulatedMouse>& mouse);
  void unplugMouse(const std::shared_ptr<EmulatedMouse>& mouse);
  // Every mouse added, plugged or not, in the order added.
  std::vector<std::shared_ptr<EmulatedMouse>> mice() const;
  bool isPresent(const std::string& path) const;

  // Serves `standIn` instead of `mouse` until `released()` holds: the first
  // enumeration after that unplugs the stand-in and adds the mouse, served
  // through `interfaces` (its own when empty). A controller stuck in its
  // loader after an interrupted upgrade stands in for its mouse so.
  void addStandIn(std::shared_ptr<EmulatedInterface> standIn, std::function<bool()> released,
                  std::shared_ptr<EmulatedMouse> mouse,
                  std::vector<std::shared_ptr<EmulatedInterface>> interfaces);

  // Delivers an input report (report id first) of a present interface.
  // Returns false when the path is not present.
  bool injectInput(const std::string& path, std::vector<std::uint8_t> report);

 private:
  std::shared_ptr<EmulatedInterface> live(hid::Handle handle) const;
  void emit(const hid::Event& event);

  mutable std::mutex lock_;
  std::vector<std::shared_ptr<EmulatedInterface>> present_;  // in plug order
  // Open handles; null once their interface was unplugged.
  std::map<hid::Handle, std::shared_ptr<EmulatedInterface>> handles_;
  hid::Handle nextHandle_ = 1;
  std::vector<std::shared_ptr<EmulatedMouse>> mice_;
  // The interfaces of mice that are not served through their own.
  std::map<const EmulatedMouse*, std::vector<std::shared_ptr<EmulatedInterface>>> served_;
  std::shared_ptr<const hid::EventSink> sink_;

  struct StandIn {
    std::shared_ptr<EmulatedInterface> standIn;
    std::function<bool()> released;
    std::shared_ptr<EmulatedMouse> mouse;
    std::vector<std::shared_ptr<EmulatedInterface>> interfaces;
  };
  void releaseStandIns();
  std::vector<StandIn> standIns_;  // guarded by lock_
};

// Adds a mouse whose controller has a programming loader (MouseConfig::isp)
// to the backend.
using LoaderFitting = std::function<void(EmulatorBackend&, const std::shared_ptr<EmulatedMouse>&)>;

// Builds a backend from the emulator's data file (docs/emulator.md); an
// empty name gives one default mouse. The mice come as from the factory: a
// usable macro area and a device id that is the same on every run. On error returns null and, when
// `error` is given, a message naming the file and line. A file that asks for
// a loader needs `fitLoader` (the emulator's ISP library has one:
// createEmulatorBackendWithLoaders).
std::unique_ptr<EmulatorBackend> createEmulatorBackend(const std::string& configFile,
                                                       std::string* error,
                                                       const LoaderFitting& fitLoader = {});

}  // namespace vexmo::emu
