// bench_window [PROGRAM]: figures of the real program under a private X server (Xvfb,
// openbox, trayer), printed:
// - start to first painted frame: from starting `vexmo --hid emulator` until the
//   window's title strip shows on the screen (read back from the X server every
//   millisecond), median and range of several starts;
// - idle wake-ups: `vexmo /hide --hid emulator` hidden in the tray with a mouse
//   present and nothing happening; context switches of all its threads over 30 s
//   (VEXMO_IDLE_SECONDS overrides), from /proc.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/x_session.h"
#include "platform/temp_dir.h"

// Xlib's macros clash with Qt: it comes last.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

constexpr const char* kTitle = "Korvane Vexmo Mouse 1.2";

Window FindWindow(Display* display, Window parent, int depth) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::string(name) == kTitle) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.width == 1005 && attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      XFree(name);
    }
    if (found == 0 && depth > 0) found = FindWindow(display, children[i], depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// True once the title strip's pixels are on the screen (an unpainted window is black).
bool TitleShown(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 400, 10, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (pixel & 0xFFFFFF) != 0;
}

// Context switches so far of each thread of process `pid`, by thread id.
std::map<std::string, long> ContextSwitches(qint64 pid) {
  std::map<std::string, long> threads;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        total += std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    threads[task.path().filename().string()] = total;
  }
  return threads;
}

// The switches between two readings: the growth of the threads that lived through
// both, and all of those of threads started in between.
long SwitchesBetween(const std::map<std::string, long>& before,
                     const std::map<std::string, long>& after) {
  long switches = 0;
  for (const auto& [thread, count] : after) {
    const auto found = before.find(thread);
    switches += found == before.end() ? count : count - found->second;
  }
  return switches;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vexmo::test::XSession x;
  if (!x.start(QProcessEnvironment::systemEnvironment()) || !x.startTray()) {
    std::fprintf(stderr, "bench_window: %s\n", x.error().c_str());
    return 1;
  }
  Display* display = XOpenDisplay(x.environment().value("DISPLAY").toUtf8().constData());
  if (display == nullptr) return 1;
  // The program measured: the one built beside this tool, or the one named.
  const QString program =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VEXMO_BIN_DIR "/vexmo");

  constexpr int kStarts = 7;
  std::vector<qint64> starts;
  for (int i = 0; i < kStarts; ++i) {
    vexmo::hid::test::TempDir scratch;
    QProcess vexmo;
    vexmo.setProcessEnvironment(
        vexmo::test::privateUserEnvironment(x.environment(), scratch.path()));
    QElapsedTimer clock;
    clock.start();
    vexmo.start(program, {"--hid", "emulator"});
    Window window = 0;
    while (clock.elapsed() < 20000) {
      if (window == 0) window = FindWindow(display, DefaultRootWindow(display), 2);
      if (window != 0 && TitleShown(display, window)) break;
      QThread::usleep(500);
    }
    starts.push_back(clock.elapsed());
    vexmo.terminate();
    vexmo.waitForFinished(10000);
  }
  std::vector<qint64> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  std::printf("start to first painted frame: median %lld ms (min %lld, max %lld, %d starts)\n",
              static_cast<long long>(sorted[sorted.size() / 2]),
              static_cast<long long>(sorted.front()), static_cast<long long>(sorted.back()),
              kStarts);

  const char* given = std::getenv("VEXMO_IDLE_SECONDS");
  const int seconds = given != nullptr ? std::max(1, std::atoi(given)) : 30;
  vexmo::hid::test::TempDir scratch;
  QProcess hidden;
  hidden.setProcessEnvironment(
      vexmo::test::privateUserEnvironment(x.environment(), scratch.path()));
  hidden.start(program, {"/hide", "--hid", "emulator"});
  hidden.waitForStarted();
  QThread::sleep(3);  // set-up, the first re-detection and the list refresh are over
  const auto before = ContextSwitches(hidden.processId());
  QThread::sleep(static_cast<unsigned long>(seconds));
  const long switches = SwitchesBetween(before, ContextSwitches(hidden.processId()));
  std::printf("idle in the tray: %ld context switches of all threads in %d s (%.2f per second)\n",
              switches, seconds, static_cast<double>(switches) / seconds);
  hidden.terminate();
  hidden.waitForFinished(10000);
  XCloseDisplay(display);
  return 0;
}
