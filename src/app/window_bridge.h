// The one road from the device worker back to the window. The bridge stands
// for the window wherever the core asks for a view, a progress sink, the
// user's answer or the device list's observer: a call made on the device
// worker is queued to the interface thread and handed there to the window's
// own implementation of the same interface; a question blocks the worker
// until the user has answered. It also starts the window's device jobs, and
// keeps the interaction flag, which only the interface thread touches, off
// while a command job is queued or running.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/device_queue.h"
#include "common/user_prompts.h"
#include "device/device_list.h"
#include "macro/macro_memory.h"
#include "settings/ui_interfaces.h"

namespace vexmo::app {

// Runs `f` on the thread of `context` (queued), from any thread; dropped when
// `context` is gone by then.
void postToUi(QObject* context, std::function<void()> f);

// The timers the device list arms.
inline constexpr int kRedetectTimer = 1;
inline constexpr int kRefreshTimer = 7;

class WindowBridge final : public settings::SettingsView,
                           public settings::ProgressSink,
                           public UserPrompts,
                           public device::DeviceListObserver,
                           public macro::MacroMemoryView {
 public:
  // The window's implementations, all living on the interface thread. Any may
  // be left empty: its calls are then dropped (questions answer no).
  struct Targets {
    settings::SettingsView* settings = nullptr;
    settings::ProgressSink* progress = nullptr;
    UserPrompts* prompts = nullptr;
    device::DeviceListObserver* deviceList = nullptr;  // refreshed list, lost selection
    macro::MacroMemoryView* macros = nullptr;
    std::function<void(int timerId, int milliseconds)> armTimer;
    std::function<void(int timerId)> killTimer;
    std::function<void(bool enabled)> setInteraction;
  };

  // Created on the interface thread.
  explicit WindowBridge(DeviceQueue& queue);
  ~WindowBridge() override;

  // Interface thread, before the first job.
  void setTargets(Targets targets);
  // Interface thread, at shutdown: questions still waiting (or asked later)
  // are answered no, so the worker can finish its job; nothing is posted any more.
  void close();

  bool onInterfaceThread() const;

  // Interface thread: interaction off now, `job` on the device queue,
  // interaction back on once it has run.
  void runCommand(std::function<void()> job);
  // Device work started by a timer or a notice: no change of interaction.
  void runJob(std::function<void()> job);

  // settings::SettingsView
  void showActiveProfile(int profile) override;
  void showProfileName(int profile, const std::string& text) override;
  void showButtons(const std::array<settings::ButtonLabel, 11>& labels,
                   int selectedPosition) override;
  void showDpi(const settings::DpiShown& dpi) override;
  void showReportRate(int interval, const std::string& text) override;
  void showWheelRate(int rate, bool supported) override;
  void showAngleSnap(bool on, bool supported) override;
  void macroListsChanged() override;  // also macro::MacroMemoryView's
  void showPage(int page) override;
  void armTimer(int timerId, int milliseconds) override;
  void killTimer(int timerId) override;
  void setInteractionEnabled(bool enabled) override;

  // settings::ProgressSink
  void progressShown(bool visible) override;
  void progressChanged(double fraction) override;

  // UserPrompts: device worker only.
  std::optional<std::filesystem::path> chooseFileToSave(FileKind kind,
                                                        const std::string& proposedName) override;
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind kind) override;
  bool ask(std::string_view text, std::string_view caption, Question buttons) override;
  void message(std::string_view text, std::string_view caption) override;

  // device::DeviceListObserver
  void deviceListRefreshed(const std::vector<device::DeviceListEntry>& entries,
                           int selectedRow) override;
  void scheduleRefresh(std::chrono::milliseconds delay) override;
  void scheduleRedetect(std::chrono::milliseconds delay) override;
  void selectionLost() override;

  // macro::MacroMemoryView
  void memoryInfo(const std::string& text, double usedFraction) override;
  void buttonChanged(int position) override;

 private:
  // Runs `f` with the targets on the interface thread: at once when called
  // there, queued otherwise.
  void toUi(std::function<void(const Targets&)> f);
  // Runs `f` on the interface thread and waits for its result; `closedResult`
  // when the bridge is closed first.
  template <class R>
  R askUi(std::function<R(const Targets&)> f, R closedResult);

  DeviceQueue& queue_;
  std::unique_ptr<QObject> context_;  // lives on the interface thread
  Targets targets_;                   // read on the interface thread only

  std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;  // guarded by mutex_
};

}  // namespace vexmo::app
