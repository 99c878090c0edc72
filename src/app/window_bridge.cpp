/*
 * Carries calls between the device worker and the interface thread. View, progress, list and
 * macro-memory calls are wrapped in lambdas for toUi, which runs them at once on the interface
 * thread or posts them there against context_. Prompt calls go through askUi instead, which posts
 * the question and blocks the worker on answered_ until the answer is stored or close() sets
 * closed_. mutex_ guards closed_ and each pending answer, while targets_ is read only inside
 * lambdas running on the interface thread.
 */
#include "app/window_bridge.h"

#include <QMetaObject>
#include <QThread>
#include <cassert>
#include <optional>
#include <utility>

#include "common/hand_over.h"

namespace vexmo::app {

// The handed-over call is queued into the event loop of the context's thread; Qt drops a queued
// call whose context object is destroyed before it runs.
void postToUi(QObject* context, std::function<void()> f) {
  queueHandedOver(
      [context](auto call) {
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
      },
      std::move(f));
}

// context_ takes the constructing thread as its own, so the bridge must be built on the interface
// thread for onInterfaceThread and every queued call to land there.
WindowBridge::WindowBridge(DeviceQueue& queue) : queue_(queue), context_(new QObject) {}

WindowBridge::~WindowBridge() {
  close();
}

void WindowBridge::setTargets(Targets targets) {
  assert(onInterfaceThread());
  targets_ = std::move(targets);
}

void WindowBridge::close() {
  {
    // Set under mutex_ so askUi's wait predicate sees it; the notify then wakes every worker
    // blocked in a question, which returns its closed result.
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  answered_.notify_all();
}

bool WindowBridge::onInterfaceThread() const {
  return QThread::currentThread() == context_->thread();
}

void WindowBridge::runCommand(std::function<void()> job) {
  assert(onInterfaceThread());
  // Interaction goes off before the job is queued, so no second command starts from the window
  // while this one waits or runs; the re-enable is posted from the worker afterwards and is
  // dropped once the bridge is closed.
  if (targets_.setInteraction) targets_.setInteraction(false);
  queue_.post([this, job = std::move(job)] {
    job();
    toUi([](const Targets& t) {
      if (t.setInteraction) t.setInteraction(true);
    });
  });
}

void WindowBridge::runJob(std::function<void()> job) {
  queue_.post(std::move(job));
}

void WindowBridge::toUi(std::function<void(const Targets&)> f) {
  // On the interface thread f runs synchronously, without looking at closed_.
  if (onInterfaceThread()) {
    f(targets_);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Once closed, calls from the worker are dropped instead of posted.
    if (closed_) return;
  }
  // The lambda reads targets_ only when it runs on the interface thread.
  postToUi(context_.get(), [this, f = std::move(f)] { f(targets_); });
}

template <class R>
R WindowBridge::askUi(std::function<R(const Targets&)> f, R closedResult) {
  // A question asked on the interface thread would wait for itself.
  assert(!onInterfaceThread());
  struct Pending {
    bool done = false;
    R result{};
  };
  // Pending is shared with the posted lambda, so an answer arriving after the waiter has left on
  // close still has a live slot to write into.
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return closedResult;
  }
  postToUi(context_.get(), [this, f = std::move(f), pending] {
    R result = f(targets_);
    {
      std::lock_guard lock(mutex_);
      // Stored and marked done under the same mutex the waiter checks its predicate under, so the
      // notify cannot slip between check and wait.
      pending->result = std::move(result);
      pending->done = true;
    }
    answered_.notify_all();
  });
  std::unique_lock lock(mutex_);
  // Wakes on the answer or on close(); a worker blocked in ask() while the window ends gets false.
  answered_.wait(lock, [&] { return pending->done || closed_; });
  return pending->done ? std::move(pending->result) : closedResult;
}

// ---- settings::SettingsView ------------------------------------------------------

void WindowBridge::showActiveProfile(int profile) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showActiveProfile(profile);
  });
}

void WindowBridge::showProfileName(int profile, const std::string& text) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showProfileName(profile, text);
  });
}

void WindowBridge::showButtons(const std::array<settings::ButtonLabel, 11>& labels,
                               int selectedPosition) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showButtons(labels, selectedPosition);
  });
}

void WindowBridge::showDpi(const settings::DpiShown& dpi) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showDpi(dpi);
  });
}

void WindowBridge::showReportRate(int interval, const std::string& text) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showReportRate(interval, text);
  });
}

