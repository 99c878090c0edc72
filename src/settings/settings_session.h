// Keeps the settings cache of the connected mouse and the mouse in step:
// connecting, the full read, the lazy per-profile button read, the immediate
// and deferred writes, the commit, the mouse's notifications, and the
// whole-mouse operations backup, restore and reset.
//
// Threads: the worker operations (connect, readAllSettings, readButtons,
// readDpi, the deferred writers, commitWorker, backupSettings,
// restoreSettings, resetSettings) run on a worker; the immediate writes,
// onNotification and selectMouse on the interface thread. The cache lives in
// SharedSettings behind its lock, the connection state behind this object's
// own lock; all device traffic is serialised by the device-access lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/user_prompts.h"
#include "device/gmlib.h"
#include "device/notification.h"
#include "settings/settings_cache.h"
#include "settings/snapshot.h"
#include "settings/texts.h"
#include "settings/ui_interfaces.h"

namespace vexmo::settings {

// What the DPI controls show for the cached settings.
DpiShown dpiShown(const SettingsCache& cache);

struct SessionOptions {
  Texts texts;
  // Today's date as "yyyy-MM-dd" (backup file and proposed file name); the
  // local date when empty.
  std::function<std::string()> today;
  // Called after the questions and checks of an operation that overwrites
  // what the user made (restore, reset, a snapshot's restore), before its
  // first write, with the operation's name; false stops the operation with
  // nothing written. The program saves a snapshot of the mouse here.
  std::function<bool(std::string_view operation)> beforeOverwrite;
};

class SettingsSession {
 public:
  SettingsSession(device::gmlib& lib, SharedSettings& shared, SettingsView& view,
                  Progress& progress, SessionOptions options = {});

  // ---- Connection (interface thread) ----
  // The user picked a mouse of the device list: remembers its path, copies
  // its memory size and family key into the cache. `connect` follows on a
  // worker.
  void selectMouse(const std::string& path, int memorySize, const std::string& familyKey);
  // The connected mouse went away.
  void clearSelection();
  std::string selectedPath() const;
  std::uint8_t connectionTag() const;

  // ---- Worker operations ----
  // New tag (2 to 255, wrapping to 2), setTag, forgetSettings,
  // readAllSettings, the control-panel page, interaction back on.
  void connect();
  // Invalidates the cache: nothing shown, no profile or DPI level loaded.
  void forgetSettings();
  void readAllSettings();
  // Reads the buttons of every profile not read yet, then shows the active
  // profile's buttons with the left-click guard applied.
  void readButtons();
  // Reads the DPI limits, the active level and every level not read yet,
  // then shows them.
  void readDpi();
  // Reads the 64 directory entries into the slot table.
  void readMacroDirectory();

  // Deferred writers: each takes its value from the cache when it runs and
  // then re-arms the commit timer.
  // The DPI writers take the level they write, so a level switched on the
  // mouse meanwhile cannot redirect them.
  void writeDpiXWorker(int level);
  void writeDpiYWorker(int level);
  void writeReportConfigWorker();
  void writeWheelRateWorker();
  void commitWorker();

  // ---- Immediate writes (interface thread) ----
  void chooseProfile(int profile);
  void chooseDpiLevel(int level);
  // Assigns function-table entry `listIndex` to `position` of the active
  // profile and writes it at once.
  void assignButton(int position, int listIndex);
  // Writes a new name for `profile` when it differs from the cached one. The
  // name is cut to profileNameLimit(profile) code units first; returns the
  // name as stored.
  std::string renameProfile(int profile, std::string_view name);
  // The user selected a button label.
  void selectPosition(int position);
  int selectedPosition() const;

  // Timer 2: true (and the active profile marked shown) when the active
  // profile differs from the shown one, so readButtons must run.
  bool takeProfileToShow();

  // A notification report of the mouse (tilt steps are not handled here).
  void onNotification(const device::Notification& event);

  // ---- Whole-mouse operations (workers) ----
  // Each returns true only when it ran to its end and every exchange it sent
  // to the mouse succeeded: false when the user cancelled, the file was
  // refused, or the mouse failed. A restore or reset keeps sending after a
  // failed write (the mouse has no transaction), so false then means the
  // mouse holds a mixture of old and new settings.
  bool backupSettings(UserPrompts& prompts);
  bool restoreSettings(UserPrompts& prompts);
  bool resetSettings(UserPrompts& prompts);

  // ---- Snapshots (workers; snapshot.h) ----
  // The mouse as the last full read left it in the cache, with its whole
  // memory read now; nothing when a read fails or the memory size was never
  // learnt.
  std::optional<Snapshot> takeSnapshot(std::string reason, std::int64_t savedAt);
  // Writes a snapshot's memory and settings to the mouse, reads everything
  // back and compares: the number of bytes that differ (0: the mouse holds
  // the snapshot). Nothing when the snapshot's memory size is not the
  // mouse's (then nothing is written) or the read-back fails.
  std::optional<int> restoreSnapshot(const Snapshot& snapshot);

  SharedSettings& shared() { return shared_; }
  // Today's date as "yyyy-MM-dd", for the names proposed to files.
  std::string today() const;

 private:
  std::string path() const;
  void showButtons(int profile);
  void showDpi();
  bool readProfileName(const std::string& path, int profile, std::string& name);
  bool allowOverwrite(std::string_view operation) const;

  device::gmlib& lib_;
  SharedSettings& shared_;
  SettingsView& view_;
  Progress& progress_;
  SessionOptions options_;

  mutable std::mutex stateLock_;
  std::string selectedPath_;        // guarded by stateLock_
  std::uint8_t connectionTag_ = 1;  // guarded by stateLock_
  int selectedPosition_ = 0;        // guarded by stateLock_
};

}  // namespace vexmo::settings
