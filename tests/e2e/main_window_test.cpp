// The main window as a user meets it: the real program with an emulated mouse
// under a private X server with a window manager and a system tray, driven by
// xdotool; an X client of the test watches what is mapped and reads the shape.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "platform/temp_dir.h"

// Xlib's macros (Bool, Status, None) clash with Qt and GoogleTest: it comes last.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
// clang-format on

namespace vexmo::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

constexpr const char* kTitle = "Korvane Vexmo Mouse 1.2";

struct Point {
  int x = 0;
  int y = 0;
};

class MainWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QProcessEnvironment environment =
        privateUserEnvironment(QProcessEnvironment::systemEnvironment(), scratch_.path());
    environment.insert("VEXMO_HID", "emulator");
    ASSERT_TRUE(x_.start(environment)) << x_.error();
    ASSERT_TRUE(x_.startTray()) << x_.error();
    display_ = XOpenDisplay(x_.environment().value("DISPLAY").toUtf8().constData());
    ASSERT_NE(display_, nullptr);
  }

  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(kBoundMs);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  void Start(const QStringList& args = {}) {
    program_.setProcessEnvironment(x_.environment());
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(VEXMO_BIN_DIR "/vexmo", args);
    ASSERT_TRUE(program_.waitForStarted(kBoundMs));
  }

  // The program's main window (shown or not), once it exists.
  std::string MainWindow() {
    std::vector<std::string> found;
    EXPECT_TRUE(
        eventually([&] { return (found = x_.windows("vexmo", kTitle, false)).size() == 1; }));
    return found.empty() ? std::string() : found.front();
  }
  bool Visible(const std::string& window) const {
    for (const std::string& id : x_.windows("vexmo", kTitle, true)) {
      if (id == window) return true;
    }
    return false;
  }

  // Top-left corner on the screen, from xdotool.
  Point Position(const std::string& window) const {
    Point p;
    const QString text =
        x_.run("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(window)});
    for (const QString& line : text.split('\n')) {
      if (line.startsWith("X=")) p.x = line.mid(2).toInt();
      if (line.startsWith("Y=")) p.y = line.mid(2).toInt();
    }
    return p;
  }

  // The tray icon: the program's small window embedded in the tray.
  std::string TrayIcon() const {
    for (const std::string& id : x_.windowsOfClass("^vexmo$")) {
      const QString text =
          x_.run("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(id)});
      if (text.contains("WIDTH=") && !text.contains("WIDTH=1005") &&
          text.section("WIDTH=", 1).section('\n', 0, 0).toInt() <= 32 &&
          !x_.run("xwininfo", {"-id", QString::fromStdString(id)}).contains("IsUnMapped")) {
        return id;
      }
    }
    return {};
  }

  // Visible popup menus of the program (its override-redirect windows other
  // than the tray icon).
  int OpenMenus() const {
    int menus = 0;
    const std::string icon = TrayIcon();
    for (const std::string& id : x_.windowsOfClass("^vexmo$")) {
      if (id == icon) continue;
      const QString info = x_.run("xwininfo", {"-id", QString::fromStdString(id)});
      if (info.contains("IsViewable") && info.contains("Override Redirect State: yes")) ++menus;
    }
    return menus;
  }

  void Xdo(const QStringList& args) const { x_.run("xdotool", args); }

  hid::test::TempDir scratch_;
  XSession x_;
  QProcess program_;
  Display* display_ = nullptr;
};

TEST_F(MainWindowE2E, AHiddenStartIsNeverMappedAndTheTrayBringsItBack) {
  // Every first mapping of a top-level window shows on the root: as a map or as
  // the window manager taking it into a frame.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
  Start({"/hide"});
  std::string icon;
  ASSERT_TRUE(eventually([&] { return !(icon = TrayIcon()).empty(); })) << "no tray icon";
  QThread::msleep(1500);  // well past timer 0 and the first re-detection
  EXPECT_TRUE(x_.windows("vexmo", kTitle, true).empty());
  // A single click opens the menu about half a second later; Escape closes it.
  QElapsedTimer clicked;
  Xdo({"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click", "1"});
  clicked.start();
  ASSERT_TRUE(eventually([&] { return OpenMenus() == 1; }));
  EXPECT_GE(clicked.elapsed(), 400);
  Xdo({"key", "Escape"});
  ASSERT_TRUE(eventually([&] { return OpenMenus() == 0; }));

  // What was mapped until now, the menu included.
  std::vector<Window> mappedBefore;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) mappedBefore.push_back(event.xmap.window);
    if (event.type == ReparentNotify) mappedBefore.push_back(event.xreparent.window);
  }

  // A double click restores the window, with no menu.
  Xdo({"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click", "--repeat", "2",
       "--delay", "80", "1"});
  const std::string window = MainWindow();
  EXPECT_TRUE(eventually([&] { return Visible(window); }));
  QThread::msleep(800);
  EXPECT_EQ(OpenMenus(), 0);
  // Never mapped before, not even for a frame.
  EXPECT_EQ(std::count(mappedBefore.begin(), mappedBefore.end(), std::stoul(window)), 0);

  // A right click opens the menu at once. With the window shown "Restore" is
  // disabled, so the first item the keyboard reaches is "Exit", which ends the
  // program and takes the icon away.
  Xdo({"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click", "3"});
  ASSERT_TRUE(eventually([&] { return OpenMenus() == 1; }));
  Xdo({"key", "Down", "Return"});
  ASSERT_TRUE(program_.waitForFinished(kBoundMs));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(TrayIcon().empty());
}

