// vexmoctl: every operation of the window from a shell (docs/cli.md).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/vexmoctl.h"
#include "i18n/language_tables.h"
#include "wiring/hid_source.h"

int main(int argc, char** argv) {
  // The language of the window: set.ini and language.ini beside the program.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    vexmo::i18n::installLanguage(vexmo::i18n::loadLanguageTables(
        program.parent_path(), vexmo::i18n::userDefaultLanguageId()));
  }

  const std::vector<std::string> args(argv + 1, argv + argc);
  vexmo::cli::Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1,
                              isatty(STDERR_FILENO) == 1};
  vexmo::cli::Environment env;
  env.defaultSource = vexmo::hid::defaultHidSource();
  const int status = vexmo::cli::runVexmoctl(args, console, env);
  std::cout.flush();
  return status;
}
