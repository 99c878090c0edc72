#include "app/vexmo_driver_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/plain_main_window.h"
#include "i18n/profile_file.h"
#include "platform/desktop/named_signal.h"
#include "platform/desktop/runtime_folder.h"
#include "platform/desktop/user_key.h"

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

int CVexmoDriverApp::runMainWindow(NamedSignal& closeEvent, NamedSignal& restoreEvent) {
  QApplication application(argc_, argv_);
  QCoreApplication::setOrganizationName(QStringLiteral("Vexmo Driver VI"));
  // Hiding the window never ends the program; only the close paths do.
  QApplication::setQuitOnLastWindowClosed(false);

  const auto end = [this] {
    allowClose();
    QCoreApplication::quit();
  };
  PlainMainWindow window(end);

  // The watchers: from here on a second start reaches this instance.
  QObject::connect(&closeEvent, &NamedSignal::pulsed, &window, end);
  QObject::connect(&restoreEvent, &NamedSignal::pulsed, &window, [&window] { window.restore(); });
  closeEvent.listen();
  restoreEvent.listen();

  if (!hideAtStart_) {
    window.show();
  }
  QApplication::exec();
  return 0;
}

}  // namespace vexmo::app
