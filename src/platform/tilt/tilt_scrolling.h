// Tilt scrolling for the program's whole run: the wheel's tilt scrolls the
// application the user works in, whether the window is shown or hidden and
// whichever mouse is selected.
//
// The window starts it once at set-up and hands it every tilt the HID
// backend's event thread decodes:
//
//   auto runtime = platform::privateRuntimeFolder();
//   tilt_ = platform::startTiltScrolling(
//       platform::tiltSetup(platform::dataPaths(argv0), runtime.value_or({})));
//   ...
//   // on the HID event thread, for a device::TiltStep `t`:
//   if (tilt_) tilt_->addTilt(t.step);
//
// Destroying the object stops the thread and gives the ownership up.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/data_paths.h"

namespace vexmo::platform {

struct TiltSetup {
  // The user's private runtime folder: the owner lock lives there.
  std::filesystem::path runtimeFolder;
  // The route table: shipped defaults, then the user's overrides.
  std::filesystem::path routesFile;
  std::filesystem::path routesOverridesFile;
  // The virtual pointer's device; empty: no virtual pointer.
  std::string uinputPath = "/dev/uinput";
  // Its device requests (UinputSender::Control); empty: the system's ioctl.
  // Tests that serve the device file themselves set it.
  std::function<int(int fd, unsigned long request, unsigned long arg)> uinputControl;
  // The X display of an X11 session; empty: no X11 (a Wayland session).
  std::string display;
};

// The setup for this process: the data paths' route files, the runtime
// folder given, /dev/uinput, and $DISPLAY unless the session is Wayland
// (XDG_SESSION_TYPE "wayland" or WAYLAND_DISPLAY set: X11 would see only the
// windows of X clients there).
TiltSetup tiltSetup(const DataPaths& paths, const std::filesystem::path& runtimeFolder);

class TiltScrolling {
 public:
  virtual ~TiltScrolling() = default;
  // One tilt the mouse reported: negative left, positive right, 0 wakes the
  // thread. Safe from any thread; never waits.
  virtual void addTilt(int amount) = 0;
  // How the steps go out ("uinput", "uinput, X11 probe", "X11 XTest").
  virtual const std::string& route() const = 0;
};

// Takes the tilt ownership of the user session, picks the sender (the
// virtual pointer when its device is writable, else XTest on X11) and starts
// the tilt thread. Null when another process owns the tilt, or no sender is
// usable; `why` then says which.
std::unique_ptr<TiltScrolling> startTiltScrolling(const TiltSetup& setup,
                                                  std::string* why = nullptr);

}  // namespace vexmo::platform
