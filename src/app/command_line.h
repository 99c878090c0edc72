// The program's command line: the options a start is given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexmo::app {

struct StartOptions {
  std::string commandLine;            // the whole command line, lower-cased
  std::optional<std::string> langId;  // text after "/langid=", up to the next space
  bool hide = false;                  // "/hide"
  bool close = false;                 // "/close"
  bool showTip = false;               // "/showtip"

  friend bool operator==(const StartOptions&, const StartOptions&) = default;
};

// Lower-cases the command line (ASCII letters) and finds the options in it as
// substrings. An option counts only when its first occurrence is past the
// first character: the line starts with the program's name.
StartOptions parseCommandLine(std::string_view commandLine);

struct LaunchArguments {
  std::string commandLine;               // what parseCommandLine() is given
  std::optional<std::string> hidSource;  // from --hid, else from the environment
  std::string error;                     // set when the arguments are unusable
};

// Turns the process arguments into the command line: the program's file name
// (without its folder, whose name could hold an option's text) and the other
// arguments, separated by single spaces. "--hid SOURCE" and "--hid=SOURCE" are
// taken out and choose the HID source; without them `hidFromEnvironment`
// (VEXMO_HID) does, when set and not empty.
// "--hid SOURCE" of a form no backend takes is an error; the environment's
// source is checked where the backend is made.
LaunchArguments splitArguments(std::span<const std::string> args, const char* hidFromEnvironment);

// The text of vexmo --help.
std::string programHelp();

// Said, with status 1, by a start that would open the window where there is no
// display to open it on.
inline constexpr const char* kNoDisplayText =
    "vexmo: no display to open the window on (DISPLAY is not set or not reachable); "
    "vexmoctl works without one\n";

}  // namespace vexmo::app
