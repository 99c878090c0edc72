// The control commands vexmo-emu reads on its standard input, one per line:
//   list                 the present interface paths, one per line
//   input PATH HEX       an input report (report id first) of a present interface
//   unplug N / plug N    mouse N (0-based, in the data file's order) goes or comes
//   tilt N STEP          mouse N sends a tilt step (-128..127)
//   profile N P          the user switches mouse N to profile P
//   dpi N L              the user switches mouse N to DPI level L
//   quit                 ends the program
// Each command is answered by "ok" (after any listing) or "error <text>".
#pragma once

#include <string>

#include "emulator/emulator_backend.h"

namespace vexmo::emu {

struct ControlResult {
  std::string output;  // lines to print, each ended by LF
  bool quit = false;
};

ControlResult runControlCommand(EmulatorBackend& backend, const std::string& line);

}  // namespace vexmo::emu
