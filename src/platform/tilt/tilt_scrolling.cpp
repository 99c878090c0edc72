/*
 * Builds the tilt service: tiltSetup turns the environment into a TiltSetup, and
 * startTiltScrolling takes the owner lock, opens the virtual pointer and the X connection, picks a
 * sender and hands all of it to a Service. Service passes each tilt to a TiltEngine whose callback
 * runs one desktop step with the X probe, the sender and the route table.
 */
#include "platform/tilt/tilt_scrolling.h"

#include <cstdlib>
#include <string_view>

#include "platform/tilt/owner_lock.h"
#include "platform/tilt/uinput_sender.h"
#include "platform/tilt/x11_desktop.h"
#include "tilt/desktop_route.h"
#include "tilt/tilt_engine.h"

namespace vexmo::platform {
namespace {

class Service : public TiltScrolling {
 public:
  // `uinput` or `x11` must be able to send; the virtual pointer goes first.
  Service(std::unique_ptr<TiltOwnerLock> lock, std::unique_ptr<X11Desktop> x11,
          std::unique_ptr<UinputSender> uinput, tilt::RouteTable routes, std::string route)
      : lock_(std::move(lock)),
        x11_(std::move(x11)),
        uinput_(std::move(uinput)),
        sender_(uinput_ ? static_cast<tilt::ScrollSender&>(*uinput_) : *x11_),
        routes_(std::move(routes)),
        route_(std::move(route)),
        engine_([this](int direction) {
          // x11_ may be null here when there is no X display; it is passed as the focus probe even
          // when uinput does the sending.
          tilt::runDesktopStep(x11_.get(), sender_, routes_, direction);
        }) {}

  void addTilt(int amount) override { engine_.add(amount); }
  const std::string& route() const override { return route_; }

 private:
  // Declared first so it is destroyed last: the ownership is kept until the engine and the senders
  // are gone.
  std::unique_ptr<TiltOwnerLock> lock_;
  std::unique_ptr<X11Desktop> x11_;
  std::unique_ptr<UinputSender> uinput_;
  // Bound to uinput_ when there is one, else to x11_; both are declared above it, so they exist
  // when the reference binds.
  tilt::ScrollSender& sender_;
  const tilt::RouteTable routes_;
  const std::string route_;
  tilt::TiltEngine engine_;  // last: its thread stops before the rest goes
};

bool isWaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (type != nullptr && std::string_view(type) == "wayland") ||
         (wayland != nullptr && wayland[0] != '\0');
}

}  // namespace

TiltSetup tiltSetup(const DataPaths& paths, const std::filesystem::path& runtimeFolder) {
  TiltSetup setup;
  setup.runtimeFolder = runtimeFolder;
  setup.routesFile = paths.tiltRoutesFile();
  setup.routesOverridesFile = paths.tiltRoutesOverridesFile();
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && !isWaylandSession()) setup.display = display;
  return setup;
}

// Taking the lock first means a second process gives up before it creates a virtual device or
// opens an X connection; on any later failure the lock's destructor releases it.
std::unique_ptr<TiltScrolling> startTiltScrolling(const TiltSetup& setup, std::string* why) {
  std::unique_ptr<TiltOwnerLock> lock = TiltOwnerLock::take(setup.runtimeFolder, why);
  if (!lock) return nullptr;
  std::string uinputError;
  std::unique_ptr<UinputSender> uinput =
      setup.uinputPath.empty()
          ? nullptr
          : UinputSender::create(setup.uinputPath, &uinputError,
                                 setup.uinputControl
                                     ? setup.uinputControl
                                     : UinputSender::Control(UinputSender::systemControl));
  std::string x11Error;
  std::unique_ptr<X11Desktop> x11 =
      setup.display.empty() ? nullptr : X11Desktop::connect(setup.display, &x11Error);
  std::string route;
  if (uinput) {
    // Example: a virtual pointer plus an X connection gives "uinput, X11 probe"; the sender is
    // then the virtual pointer, and the X connection only names the focused window.
    route = x11 ? "uinput, X11 probe" : "uinput";
  } else if (x11 && x11->canSend()) {
    route = "X11 XTest";
  } else {
    if (why) {
      *why = "no way to scroll: " + (uinputError.empty() ? "no virtual pointer" : uinputError) +
             "; " +
             (x11                ? "the X server has no XTest"
              : x11Error.empty() ? "no X11 session"
                                 : x11Error);
    }
    return nullptr;
  }
  return std::make_unique<Service>(
      std::move(lock), std::move(x11), std::move(uinput),
      tilt::RouteTable::load(setup.routesFile, setup.routesOverridesFile), std::move(route));
}

}  // namespace vexmo::platform
