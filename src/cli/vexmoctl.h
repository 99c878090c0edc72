// vexmoctl as a function: the arguments, the streams and (for tests) the HID
// backend and pacer to use. Every command runs the same core operations the
// window runs; the questions go to the terminal or --yes, the system's
// messages to standard error, the results to standard output.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "cli/console.h"
#include "device/pacer.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::cli {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,  // the operation failed or was refused
  kExitUsage = 2,
  kExitNoMouse = 3,
};

struct Environment {
  // The source when --hid names none (the value of VEXMO_HID, or "system").
  std::string defaultSource = "system";
  // A backend to use instead of the one the source names (in-process tests).
  hid::Backend* backend = nullptr;
  // Every device pause; defaultPacer() when null.
  Pacer* pacer = nullptr;
  // Today's date "yyyy-MM-dd" for backups; the local date when empty.
  std::function<std::string()> today;
  // Where the snapshots of the mice are kept (…/Vexmo/snapshots in the
  // user's state folder); snapshots cannot be saved when empty.
  std::filesystem::path snapshotFolder;
};

// Runs one command line (the arguments after the program name) and returns
// the exit status.
int runVexmoctl(std::span<const std::string> args, Console& console, const Environment& env);

}  // namespace vexmo::cli
