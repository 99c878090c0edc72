// A private X session for end-to-end tests: Xvfb on a free display with
// openbox, and the commands that look at its windows.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vexmo::test {

// How long any wait in these tests may last before it counts as a failure.
inline constexpr int kBoundMs = 30000;

// `base` for a program a test starts: HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME
// in fresh private folders under `root`, Qt's X11 platform, no VEXMO_HID, and
// the leak-check options the program needs (leaks inside system libraries are
// not the program's).
QProcessEnvironment privateUserEnvironment(const QProcessEnvironment& base,
                                           const std::filesystem::path& root);

class XSession {
 public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server and the window manager with `environment`; false (with
  // error()) when either does not come up in time.
  bool start(const QProcessEnvironment& environment);
  const std::string& error() const { return error_; }
  // Starts a system tray (trayer) on the session; false (with error()) when it
  // does not come up.
  bool startTray();

  // `environment` with DISPLAY pointing at this session.
  const QProcessEnvironment& environment() const { return environment_; }

  // Runs a command to its end on this display; its standard output.
  QString run(const QString& program, const QStringList& args) const;

  // Ids of the windows of class `windowClass` titled exactly `title`, all or
  // only the mapped ones.
  std::vector<std::string> windows(const QString& windowClass, const QString& title,
                                   bool onlyVisible) const;
  std::vector<std::string> windowsOfClass(const QString& windowClass) const;
  std::string activeWindow() const;
  std::string geometry(const std::string& window) const;

 private:
  QProcessEnvironment environment_;
  QProcess server_;
  QProcess windowManager_;
  QProcess tray_;
  std::string error_;
};

}  // namespace vexmo::test
