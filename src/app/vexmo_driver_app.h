// The application object: start-up, the command line and the single instance.
// One instance per user logon owns the main window; a later start hands over
// to it (shows its window, or with "/close" ends it) and quits.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/data_paths.h"

namespace vexmo::platform {
class NamedSignal;
}

namespace vexmo::app {

class CVexmoDriverApp {
 public:
  static constexpr std::string_view kCloseEventName = "Local\\Vexmo4EventClose";
  static constexpr std::string_view kRestoreEventName = "Local\\Vexmo4RestoreEvent";

  // argc and argv must outlive the object (the window's event loop uses them).
  CVexmoDriverApp(int& argc, char** argv);

  // The whole life of the process: start-up and, when this start owns the
  // program, the main window until it ends. Returns the exit status.
  int InitInstance();

  const std::string& commandLine() const { return commandLine_; }
  // Where shipped files are read and the user's files written.
  const platform::DataPaths& paths() const { return paths_; }
  bool hideAtStart() const { return hideAtStart_; }
  bool showTip() const { return showTip_; }
  // The HID source chosen by --hid or VEXMO_HID, if any.
  const std::optional<std::string>& hidSource() const { return hidSource_; }

  bool closeAllowed() const { return closeAllowed_.load(); }
  void allowClose() { closeAllowed_.store(true); }

 private:
  int runMainWindow(platform::NamedSignal& closeEvent, platform::NamedSignal& restoreEvent);

  int& argc_;
  char** argv_;
  std::string commandLine_;
  platform::DataPaths paths_;
  std::optional<std::string> hidSource_;
  bool hideAtStart_ = false;
  bool showTip_ = false;
  std::filesystem::path runtimeFolder_;
  std::atomic<bool> closeAllowed_{false};
};

}  // namespace vexmo::app
