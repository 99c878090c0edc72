/*
 * Drives an X server as two separate clients held in one Connections object. open creates an
 * unmanaged 200 x 200 window on the focus connection, checks every 20 ms until it is viewable or
 * boundMs has passed, gives it the keyboard focus, moves the pointer to its centre, and reports
 * whether the focus really landed there. key and button each send a press and a release on the
 * injector connection through XTest, and sync waits for the server to handle them. All three use
 * the connections that open creates, so open must come first.
 */
#include "platform/x_test_client.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace vexmo::test {

struct XTestClients::Connections {
  Display* focus = nullptr;
  Display* injector = nullptr;
  ~Connections() {
    if (injector != nullptr) XCloseDisplay(injector);
    if (focus != nullptr) XCloseDisplay(focus);
  }
};

XTestClients::XTestClients() = default;
XTestClients::~XTestClients() = default;

bool XTestClients::open(const std::string& display, int boundMs, int x, int y) {
  // Each open replaces the earlier connections, and their destructor closes both displays. When
  // only one display opens, it is closed the same way later.
  connections_ = std::make_unique<Connections>();
  connections_->focus = XOpenDisplay(display.c_str());
  connections_->injector = XOpenDisplay(display.c_str());
  if (connections_->focus == nullptr || connections_->injector == nullptr) return false;

  Display* focus = connections_->focus;
  // Unmanaged: the window manager's synchronous grab of a click on a managed
  // window would hold back the mouse's events behind later keys.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window =
      XCreateWindow(focus, DefaultRootWindow(focus), x, y, 200, 200, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect, &attributes);
  XSelectInput(focus, window, KeyPressMask | ButtonPressMask);
  XMapRaised(focus, window);
  XSync(focus, False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  XWindowAttributes state{};
  for (;;) {
    XGetWindowAttributes(focus, window, &state);
    if (state.map_state == IsViewable) break;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XSetInputFocus(focus, window, RevertToParent, CurrentTime);
  // (100, 100) is the centre of the 200 x 200 window, so the pointer rests on the window when the
  // injector clicks.
  XWarpPointer(focus, None, window, 0, 0, 0, 0, 100, 100);
  XSync(focus, False);
  Window focused = None;
  int revert = 0;
  XGetInputFocus(focus, &focused, &revert);
  return focused == window;
}

void XTestClients::key(int keycode) {
  XTestFakeKeyEvent(connections_->injector, static_cast<unsigned>(keycode), True, 0);
  XTestFakeKeyEvent(connections_->injector, static_cast<unsigned>(keycode), False, 0);
}

void XTestClients::button(int number) {
  XTestFakeButtonEvent(connections_->injector, static_cast<unsigned>(number), True, 0);
  XTestFakeButtonEvent(connections_->injector, static_cast<unsigned>(number), False, 0);
}

void XTestClients::sync() {
  XSync(connections_->injector, False);
}

}  // namespace vexmo::test
