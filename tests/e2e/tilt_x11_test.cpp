// Tilt scrolling on a real X server: a test window with the focus records the
// events it gets while the emulated mouse tilts its wheel; the reports reach
// the tilt service the way the window hands them over (HID event sink,
// notification decoder, addTilt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/notification.h"
#include "emulator/emulator_backend.h"
#include "platform/temp_dir.h"
#include "platform/tilt/tilt_scrolling.h"
#include "platform/tilt/x11_desktop.h"

namespace vexmo::test {
namespace {

using Clock = std::chrono::steady_clock;
// How long any wait may last before it counts as a failure.
constexpr int kBoundMs = 30000;
// How long the window waits for events that must not come.
constexpr auto kQuiet = std::chrono::milliseconds(300);

// Xvfb with openbox, started with fork and exec: the tilt thread's locks are
// checked under ThreadSanitizer, which loses track of the starting thread's
// locks after a QProcess start (e2e/x_session.h), so this test does without.
class XServer {
 public:
  ~XServer() {
    for (pid_t pid : {windowManager_, server_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // The display name, or empty when the server or the window manager did
  // not come up in time.
  std::string start(bool withWindowManager = true) {
    int out[2];
    if (::pipe(out) != 0) return {};
    server_ = ::fork();
    if (server_ == 0) {
      ::close(out[0]);
      quiet();
      const std::string fd = std::to_string(out[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1280x1024x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd fd{out[0], POLLIN, 0};
      if (::poll(&fd, 1, 200) <= 0) continue;
      char buffer[16];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (number.find('\n') == std::string::npos) return {};
    const std::string display = ":" + number.substr(0, number.find('\n'));
    if (!withWindowManager) return display;

    windowManager_ = ::fork();
    if (windowManager_ == 0) {
      quiet();
      ::setenv("DISPLAY", display.c_str(), 1);
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The manager announces itself before it manages windows (a window mapped
    // in between is never managed); its work area and theme are set once it
    // does.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto present = [&](const char* name) {
      xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
      if (!atom) return false;
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_ANY, 0, 1), nullptr);
      const bool found = reply && reply->type != XCB_ATOM_NONE;
      std::free(reply);
      std::free(atom);
      return found;
    };
    bool managed = false;
    while (!managed && Clock::now() < deadline) {
      managed = present("_NET_WORKAREA") && present("_OB_THEME");
      if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(c);
    return managed ? display : std::string();
  }

 private:
  // In a child: its messages (displays tried and taken) stay out of the
  // test's output.
  static void quiet() {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
  }

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};

struct Received {
  std::uint8_t type = 0;  // XCB_BUTTON_PRESS, XCB_KEY_RELEASE, ...
  std::uint8_t detail = 0;
  std::uint16_t state = 0;
  Clock::time_point at;
};

// A plain X client window that records the pointer buttons and keys it gets.
class TestWindow {
 public:
  TestWindow(const std::string& display, const std::string& instance, const std::string& cls) {
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const std::string wmClass = instance + '\0' + cls + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    xcb_map_window(c_, window_);
    xcb_flush(c_);
  }
  ~TestWindow() {
    if (c_) xcb_disconnect(c_);
  }

  // The window manager's name (UTF-8; none when not given) and the old one
  // (ISO 8859-1).
  void setTitles(const std::optional<std::string>& netName, const std::string& legacyName) {
    if (netName) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"),
                          atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(netName->size()),
                          netName->data());
    } else {
      xcb_delete_property(c_, window_, atom("_NET_WM_NAME"));
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(legacyName.size()), legacyName.data());
    sync();
  }

  // Without a window manager: a new child of this window takes the input
  // focus.
  void focusChild() {
    const xcb_window_t child = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, child, window_, 10, 10, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c_, child);
    sync();  // viewable from here on: the focus may go to it
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
    sync();
  }

  // Waits until the window manager made the window active, then puts the
  // pointer over it (a wheel's buttons go to the window under the pointer).
  bool activate() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    while (Clock::now() < deadline) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
      bool isActive = false;
      if (reply && xcb_get_property_value_length(reply) >= 4) {
        isActive = *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == window_;
      }
      std::free(reply);
      if (isActive) {
        xcb_warp_pointer(c_, XCB_NONE, window_, 0, 0, 0, 0, 300, 200);
        sync();
        drain();
        return true;
      }
      // A window mapped while the manager was still settling may not get the
      // focus by itself: ask for it the way a pager does.
      xcb_client_message_event_t request{};
      request.response_type = XCB_CLIENT_MESSAGE;
      request.format = 32;
      request.window = window_;
      request.type = active;
      request.data.data32[0] = 2;  // source: a pager
      request.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(c_, 0, root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&request));
      xcb_flush(c_);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The next button or key event, waiting up to `bound`.
  std::optional<Received> next(Clock::duration bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const auto at = Clock::now();
        const std::uint8_t type = event->response_type & 0x7F;
        std::optional<Received> got;
        if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_KEY_PRESS ||
            type == XCB_KEY_RELEASE) {
          const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
          got = Received{type, e->detail, e->state, at};
        }
        std::free(event);
        if (got) return got;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

  // Every button and key event until none comes for kQuiet.
  std::vector<Received> collect() {
    std::vector<Received> out;
    while (auto e = next(kQuiet)) out.push_back(*e);
    return out;
  }

  bool ok() const { return c_ && !xcb_connection_has_error(c_); }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
};

class TiltOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = x_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb with openbox did not start";
    std::string error;
    backend_ = emu::createEmulatorBackend("", &error);
    ASSERT_TRUE(backend_) << error;
    mouse_ = backend_->mice().front();
    // What the window does on the HID backend's event thread.
    backend_->setEventSink([this](const hid::Event& event) {
      if (event.kind != hid::Event::Kind::Input) return;
      const auto notification = device::parseNotification(event.report);
      if (!notification) return;
      if (const auto* tilt = std::get_if<device::TiltStep>(&*notification)) {
        if (service_) service_->addTilt(tilt->step);
      }
    });
  }