void WindowBridge::showWheelRate(int rate, bool supported) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showWheelRate(rate, supported);
  });
}

void WindowBridge::showAngleSnap(bool on, bool supported) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showAngleSnap(on, supported);
  });
}

void WindowBridge::macroListsChanged() {
  toUi([](const Targets& t) {
    if (t.settings) t.settings->macroListsChanged();
    // The macros target gets its own call only when its pointer, taken as an address, differs from
    // the settings target's.
    if (t.macros && static_cast<void*>(t.macros) != static_cast<void*>(t.settings)) {
      t.macros->macroListsChanged();
    }
  });
}

void WindowBridge::showPage(int page) {
  toUi([=](const Targets& t) {
    if (t.settings) t.settings->showPage(page);
  });
}

void WindowBridge::armTimer(int timerId, int milliseconds) {
  toUi([=](const Targets& t) {
    if (t.armTimer) t.armTimer(timerId, milliseconds);
  });
}

void WindowBridge::killTimer(int timerId) {
  toUi([=](const Targets& t) {
    if (t.killTimer) t.killTimer(timerId);
  });
}

void WindowBridge::setInteractionEnabled(bool enabled) {
  toUi([=](const Targets& t) {
    if (t.setInteraction) t.setInteraction(enabled);
  });
}

// ---- settings::ProgressSink ------------------------------------------------------

void WindowBridge::progressShown(bool visible) {
  toUi([=](const Targets& t) {
    if (t.progress) t.progress->progressShown(visible);
  });
}

void WindowBridge::progressChanged(double fraction) {
  toUi([=](const Targets& t) {
    if (t.progress) t.progress->progressChanged(fraction);
  });
}

// ---- UserPrompts -------------------------------------------------------------------

std::optional<std::filesystem::path> WindowBridge::chooseFileToSave(
    FileKind kind, const std::string& proposedName) {
  using Result = std::optional<std::filesystem::path>;
  return askUi<Result>(
      [=](const Targets& t) {
        return t.prompts ? t.prompts->chooseFileToSave(kind, proposedName) : Result{};
      },
      Result{});
}

std::optional<std::filesystem::path> WindowBridge::chooseFileToOpen(FileKind kind) {
  using Result = std::optional<std::filesystem::path>;
  return askUi<Result>(
      [=](const Targets& t) { return t.prompts ? t.prompts->chooseFileToOpen(kind) : Result{}; },
      Result{});
}

bool WindowBridge::ask(std::string_view text, std::string_view caption, Question buttons) {
  return askUi<bool>(
      [text = std::string(text), caption = std::string(caption), buttons](const Targets& t) {
        return t.prompts != nullptr && t.prompts->ask(text, caption, buttons);
      },
      false);
}

void WindowBridge::message(std::string_view text, std::string_view caption) {
  // Asked like a question so the worker stays blocked until the box is dismissed; the bool is
  // ignored.
  askUi<bool>(
      [text = std::string(text), caption = std::string(caption)](const Targets& t) {
        if (t.prompts) t.prompts->message(text, caption);
        return true;
      },
      false);
}

// ---- device::DeviceListObserver ------------------------------------------------------

void WindowBridge::deviceListRefreshed(const std::vector<device::DeviceListEntry>& entries,
                                       int selectedRow) {
  toUi([=](const Targets& t) {
    if (t.deviceList) t.deviceList->deviceListRefreshed(entries, selectedRow);
  });
}

void WindowBridge::scheduleRefresh(std::chrono::milliseconds delay) {
  // The delay becomes whole milliseconds, e.g. 250 ms arms timer 7 for 250.
  armTimer(kRefreshTimer, static_cast<int>(delay.count()));
}

void WindowBridge::scheduleRedetect(std::chrono::milliseconds delay) {
  armTimer(kRedetectTimer, static_cast<int>(delay.count()));
}

void WindowBridge::selectionLost() {
  toUi([](const Targets& t) {
    if (t.deviceList) t.deviceList->selectionLost();
  });
}

// ---- macro::MacroMemoryView --------------------------------------------------------

void WindowBridge::memoryInfo(const std::string& text, double usedFraction) {
  toUi([=](const Targets& t) {
    if (t.macros) t.macros->memoryInfo(text, usedFraction);
  });
}

void WindowBridge::buttonChanged(int position) {
  toUi([=](const Targets& t) {
    if (t.macros) t.macros->buttonChanged(position);
  });
}

}  // namespace vexmo::app
