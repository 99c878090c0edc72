// What the user commands reach: the element store, the settings session of the
// connected mouse, the device list, the prompts and the window's services. The
// main window fills one CommandContext at set-up and hands every skin event to
// DispatchCommand with it.
//
// Threads: DispatchCommand and the timer handlers run on the UI thread. Every
// exchange with a mouse runs inside a job given to `runCommand` or `runJob`, which
// the window runs on its device worker; the UI thread never waits for the mouse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/user_prompts.h"
#include "device/device_list.h"
#include "device/gmlib.h"
#include "i18n/language_tables.h"
#include "settings/settings_session.h"
#include "settings/ui_interfaces.h"
#include "skin/skin_manager.h"
#include "skin/window_painter.h"

namespace vexmo::app {

using Job = std::function<void()>;
using SkinEventHandler = std::function<bool(int commandId, skin::_SKIN_ELEMENT* element,
                                            skin::_SKIN_ELEMENT* other, skin::SkinEvent event)>;

// State of the window that the commands keep between events.
struct CommandState {
  int requestedPage = 3;       // the page switch decides what is shown
  bool xyIndependent = false;  // "x y indep": X and Y set independently
  // The mice of the last device-list refresh (the panels of the device list).
  std::vector<device::DeviceListEntry> devices;
  // The level each deferred DPI writer writes: the active level when its value
  // last changed.
  int dpiXLevel = 0;
  int dpiYLevel = 0;
};

struct CommandContext {
  skin::_SKIN_MANAGER& skin;
  device::gmlib& lib;
  settings::SettingsSession& session;
  // Questions asked by device jobs (the bridge: it blocks the worker until the user
  // answers on the interface thread).
  UserPrompts& prompts;
  // Questions the commands ask themselves, on the interface thread (the window's own
  // dialogs); null: `prompts`, which must then answer on this thread.
  UserPrompts* interfacePrompts = nullptr;
  // Texts of the current language (messages, function and button names).
  settings::Texts texts{};
  // The window's language; null: the one installed for the program.
  const i18n::LanguageTables* language = nullptr;
  // The drag hint and progress overlay the window painter shows; may be null.
  skin::OverlayState* overlay = nullptr;
  // Told the selection and tag after a connect; may be null.
  device::DeviceListModel* deviceList = nullptr;
  CommandState state{};

  // ---- services of the window ----
  // A command job: interaction off now, the job on the device worker, interaction
  // back on when it ends.
  std::function<void(Job)> runCommand{};
  // Device work that leaves interaction alone (immediate writes, timer work).
  std::function<void(Job)> runJob{};
  std::function<void(int timerId, int milliseconds)> armTimer{};
  std::function<void(int timerId)> killTimer{};
  std::function<void()> hideWindow{};

  // ---- hooks for other parts of the window ----
  // The macro page's own commands (recording, editor, library, stored macros);
  // returns true when it handled the event.
  SkinEventHandler macroPage{};
  // The firmware upgrade of the only listed mouse, after the user accepted the
  // offer; runs on the device worker and returns when the upgrade has ended.
  std::function<void(const std::string& devicePath)> upgradeFirmware{};
  // The recovery button of page 99: a controller waits in its programming
  // loader. Called on the interface thread.
  std::function<void()> recoverFirmware{};
};

}  // namespace vexmo::app
