// Keyboard, mouse and media-key input of the whole desktop, whichever window
// has the focus: what a macro recording listens to. Qt-free: the source hands
// out the file descriptor of its connection, the window watches it (for
// example with a socket notifier) and calls processPending() on its own
// thread, which delivers every queued event to a sink there.
#pragma once

#include <memory>
#include <string>

#include "macro/make_code.h"

namespace vexmo::platform {

class DesktopInput {
 public:
  virtual ~DesktopInput() = default;

  // False when the desktop lets no program read its whole input (a Wayland
  // session, no X display, an X server without XInput 2); reason() then says
  // why in a sentence.
  virtual bool available() const = 0;
  virtual const std::string& reason() const = 0;

  // The descriptor that becomes readable when events wait; -1 when not
  // available.
  virtual int fileDescriptor() const = 0;

  // Reads everything queued on the connection and hands each key, button,
  // wheel notch and media key to `sink`, in order.
  virtual void processPending(macro::InputSink& sink) = 0;
};

// What decides the source: the session's variables.
struct DesktopSession {
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string sessionType;     // XDG_SESSION_TYPE

  static DesktopSession fromEnvironment();
};

// A source that delivers nothing, with its reason.
std::unique_ptr<DesktopInput> unavailableDesktopInput(std::string reason);

// The source for a session: the X11 source on `display`, or an unavailable
// source with its reason in a Wayland session or without a display.
std::unique_ptr<DesktopInput> createDesktopInput(const DesktopSession& session);

}  // namespace vexmo::platform