  void TearDown() override {
    if (backend_) backend_->setEventSink({});
    service_.reset();
  }

  // Starts the service with these route defaults; XTest only (the test
  // server reads no virtual input device).
  void startService(const std::string& routes) {
    std::ofstream(dir_ / "tilt-routes.ini") << routes;
    platform::TiltSetup setup;
    setup.runtimeFolder = dir_.path();
    setup.routesFile = dir_ / "tilt-routes.ini";
    setup.routesOverridesFile = dir_ / "missing.ini";
    setup.uinputPath.clear();
    setup.display = display_;
    std::string why;
    service_ = platform::startTiltScrolling(setup, &why);
    ASSERT_TRUE(service_) << why;
    EXPECT_EQ(service_->route(), "X11 XTest");
  }

  // A window with these WM_CLASS strings and title, made active and put
  // under the pointer; null when that fails.
  std::unique_ptr<TestWindow> activeWindow(const std::string& instance, const std::string& cls,
                                           const std::string& title) {
    auto window = std::make_unique<TestWindow>(display_, instance, cls);
    if (!window->ok()) return nullptr;
    window->setTitles(title, title);
    return window->activate() ? std::move(window) : nullptr;
  }

  XServer x_;
  std::string display_;
  hid::test::TempDir dir_;
  std::unique_ptr<emu::EmulatorBackend> backend_;
  std::shared_ptr<emu::EmulatedMouse> mouse_;
  std::unique_ptr<platform::TiltScrolling> service_;
};

using Events = std::vector<std::pair<std::uint8_t, std::uint8_t>>;  // (type, detail)

Events typesAndDetails(const std::vector<Received>& events) {
  Events out;
  for (const Received& e : events) out.emplace_back(e.type, e.detail);
  return out;
}

TEST_F(TiltOnX11, TheProbeNamesTheActiveWindow) {
  TestWindow window(display_, "tiltprobe", "TiltProbe");
  ASSERT_TRUE(window.ok());
  window.setTitles("Zeichnung \xc3\xbc", "legacy");
  ASSERT_TRUE(window.activate());
  auto desktop = platform::X11Desktop::connect(display_);
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(desktop->canSend());
  const auto focused = desktop->focusedWindow();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->title, "Zeichnung \xc3\xbc");
  EXPECT_EQ(focused->instanceName, "tiltprobe");
  EXPECT_EQ(focused->className, "TiltProbe");
  // Without the UTF-8 name the old one counts.
  window.setTitles(std::nullopt, "Caf\xe9");
  EXPECT_EQ(desktop->focusedWindow()->title, "Caf\xc3\xa9");
  // Another window made active is the one named.
  TestWindow other(display_, "other", "Other");
  ASSERT_TRUE(other.activate());
  EXPECT_EQ(desktop->focusedWindow()->className, "Other");
}

TEST(TiltOnBareX11, WithoutAWindowManagerTheInputFocusNamesTheWindow) {
  XServer x;
  const std::string display = x.start(false);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  auto desktop = platform::X11Desktop::connect(display);
  ASSERT_TRUE(desktop);
  EXPECT_FALSE(desktop->focusedWindow());  // the focus follows the pointer: no window
  TestWindow window(display, "bare", "Bare");
  ASSERT_TRUE(window.ok());
  window.setTitles("Bare window", "Bare window");
  window.focusChild();  // the child has no WM_CLASS: its parent is named
  const auto focused = desktop->focusedWindow();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->instanceName, "bare");
  EXPECT_EQ(focused->className, "Bare");
  EXPECT_EQ(focused->title, "Bare window");
}

