// The X11 side of tilt scrolling, over its own xcb connection: the probe
// names the window the user works in (the window manager's active window,
// _NET_ACTIVE_WINDOW, else the input focus) with its title (_NET_WM_NAME in
// UTF-8, else WM_NAME) and its WM_CLASS; the sender turns a step into the
// press and release of button 6 (left) or 7 (right) through XTest, which the
// server delivers where it delivers a real tilt wheel's buttons, or into
// Shift + button 4 (left) or 5 (right). X errors (a window that vanished
// during a probe) are answered per request and never end the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tilt/desktop_route.h"

struct xcb_connection_t;

namespace vexmo::platform {

class X11Desktop : public tilt::FocusProbe, public tilt::ScrollSender {
 public:
  // Connects to `display` (empty: $DISPLAY); null when no server answers.
  static std::unique_ptr<X11Desktop> connect(const std::string& display,
                                             std::string* error = nullptr);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Whether the server has the XTest extension (scroll() needs it).
  bool canSend() const { return xtest_; }

  std::optional<tilt::FocusedWindow> focusedWindow() override;
  bool scroll(const tilt::ScrollAction& action) override;

 private:
  explicit X11Desktop(xcb_connection_t* connection);
  std::uint32_t atom(const char* name) const;
  std::optional<std::string> property(std::uint32_t window, std::uint32_t name,
                                      std::uint32_t type) const;
  std::uint32_t activeWindow() const;
  std::uint32_t clientWindow(std::uint32_t window) const;
  std::uint8_t keycodeOf(std::uint32_t keysym) const;

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::uint32_t netActiveWindow_ = 0;
  std::uint32_t netWmName_ = 0;
  std::uint32_t utf8String_ = 0;
  bool xtest_ = false;
  std::uint8_t shiftKeycode_ = 0;
};

}  // namespace vexmo::platform
