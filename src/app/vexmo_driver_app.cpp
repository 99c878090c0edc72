#include "app/vexmo_driver_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/termination_signals.h"
#include "app/vexmo_driver_dlg.h"
#include "app/window_prompts.h"
#include "i18n/profile_file.h"
#include "platform/desktop/named_signal.h"
#include "platform/desktop/runtime_folder.h"
#include "platform/desktop/user_key.h"
#include "settings/snapshot.h"
#include "wiring/hid_source.h"

namespace vexmo::app {

using platform::NamedSignal;

CVexmoDriverApp::CVexmoDriverApp(int& argc, char** argv) : argc_(argc), argv_(argv) {}

int CVexmoDriverApp::InitInstance() {
  const std::vector<std::string> args(argv_, argv_ + argc_);
  const LaunchArguments launch = splitArguments(args, std::getenv("VEXMO_HID"));
  if (!launch.error.empty()) {
    std::fprintf(stderr, "vexmo: %s\n", launch.error.c_str());
    return 2;
  }
  hidSource_ = launch.hidSource;

  const StartOptions options = parseCommandLine(launch.commandLine);
  commandLine_ = options.commandLine;
  paths_ = platform::dataPaths(argc_ > 0 ? argv_[0] : nullptr);

  // Created on the first start in a user profile; failures change nothing else.
  platform::ensureUserKey();

  // Before the single-instance check: a start that only signals the running
  // instance still rewrites the language choice.
  if (options.langId && paths_.prepareUserFolder()) {
    i18n::writeProfileString(paths_.settingsFile(), "LANG", "id", *options.langId);
  }
  hideAtStart_ = options.hide;
  showTip_ = options.showTip;

  // Without a private runtime folder the signals are unavailable and this start
  // runs on its own; it says so, as it says which folder it took instead of
  // one another user holds.
  std::string folderError, folderNotice;
  const std::filesystem::path folder =
      platform::privateRuntimeFolder(&folderError, &folderNotice).value_or(std::filesystem::path());
  runtimeFolder_ = folder;
  if (!folderNotice.empty()) std::cerr << "vexmo: " << folderNotice << '\n';
  if (folder.empty()) {
    std::cerr << "vexmo: " << folderError
              << "; this start runs alone, without reaching another one\n";
  }

  NamedSignal closeEvent(kCloseEventName, folder);
  if (closeEvent.state() == NamedSignal::State::HeldElsewhere) {
    // When the running instance cannot be told to close, it is restored instead.
    if (options.close && closeEvent.pulse()) {
      return 0;
    }
  } else if (options.close) {
    return 0;  // nothing runs: nothing to close, nothing to show
  }

  NamedSignal restoreEvent(kRestoreEventName, folder);
  if (restoreEvent.state() == NamedSignal::State::HeldElsewhere) {
    restoreEvent.pulse();
    return 0;
  }
  return runMainWindow(closeEvent, restoreEvent);
}

namespace {

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

int CVexmoDriverApp::runMainWindow(NamedSignal& closeEvent, NamedSignal& restoreEvent) {
  // Only a start that opens the window needs a display: "/close", "/langid=" and
  // a hand-over to a running instance work without one.
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
    std::fputs(kNoDisplayText, stderr);
    return 1;
  }
  // The mouse side first: a source that cannot be set up ends the start with
  // its reason, before any window.
  std::string error;
  const std::string source = hidSource_.value_or(hid::defaultHidSource());
  std::unique_ptr<hid::Backend> backend = hid::createBackend(source, &error);
  if (!backend) {
    std::fprintf(stderr, "vexmo: %s\n", error.c_str());
    return 1;
  }

  QApplication application(argc_, argv_);
  QCoreApplication::setOrganizationName(QStringLiteral("Vexmo Driver VI"));
  // Hiding the window never ends the program; only the close paths do.
  QApplication::setQuitOnLastWindowClosed(false);
  const int languageId =
      i18n::chooseLanguageId(paths_.settingsFile(), i18n::userDefaultLanguageId());
  InstallQtTranslations(application, languageId);

  WindowOptions options;
  options.paths = paths_;
  options.hideAtStart = hideAtStart_;
  options.showTip = showTip_;
  options.runtimeFolder = runtimeFolder_;
  options.snapshotFolder =
      settings::SnapshotStore::userFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  options.endProgram = [this] {
    allowClose();
    QCoreApplication::quit();
  };
  CVexmoDriverDlg window(*backend, std::move(options));

  // The watchers: from here on a second start reaches this instance.
  QObject::connect(&closeEvent, &NamedSignal::pulsed, &window, [&window] { window.endProgram(); });
  QObject::connect(&restoreEvent, &NamedSignal::pulsed, &window, [&window] { window.restore(); });
  closeEvent.listen();
  restoreEvent.listen();
  // SIGTERM, SIGINT and the end of the desktop session take the same road.
  TerminationSignals signals;
  QObject::connect(&signals, &TerminationSignals::received, &window,
                   [&window] { window.endProgram(); });
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                   [&window] { window.endProgram(); });

  QApplication::exec();
  window.endProgram();
  return 0;
}

}  // namespace vexmo::app