TEST_F(TiltOnX11, ATiltIsOneHorizontalWheelClickAtTheFocusedWindow) {
  startService("[routes]\n");
  const auto window = activeWindow("tiltprobe", "TiltProbe", "Document");
  ASSERT_TRUE(window);
  mouse_->userTilt(1);
  EXPECT_EQ(typesAndDetails(window->collect()),
            (Events{{XCB_BUTTON_PRESS, 7}, {XCB_BUTTON_RELEASE, 7}}));
  mouse_->userTilt(-1);
  EXPECT_EQ(typesAndDetails(window->collect()),
            (Events{{XCB_BUTTON_PRESS, 6}, {XCB_BUTTON_RELEASE, 6}}));
  mouse_->userTilt(0);  // wakes the thread; no direction, nothing to send
  EXPECT_TRUE(window->collect().empty());
}

TEST_F(TiltOnX11, AWindowWithTheQuietTitleGetsNothing) {
  startService("[routes]\n");
  TestWindow window(display_, "tiltprobe", "TiltProbe");
  ASSERT_TRUE(window.ok());
  // The UTF-8 name is the one read.
  window.setTitles("Varn Mouse Test 2.0", "Document");
  ASSERT_TRUE(window.activate());
  mouse_->userTilt(1);
  mouse_->userTilt(-1);
  EXPECT_TRUE(window.collect().empty());
}

TEST_F(TiltOnX11, ARouteEntryForTheClassGivesShiftAndWheel) {
  startService("[routes]\nTiltProbe = shift-wheel\nquietapp = none\n");
  const auto window = activeWindow("tiltprobe", "TiltProbe", "Drawing");
  ASSERT_TRUE(window);
  mouse_->userTilt(1);
  const std::vector<Received> right = window->collect();
  ASSERT_EQ(right.size(), 4u);
  EXPECT_EQ(right[0].type, XCB_KEY_PRESS);
  EXPECT_EQ(right[1].type, XCB_BUTTON_PRESS);
  EXPECT_EQ(right[1].detail, 5);
  EXPECT_TRUE(right[1].state & XCB_MOD_MASK_SHIFT);
  EXPECT_EQ(right[2].type, XCB_BUTTON_RELEASE);
  EXPECT_EQ(right[2].detail, 5);
  EXPECT_EQ(right[3].type, XCB_KEY_RELEASE);
  EXPECT_EQ(right[3].detail, right[0].detail);

  mouse_->userTilt(-1);
  const std::vector<Received> left = window->collect();
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[1].detail, 4);
  EXPECT_TRUE(left[1].state & XCB_MOD_MASK_SHIFT);

  const auto quiet = activeWindow("quietapp", "QuietApp", "Terminal");
  ASSERT_TRUE(quiet);
  mouse_->userTilt(1);
  EXPECT_TRUE(quiet->collect().empty());
}

TEST_F(TiltOnX11, LatencyFromTiltReportToScrollEvent) {
  startService("[routes]\n");
  const auto window = activeWindow("tiltprobe", "TiltProbe", "Document");
  ASSERT_TRUE(window);
  std::vector<double> micros;
  for (int i = 0; i < 100; ++i) {
    const auto sent = Clock::now();
    mouse_->userTilt(1);
    const auto press = window->next(std::chrono::milliseconds(kBoundMs));
    ASSERT_TRUE(press);
    ASSERT_EQ(press->type, XCB_BUTTON_PRESS);
    micros.push_back(std::chrono::duration<double, std::micro>(press->at - sent).count());
    const auto release = window->next(std::chrono::milliseconds(kBoundMs));
    ASSERT_TRUE(release);
  }
  std::sort(micros.begin(), micros.end());
  const double median = (micros[49] + micros[50]) / 2;
  std::printf(
      "tilt report to button press at the focused window: median %.0f us, "
      "min %.0f us, max %.0f us (100 tilts)\n",
      median, micros.front(), micros.back());
  RecordProperty("median_us", static_cast<int>(median));
}

}  // namespace
}  // namespace vexmo::test
