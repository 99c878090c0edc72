// What every command of the tool works with: the parsed invocation, the
// streams, the device-access object with the device list, and the settings
// session over the shared settings cache, as the window holds them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/json.h"
#include "cli/vexmoctl.h"
#include "device/gmlib.h"
#include "i18n/language_tables.h"
#include "settings/settings_cache.h"
#include "settings/settings_session.h"

namespace vexmo::cli {

class CommandContext {
 public:
  CommandContext(const Invocation& invocation, Console& console, hid::Backend& backend,
                 Pacer& pacer, const Environment& env);

  // Discovers the mice and picks the one --device names, then keeps other
  // Vexmo programs away from it until the command ends. kExitSuccess,
  // kExitNoMouse after saying so, or kExitFailure when the wait for another
  // program (--wait) ran out.
  int selectMouse();
  // The system's "device not found" text and why discovery left interfaces
  // out (an interface that could not be opened); kExitNoMouse.
  int noMouse();
  // selectMouse, then the window's connect: a new connection tag and the full
  // read. kExitFailure when the mouse does not keep the tag.
  int connect();

  // Saves a snapshot of the mouse before `operation` overwrites what the
  // user made (once per command; connects first when the command has not).
  // kExitSuccess, or kExitFailure after saying why none could be saved.
  int snapshotFirst(std::string_view operation);

  // Prints "vexmoctl: TEXT" on standard error and returns kExitFailure.
  int fail(std::string_view text);
  int usage(std::string_view text);
  // A name kept shorter than given: "vexmoctl: stored as "NAME": WHY".
  void note(std::string_view stored, std::string_view why);
  // The result: JSON with --json, otherwise the plain text.
  void print(const Json& json, std::string_view plain);

  // A number operand, decimal or 0x hex, within [minimum, maximum]; nothing
  // (and a usage message) otherwise.
  std::optional<int> number(const std::string& text, int minimum, int maximum,
                            std::string_view what);

  const std::string& path() const { return mouse_->path; }
  const std::filesystem::path& snapshotFolder() const { return snapshotFolder_; }
  const device::_DEVICE_& mouse() const { return *mouse_; }

  const Invocation& invocation;
  Console& console;
  hid::Backend& backend;
  Pacer& pacer;
  const i18n::LanguageTables& words;
  settings::Texts texts;
  Prompter prompter;
  ProgressBar bar;
  settings::Progress progress;
  device::gmlib lib;
  settings::SharedSettings shared;
  settings::SettingsView view;
  settings::SettingsSession session;

 private:
  // Waits for the mouse another program is using: says so once after a
  // second, gives up after --wait seconds (and from then on at once).
  bool waitForMouse(int waitedMs);

  std::optional<device::_DEVICE_> mouse_;
  std::unique_ptr<hid::AccessLock> hold_;
  bool connected_ = false;
  bool snapshotSaved_ = false;
  std::filesystem::path snapshotFolder_;
  bool toldWaiting_ = false;  // guarded by the device-access lock, like the two below
  bool gaveUp_ = false;
};

// Why FILE cannot be read, or written, in the system's words ("cannot read
// FILE: Is a directory"); nothing when it can. Checking a file for writing
// creates it for a moment when it does not exist.
std::optional<std::string> unreadableFile(const std::string& file);
std::optional<std::string> unwritableFile(const std::string& file);

// Why a name given on the command line cannot be stored (not UTF-8, a control
// character); nothing when it can.
std::optional<std::string> nameProblem(std::string_view name);

// The commands, by group.
int runList(CommandContext& context);
int runShow(CommandContext& context);
int runFunctions(CommandContext& context);
int runSet(CommandContext& context);
int runMacro(CommandContext& context);
int runWholeMouse(CommandContext& context);
int runFirmwareUpgrade(CommandContext& context);
int runFirmwareRecover(CommandContext& context);
int runSnapshot(CommandContext& context);

// The settings of the connected mouse as `show` prints them.
Json settingsJson(CommandContext& context);
std::string settingsText(CommandContext& context);
// The macro slot table as `macro list` and `show` print it, and the room
// (total, free, damaged).
Json macroMemoryJson(const settings::MacroTable& table);
Json macroTableJson(const settings::MacroTable& table);
std::string macroTableText(const settings::MacroTable& table);
// "0x1F00".
std::string hex4(int value);
// What the listing says of a directory entry outside the macro area.
std::string damagedSlotText(int slot);

}  // namespace vexmo::cli
