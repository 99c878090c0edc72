// Tilt steps as the wheel of a virtual pointer (uinput): a horizontal notch
// is REL_HWHEEL with its high-resolution twin REL_HWHEEL_HI_RES (120 per
// notch); Shift + wheel holds KEY_LEFTSHIFT around a vertical notch. The
// desktop delivers the events where it delivers a real mouse's wheel, on X11
// and on Wayland alike. Needs write access to /dev/uinput (docs/tilt.md).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tilt/desktop_route.h"

namespace vexmo::platform {

// The name the virtual device shows to the desktop.
inline constexpr const char* kUinputDeviceName = "Vexmo tilt wheel";

class UinputSender : public tilt::ScrollSender {
 public:
  // Makes one device request on the open file: ::ioctl(fd, request, arg).
  // uinput's bit-setting requests take the bit number itself as `arg`.
  using Control = std::function<int(int fd, unsigned long request, unsigned long arg)>;
  static int systemControl(int fd, unsigned long request, unsigned long arg);

  // Creates the virtual device through `path`; null when the file cannot be
  // opened for writing or does not take the device (with the reason in
  // `error`). Tests that serve the file themselves pass their own `control`.
  static std::unique_ptr<UinputSender> create(const std::string& path, std::string* error = nullptr,
                                              Control control = systemControl);
  ~UinputSender() override;  // removes the device
  UinputSender(const UinputSender&) = delete;
  UinputSender& operator=(const UinputSender&) = delete;

  bool scroll(const tilt::ScrollAction& action) override;

 private:
  UinputSender(int fd, Control control) : fd_(fd), control_(std::move(control)) {}
  int fd_;
  Control control_;
};

}  // namespace vexmo::platform
