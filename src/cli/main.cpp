// vexmoctl: every operation of the window from a shell (docs/cli.md).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/interruptions.h"
#include "cli/vexmoctl.h"
#include "i18n/language_tables.h"
#include "platform/desktop/data_paths.h"
#include "settings/snapshot.h"
#include "wiring/hid_source.h"

// The watcher must start first: the interruption signals are blocked here, and only threads
// started afterwards inherit that mask.
int main(int argc, char** argv) {
  vexmo::cli::watchInterruptions();
  // The language of the window: its set.ini and language.ini (data_paths.h).
  const auto paths = vexmo::platform::dataPaths(argv[0]);
  vexmo::i18n::installLanguage(vexmo::i18n::loadLanguageTables(
      paths.settingsFile(), paths.languageFile(), vexmo::i18n::userDefaultLanguageId()));

  const std::vector<std::string> args(argv + 1, argv + argc);
  // The two flags tell whether stdin and stderr are terminals.
  vexmo::cli::Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1,
                              isatty(STDERR_FILENO) == 1};
  vexmo::cli::Environment env;
  env.defaultSource = vexmo::hid::defaultHidSource();
  // Either variable may be unset, in which case getenv passes a null pointer.
  env.snapshotFolder = vexmo::settings::SnapshotStore::userFolder(std::getenv("XDG_STATE_HOME"),
                                                                  std::getenv("HOME"));
  const int status = vexmo::cli::runVexmoctl(args, console, env);
  // Flushes stdout so everything printed reaches it before main returns the status.
  std::cout.flush();
  return status;
}