TEST_F(MainWindowE2E, TheShapeIsRoundedAndTheTopStripMovesTheWindow) {
  Start();
  const std::string window = MainWindow();
  ASSERT_TRUE(eventually([&] { return Visible(window); }));

  int count = 0;
  int ordering = 0;
  XRectangle* rectangles =
      XShapeGetRectangles(display_, std::stoul(window), ShapeBounding, &count, &ordering);
  ASSERT_NE(rectangles, nullptr);
  const auto covered = [&](int x, int y) {
    for (int i = 0; i < count; ++i) {
      const XRectangle& r = rectangles[i];
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    }
    return false;
  };
  EXPECT_FALSE(covered(0, 0));
  EXPECT_FALSE(covered(1004, 709));
  EXPECT_TRUE(covered(500, 0));
  EXPECT_TRUE(covered(0, 355));
  EXPECT_TRUE(covered(3, 0));
  XFree(rectangles);

  // An empty spot of the top strip drags the window.
  const Point before = Position(window);
  // Pauses between the steps let a busy machine's window system keep up.
  Xdo({"mousemove", QString::number(before.x + 500), QString::number(before.y + 12), "mousedown",
       "1", "sleep", "0.3", "mousemove", QString::number(before.x + 540),
       QString::number(before.y + 40), "sleep", "0.3", "mousemove", QString::number(before.x + 600),
       QString::number(before.y + 72), "sleep", "0.5", "mouseup", "1"});
  Point after;
  EXPECT_TRUE(eventually([&] {
    after = Position(window);
    return after.x == before.x + 100 && after.y == before.y + 60;
  })) << before.x
      << "," << before.y << " -> " << after.x << "," << after.y;

  // The same on the close element of the strip does not (released off it, so
  // it does not hide the window either).
  const Point start = Position(window);
  Xdo({"mousemove", QString::number(start.x + 991), QString::number(start.y + 13), "mousedown", "1",
       "mousemove", QString::number(start.x + 891), QString::number(start.y + 113), "sleep", "0.3",
       "mouseup", "1"});
  QThread::msleep(300);
  const Point still = Position(window);
  EXPECT_EQ(still.x, start.x);
  EXPECT_EQ(still.y, start.y);
}

TEST_F(MainWindowE2E, EscapeAndTheWindowManagersCloseHideOnlyAndSigtermEndsCleanly) {
  Start();
  const std::string window = MainWindow();
  ASSERT_TRUE(eventually([&] { return Visible(window) && x_.activeWindow() == window; }));
  Xdo({"key", "--window", QString::fromStdString(window), "Escape"});
  QThread::msleep(300);
  EXPECT_TRUE(Visible(window));
  Xdo({"key", "alt+F4"});
  EXPECT_TRUE(eventually([&] { return !Visible(window); }));
  QThread::msleep(300);
  EXPECT_EQ(program_.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
  ASSERT_TRUE(program_.waitForFinished(kBoundMs));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(TrayIcon().empty());
}

TEST_F(MainWindowE2E, TiltsOfTheMouseScrollTheFocusedWindowWhileHidden) {
  const QString socket = QString::fromStdString((scratch_.path() / "mouse.sock").string());
  QProcess emu;
  emu.setProcessEnvironment(x_.environment());
  emu.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  emu.start(VEXMO_BIN_DIR "/vexmo-emu", {"--listen", socket});
  ASSERT_TRUE(emu.waitForStarted(kBoundMs));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket.toStdString()); }));
  Start({"/hide", "--hid", "remote:" + socket});
  ASSERT_TRUE(eventually([&] { return !TrayIcon().empty(); }));

  // A window of the test's own takes the focus and records the buttons it gets.
  const Window target = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 300,
                                            200, 0, 0, 0xFFFFFF);
  XStoreName(display_, target, "tilt target");
  XSelectInput(display_, target, ButtonPressMask | ButtonReleaseMask);
  XMapWindow(display_, target);
  XSync(display_, False);
  Xdo({"windowactivate", "--sync", QString::number(target)});

  // The buttons pressed in the test window since the last look.
  const auto presses = [&] {
    std::vector<int> buttons;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ButtonPress) buttons.push_back(static_cast<int>(event.xbutton.button));
    }
    return buttons;
  };
  // The program reaches the served mouse at its first re-detection: until then a
  // tilt finds nobody, so the first is repeated until one arrives.
  // Each command goes out at once: two queued ones would arrive together, and a
  // right and a left tilt together make a step of no direction.
  const auto tilt = [&](const char* command) {
    emu.write(command);
    emu.waitForBytesWritten(kBoundMs);
  };
  std::vector<int> got;
  ASSERT_TRUE(eventually([&] {
    tilt("tilt 0 1\n");
    QThread::msleep(200);
    got = presses();
    return !got.empty();
  }));
  EXPECT_EQ(got.front(), 7);  // right: a step to the right
  QThread::msleep(300);
  presses();
  tilt("tilt 0 -1\n");
  ASSERT_TRUE(eventually([&] { return !(got = presses()).empty(); }));
  EXPECT_EQ(got, std::vector<int>{6});

  emu.write("quit\n");
  emu.waitForFinished(kBoundMs);
}

}  // namespace
}  // namespace vexmo::test
