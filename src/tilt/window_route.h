// Where one tilt step goes on a desktop of window messages: a line step
// (WM_HSCROLL) to a window found by a search for a horizontal scroll bar near
// the focus window, or, for a few applications recognised by their window
// classes, a wheel message with a modifier key or a horizontal wheel message.
//
// The decision is a pure function of what a probe saw on the desktop at the
// start of the step (WindowSnapshot) and of the sign of the amount; the
// backend of such a desktop fills the snapshot and posts the messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexmo::tilt {

// A window handle; 0 is no window.
using WindowId = std::uint64_t;

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// One window as the probe saw it.
struct WindowFacts {
  WindowId id = 0;
  std::string className;  // compared in its first kMaxNameLength characters
  WindowId parent = 0;    // 0 for a top-level window
  std::uint32_t style = 0;
};

// What the probe saw at the start of a step. `windows` holds every window
// named here and every ancestor of the focus window and of the windows below
// the root; a window missing from it has an empty class name, no parent and
// style 0 (it disappeared during the probe).
struct WindowSnapshot {
  WindowId foreground = 0;
  WindowId focus = 0;    // 0 when neither focus query found one
  WindowId pointer = 0;  // the window under the cursor
  std::string title;     // the foreground window's text
  ScreenPoint cursor;
  // Screen position of the client point (2, 2) of the pointer window.
  ScreenPoint pointerClientPoint;
  // The windows below the search root (the focus window's parent, or the
  // focus window when it has none), children and their descendants, in the
  // system's enumeration order.
  std::vector<WindowId> belowRoot;
  std::vector<WindowFacts> windows;
};

// One message to post.
struct WindowMessage {
  WindowId receiver = 0;
  std::uint32_t message = 0;
  std::uint32_t wParam = 0;
  std::uint64_t lParam = 0;
  friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};

inline constexpr std::uint32_t kWmHScroll = 0x0114;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmMouseHWheel = 0x020E;
inline constexpr std::uint32_t kSbLineLeft = 0;
inline constexpr std::uint32_t kSbLineRight = 1;
inline constexpr std::uint32_t kSbEndScroll = 8;
inline constexpr std::uint32_t kMkShift = 0x0004;
inline constexpr std::uint32_t kMkControl = 0x0008;
inline constexpr int kWheelNotch = 120;
// Class names and the title are read into buffers of 100 characters.
inline constexpr std::size_t kMaxNameLength = 99;
// A foreground window whose title holds this gets no step.
inline constexpr const char* kQuietTitle = "Varn Mouse Test";

// The messages of one step, in the order to post them. Only the sign of
// `amount` counts; 0 is a step without direction (only the end-scroll
// message of the line-step route).
std::vector<WindowMessage> routeWindowStep(const WindowSnapshot& snapshot, int amount);

// wParam of a wheel message: the distance in the high word, the key state in
// the low word.
constexpr std::uint32_t wheelParam(int distance, std::uint32_t keyState) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(distance)) << 16) |
         (keyState & 0xFFFF);
}

// lParam of a screen point: x in the low word, y in the high word.
constexpr std::uint64_t pointParam(ScreenPoint p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(p.y)) << 16) |
         static_cast<std::uint16_t>(p.x);
}

// The probe and the sender of such a desktop.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  virtual WindowSnapshot snapshot() = 0;
};

class MessagePoster {
 public:
  virtual ~MessagePoster() = default;
  // Posts without waiting for the receiver; failures are not reported.
  virtual void post(const WindowMessage& message) = 0;
};

// One step: probe, decide, post.
void runWindowStep(WindowProbe& probe, MessagePoster& poster, int amount);

}  // namespace vexmo::tilt
