// Where one tilt step goes on an X11 or Wayland desktop: one notch of
// horizontal wheel, delivered where a real tilt wheel would deliver it, so
// every toolkit that scrolls sideways with a tilt wheel scrolls. A route
// table by window class names the applications that scroll sideways only with
// Shift + wheel, and those that must get nothing.
//
// The route table is a profile file (tilt-routes.ini):
//
//   [routes]
//   ; window class = wheel | shift-wheel | none
//   Inkscape = shift-wheel
//
// A key is matched against the window's class name, then its instance name
// (the two strings of WM_CLASS), without regard to ASCII case. Lines with an
// unknown route are skipped. The user's copy overrides the shipped defaults
// key by key.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vexmo::tilt {

enum class DesktopRoute {
  Wheel,       // horizontal wheel (buttons 6 and 7)
  ShiftWheel,  // Shift held around a vertical wheel notch
  Nothing,
};

class RouteTable {
 public:
  // Reads the [routes] section of a profile file's bytes.
  static RouteTable parse(std::string_view bytes);
  // The shipped defaults, then the user's overrides; a missing or unreadable
  // file counts as empty.
  static RouteTable load(const std::filesystem::path& defaults,
                         const std::filesystem::path& overrides);

  // Every entry of `other` replaces this table's entry for the same class.
  void overrideWith(const RouteTable& other);

  // The route for a window with these WM_CLASS strings: the class's entry,
  // else the instance's, else Wheel.
  DesktopRoute routeFor(std::string_view instanceName, std::string_view className) const;

  // Lower-case class name to route.
  const std::map<std::string, DesktopRoute>& entries() const { return entries_; }

 private:
  std::map<std::string, DesktopRoute> entries_;
};

// The names of a route in the file ("wheel", "shift-wheel", "none"); nothing
// for any other text (compared without regard to ASCII case).
std::optional<DesktopRoute> parseDesktopRoute(std::string_view text);

// The window that has the focus, as the probe sees it.
struct FocusedWindow {
  std::string title;  // UTF-8
  std::string instanceName;
  std::string className;
};

// One scroll to send.
struct ScrollAction {
  int direction = 0;  // -1 left, +1 right
  bool withShift = false;
  friend bool operator==(const ScrollAction&, const ScrollAction&) = default;
};

// The scroll of one step, or nothing: no focus window, no direction, a title
// holding the quiet title (tilt/window_route.h), or a class routed to
// nothing.
std::optional<ScrollAction> routeDesktopStep(const std::optional<FocusedWindow>& focus,
                                             const RouteTable& routes, int direction);

// The probe and the sender of such a desktop.
class FocusProbe {
 public:
  virtual ~FocusProbe() = default;
  virtual std::optional<FocusedWindow> focusedWindow() = 0;
};

class ScrollSender {
 public:
  virtual ~ScrollSender() = default;
  // One notch: horizontal (left or right), or with Shift held a vertical one
  // (up for left, down for right, the way toolkits turn Shift + wheel into
  // sideways scrolling). False when it could not be sent.
  virtual bool scroll(const ScrollAction& action) = 0;
};

// One step: probe, decide, send. Without a probe (a desktop whose windows
// cannot be named, such as Wayland) every step with a direction is a
// horizontal wheel notch.
void runDesktopStep(FocusProbe* probe, ScrollSender& sender, const RouteTable& routes,
                    int direction);

}  // namespace vexmo::tilt
