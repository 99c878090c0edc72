/*
 * Runs a private X session for end-to-end tests: Xvfb on a display it picks itself, openbox, and
 * on request trayer, each a QProcess child stopped in reverse order on destruction. start must
 * succeed before the other members are used, since they all run their tools with environment_,
 * which carries that display. Every query runs xprop or xdotool as a short child process and
 * parses its standard output into lines. privateUserEnvironment builds the environment a test
 * hands to start, so that all state lands under one scratch root.
 */
#include "e2e/x_session.h"

#include <QDeadlineTimer>
#include <QThread>

namespace vexmo::test {
namespace {

// Asks for a clean end first and kills only after 5 s without one, so a hung child cannot hold up
// teardown for good.
void stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

// Splits tool output into trimmed, non-empty lines: "12\n34\n" gives {"12", "34"}.
std::vector<std::string> lines(const QString& text) {
  std::vector<std::string> result;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    result.push_back(line.trimmed().toStdString());
  }
  return result;
}

}  // namespace

QProcessEnvironment privateUserEnvironment(const QProcessEnvironment& base,
                                           const std::filesystem::path& root) {
  QProcessEnvironment environment = base;
  // The XDG base directory rules expect the runtime directory to be owner-only (0700); all three
  // get the same mode.
  for (const char* dir : {"run", "home", "config"}) {
    std::filesystem::create_directories(root / dir);
    std::filesystem::permissions(root / dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  environment.insert("HOME", QString::fromStdString((root / "home").string()));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  // The started program never sees a VEXMO_HID value from the test's own environment.
  environment.remove("VEXMO_HID");
  const std::string suppressions =
      (std::filesystem::path(VEXMO_TEST_DATA).parent_path() / "e2e" / "lsan.supp").string();
  // Options already given are kept and the suppressions are appended after a colon:
  // "detect_leaks=1" becomes "detect_leaks=1:suppressions=…".
  const QString given = environment.value("LSAN_OPTIONS");
  environment.insert("LSAN_OPTIONS", (given.isEmpty() ? "" : given + ":") +
                                         QString::fromStdString("suppressions=" + suppressions));
  // Qt is not built with ThreadSanitizer: in the whole program its queued calls
  // look like races. The program's own threads are checked by the in-process
  // tests; here a report does not end the program.
  const QString thread = environment.value("TSAN_OPTIONS");
  environment.insert("TSAN_OPTIONS",
                     (thread.isEmpty() ? "" : thread + ":") + "report_bugs=0:exitcode=0");
  return environment;
}

XSession::~XSession() {
  stop(tray_);
  stop(windowManager_);
  stop(server_);
}

bool XSession::start(const QProcessEnvironment& environment) {
  // -displayfd 1: the server picks a free display and writes its number to
  // standard output once it accepts clients.
  server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  QString display;
  const QDeadlineTimer deadline(kBoundMs);
  while (display.isEmpty() && !deadline.hasExpired()) {
    // Gives up only when nothing arrived and the server has ended; a silent but running server
    // keeps the loop going until the deadline.
    if (!server_.waitForReadyRead(200) && server_.state() == QProcess::NotRunning) break;
    // The number comes as text, for example "3", and becomes ":3".
    const QString out = QString::fromUtf8(server_.readAllStandardOutput()).trimmed();
    if (!out.isEmpty()) display = ":" + out;
  }
  if (display.isEmpty()) {
    error_ = "Xvfb did not start: " + server_.readAllStandardError().toStdString();
    return false;
  }

  environment_ = environment;
  environment_.insert("DISPLAY", display);
  // Keeps children from reaching an outer Wayland compositor or using an outer authority file
  // instead of this server.
  environment_.remove("WAYLAND_DISPLAY");
  environment_.remove("XAUTHORITY");
  // The number can come before the server takes clients: wait until it does.
  while (!run("xprop", {"-root", "_XKB_RULES_NAMES"}).contains('=')) {
    if (deadline.hasExpired()) {
      error_ = "Xvfb on " + display.toStdString() + " takes no clients";
      return false;
    }
    QThread::msleep(50);
  }

  // The manager announces itself before it manages windows; a window mapped in
  // between is never managed. Its work area and theme are set once it does.
  windowManager_.setProcessEnvironment(environment_);
  windowManager_.setProcessChannelMode(QProcess::MergedChannels);
  while (!deadline.hasExpired()) {
    // It gives up when the server refuses it; it is then started again.
    if (windowManager_.state() == QProcess::NotRunning || windowManager_.waitForFinished(0)) {
      windowManager_.start("openbox", {"--sm-disable"});
      windowManager_.waitForStarted(kBoundMs);
    }
    const QString root = run("xprop", {"-root", "_NET_WORKAREA", "_OB_THEME"});
    if (root.contains("_NET_WORKAREA(CARDINAL) =") && root.contains("_OB_THEME(UTF8_STRING) =")) {
      return true;
    }
    QThread::msleep(50);
  }
  // Lets final output arrive so that it can go into the error message.
  windowManager_.waitForFinished(100);
  error_ = "openbox did not start: " + windowManager_.readAll().toStdString();
  return false;
}

QString XSession::run(const QString& program, const QStringList& args) const {
  QProcess process;
  process.setProcessEnvironment(environment_);
  process.start(program, args);
  // On timeout the child is killed and whatever it wrote is still returned, so callers see empty
  // or partial text.
  if (!process.waitForFinished(kBoundMs)) {
    process.kill();
    process.waitForFinished();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<std::string> XSession::windows(const QString& windowClass, const QString& title,
                                           bool onlyVisible) const {
  QStringList args{"search"};
  if (onlyVisible) args << "--onlyvisible";
  args << "--class"
       << "^" + windowClass + "$";
  std::vector<std::string> found;
  for (const std::string& id : lines(run("xdotool", args))) {
    const QString name = run("xdotool", {"getwindowname", QString::fromStdString(id)});
    // xdotool ends the name with a newline; only that one character is removed, so the title must
    // match exactly.
    if (name.chopped(name.endsWith('\n') ? 1 : 0) == title) found.push_back(id);
  }
  return found;
}

std::string XSession::activeWindow() const {
  const auto found = lines(run("xdotool", {"getactivewindow"}));
  return found.empty() ? std::string() : found.front();
}

std::string XSession::geometry(const std::string& window) const {
  for (const std::string& line :
       lines(run("xdotool", {"getwindowgeometry", QString::fromStdString(window)}))) {
    // "Geometry: 1005x710" yields "1005x710".
    if (line.starts_with("Geometry: ")) return line.substr(10);
  }
  return {};
}

bool XSession::startTray() {
  tray_.setProcessEnvironment(environment_);
  tray_.setProcessChannelMode(QProcess::MergedChannels);
  tray_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                         "120", "--height", "24", "--SetDockType", "true"});
  if (!tray_.waitForStarted(kBoundMs)) {
    error_ = "trayer did not start";
    return false;
  }
  // It owns the tray selection once its window is there.
  const QDeadlineTimer deadline(kBoundMs);
  // The loop ends with an error as soon as trayer exits, rather than waiting out the whole
  // deadline.
  while (windowsOfClass("trayer").empty()) {
    if (deadline.hasExpired() || tray_.state() == QProcess::NotRunning) {
      error_ = "trayer did not come up: " + tray_.readAll().toStdString();
      return false;
    }
    QThread::msleep(50);
  }
  QThread::msleep(200);
  return true;
}

std::vector<std::string> XSession::windowsOfClass(const QString& windowClass) const {
  // Unlike windows, this search is unanchored and filters by neither title nor visibility.
  return lines(run("xdotool", {"search", "--class", windowClass}));
}

}  // namespace vexmo::test
