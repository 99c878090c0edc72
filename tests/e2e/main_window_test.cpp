// The main window as a user meets it: the real program with an emulated mouse
// under a private X server with a window manager and a system tray, driven by
// xdotool; an X client of the test watches what is mapped and reads the shape.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "emulator/isp/synthetic_firmware.h"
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
  std::vector<std::string> Menus() const {
    std::vector<std::string> menus;
    const std::string icon = TrayIcon();
    for (const std::string& id : x_.windowsOfClass("^vexmo$")) {
      if (id == icon) continue;
      const QString info = x_.run("xwininfo", {"-id", QString::fromStdString(id)});
      if (info.contains("IsViewable") && info.contains("Override Redirect State: yes")) {
        menus.push_back(id);
      }
    }
    return menus;
  }
  int OpenMenus() const { return static_cast<int>(Menus().size()); }
  // The open popup menu of the program, if any.
  std::string OpenMenu() const {
    const std::vector<std::string> menus = Menus();
    return menus.empty() ? std::string() : menus.front();
  }

  struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // Where a window is on the screen, from xdotool.
  Box Geometry(const std::string& window) const {
    const Point at = Position(window);
    Box box{at.x, at.y, 0, 0};
    const QString text =
        x_.run("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(window)});
    for (const QString& line : text.split('\n')) {
      if (line.startsWith("WIDTH=")) box.width = line.mid(6).toInt();
      if (line.startsWith("HEIGHT=")) box.height = line.mid(7).toInt();
    }
    return box;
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

// A firmware recovery as a user runs it: the panel's button, the file dialog,
// then MyUPGRADE for the whole programming run (about 15 s of the loader's
// waits). Meanwhile Enter and Escape leave the dialog up and the tray's "Exit"
// is disabled; afterwards "Exit" works again.
TEST_F(MainWindowE2E, WhileUpgradingTheDialogIgnoresItsKeysAndTheTrayCannotExit) {
  const std::filesystem::path image = scratch_.path() / "firmware.bin";
  {
    const std::vector<std::uint8_t> bytes = emu::buildSyntheticFirmware();
    std::ofstream out(image, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A mouse whose upgrade was cut off: only its loader is listed.
  Start({"--hid", "emulator:" VEXMO_TEST_DATA "/emulator/stranded.ini"});
  const std::string window = MainWindow();
  ASSERT_TRUE(eventually([&] { return Visible(window) && x_.activeWindow() == window; }));
  std::string icon;
  ASSERT_TRUE(eventually([&] { return !(icon = TrayIcon()).empty(); })) << "no tray icon";

  // The recovery button of page 99, clicked until the re-detection has shown it
  // and the file dialog opens.
  const Point origin = Position(window);
  std::vector<std::string> fileDialog;
  ASSERT_TRUE(eventually([&] {
    Xdo({"mousemove", QString::number(origin.x + 500), QString::number(origin.y + 528), "click",
         "1"});
    QThread::msleep(400);
    return (fileDialog = x_.windows("vexmo", "Open", true)).size() == 1;
  })) << "no file dialog";
  // Its file name box has the focus: the image's whole path, then Enter (again
  // while a completion list takes the first).
  Xdo({"windowactivate", "--sync", QString::fromStdString(fileDialog.front())});
  Xdo({"type", "--delay", "10", QString::fromStdString(image.string())});
  std::vector<std::string> dialog;
  ASSERT_TRUE(eventually([&] {
    if (!x_.windows("vexmo", "Open", true).empty()) Xdo({"key", "Return"});
    QThread::msleep(300);
    return (dialog = x_.windows("vexmo", "Upgrade Firmware", true)).size() == 1;
  })) << "no upgrade dialog";

  // Enter and Escape on the dialog, and the window manager's close: it stays.
  const QString id = QString::fromStdString(dialog.front());
  Xdo({"windowactivate", "--sync", id});
  Xdo({"key", "Return"});
  Xdo({"key", "Escape"});
  Xdo({"key", "alt+F4"});
  QThread::msleep(500);
  EXPECT_EQ(x_.windows("vexmo", "Upgrade Firmware", true), dialog);

  // The tray's menu opens, but its "Exit" (the second item) is disabled while
  // the upgrade runs: a click on it leaves the menu up and the program going.
  Xdo({"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click", "3"});
  std::string menu;
  ASSERT_TRUE(eventually([&] { return !(menu = OpenMenu()).empty(); })) << "no tray menu";
  const Box items = Geometry(menu);
  Xdo({"mousemove", QString::number(items.x + items.width / 2),
       QString::number(items.y + items.height * 3 / 4), "click", "1"});
  QThread::msleep(500);
  EXPECT_EQ(OpenMenu(), menu);
  EXPECT_EQ(program_.state(), QProcess::Running);
  EXPECT_FALSE(TrayIcon().empty());
  Xdo({"key", "Escape"});
  EXPECT_TRUE(eventually([&] { return OpenMenus() == 0; }));
  EXPECT_EQ(x_.windows("vexmo", "Upgrade Firmware", true), dialog);

  // The run goes on to its end: "Upgrade finish." in a box of the window's
  // title, then the dialog closes.
  ASSERT_TRUE(eventually([&] { return x_.windows("vexmo", kTitle, true).size() == 2; }, 60000))
      << "no closing message";
  EXPECT_EQ(x_.windows("vexmo", "Upgrade Firmware", true), dialog);
  ASSERT_TRUE(eventually([&] {
    if (x_.windows("vexmo", kTitle, true).size() == 2) Xdo({"key", "Return"});
    QThread::msleep(300);
    return x_.windows("vexmo", "Upgrade Firmware", true).empty();
  })) << "the dialog stayed";

  // "Exit" is back: a click on it ends the program.
  Xdo({"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click", "3"});
  ASSERT_TRUE(eventually([&] { return !(menu = OpenMenu()).empty(); }));
  const Box after = Geometry(menu);
  Xdo({"mousemove", QString::number(after.x + after.width / 2),
       QString::number(after.y + after.height * 3 / 4), "click", "1"});
  ASSERT_TRUE(program_.waitForFinished(kBoundMs));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
}  // namespace vexmo::test
