/*
 * Turns a start's arguments into options in two steps: splitArguments takes the HID source from
 * the environment value, then from any --hid argument, and joins the remaining arguments after the
 * program's base name into one command line; parseCommandLine lowercases that line and reads
 * /langid=, /hide, /close and /showtip from it by substring search.
 */
#include "app/command_line.h"

#include "common/ascii_case.h"
#include "wiring/source_form.h"

namespace vexmo::app {
namespace {

constexpr std::string_view kLangId = "/langid=";

// Counts only when the first occurrence sits past index 0, the place of the program name, so a
// line that is just the option yields false.
bool hasOption(std::string_view line, std::string_view option) {
  const auto at = line.find(option);
  return at != std::string_view::npos && at > 0;
}

}  // namespace

std::string programHelp() {
  return "usage: vexmo [/hide] [/close] [/showtip] [/langid=ID] [--hid SOURCE]\n"
         "  the Vexmo window; a second start shows the running one\n"
         "  /hide          the window is created hidden\n"
         "  /close         ends the running instance\n"
         "  /showtip       the tray icon shows its balloon after start\n"
         "  /langid=ID     the language from this start on, kept in set.ini\n"
         "  --hid SOURCE   system (default) | emulator | emulator:FILE | remote:PATH\n"
         "                 (the environment variable VEXMO_HID sets the default)\n"
         "  --help, --version\n";
}

StartOptions parseCommandLine(std::string_view commandLine) {
  StartOptions options;
  options.commandLine = lowerAscii(commandLine);
  const std::string_view line = options.commandLine;
  if (line.empty()) {
    return options;
  }

  // The ID runs from after the '=' to the next space or the line's end: "vexmo /langid=1033 /hide"
  // gives "1033".
  const auto langAt = line.find(kLangId);
  if (langAt != std::string_view::npos && langAt > 0) {
    const std::string_view rest = line.substr(langAt + kLangId.size());
    options.langId = std::string(rest.substr(0, rest.find(' ')));
  }
  options.hide = hasOption(line, "/hide");
  options.close = hasOption(line, "/close");
  options.showTip = hasOption(line, "/showtip");
  return options;
}

LaunchArguments splitArguments(std::span<const std::string> args, const char* hidFromEnvironment) {
  constexpr std::string_view kHid = "--hid";
  LaunchArguments result;
  if (hidFromEnvironment != nullptr && hidFromEnvironment[0] != '\0') {
    result.hidSource = hidFromEnvironment;
  }

  const std::string& program = args.empty() ? std::string() : args.front();
  const auto slash = program.find_last_of('/');
  // Only the base name is kept, so "/usr/bin/vexmo" becomes "vexmo"; an empty or missing name
  // falls back to "vexmo".
  result.commandLine = slash == std::string::npos ? program : program.substr(slash + 1);
  if (result.commandLine.empty()) {
    result.commandLine = "vexmo";
  }

  // Each --hid replaces the source before it, so the last one wins; other arguments are appended
  // after a space: {"/usr/bin/vexmo", "--hid", "emulator", "/hide"} gives "vexmo /hide" with
  // source "emulator".
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<std::string_view> source;
    if (arg == kHid) {
      // A --hid with nothing after it yields an empty source, which the check below rejects.
      source = i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
    } else if (arg.starts_with(kHid) && arg[kHid.size()] == '=') {
      source = arg.substr(kHid.size() + 1);
    }
    // An error returns at once, leaving later arguments unread.
    if (source) {
      if (source->empty()) {
        result.error = "--hid needs a source";
        return result;
      }
      if (!hid::isHidSourceForm(*source)) {
        result.error = "unknown HID source \"" + std::string(*source) +
                       "\" (use system, emulator, emulator:FILE or remote:PATH)";
        return result;
      }
      result.hidSource = std::string(*source);
    } else {
      result.commandLine += ' ';
      result.commandLine += arg;
    }
  }
  return result;
}

}  // namespace vexmo::app
