// The pages, the dispatcher, the presenters and a settings session wired together
// around emulated mice, with no window: device jobs run at once on the calling
// thread, timers are a table that time moves through by hand, and prompts answer
// from a script. The screenshot tool and the command tests use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/dispatch.h"
#include "common/user_prompts.h"
#include "device/device_list.h"
#include "device/pacer.h"
#include "emulator/emulated_mouse.h"
#include "emulator/emulator_backend.h"
#include "pages/pages.h"
#include "pages/presenters.h"
#include "skin/window_painter.h"

namespace vexmo::rig {

class ScriptedPrompts final : public UserPrompts {
 public:
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string& name) override;
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override;
  bool ask(std::string_view text, std::string_view caption, Question buttons) override;
  void message(std::string_view text, std::string_view caption) override;

  std::optional<std::filesystem::path> saveAs;
  std::optional<std::filesystem::path> open;
  bool answer = true;
  std::vector<std::string> proposedNames;
  std::vector<std::pair<std::string, std::string>> questions;  // (text, caption)
  std::vector<std::pair<std::string, std::string>> messages;   // (text, caption)
};

// The window's one-shot timers: armed with a delay, fired when time reaches them.
class TimerTable {
 public:
  void arm(int id, int ms) { due_[id] = now_ + ms; }
  void kill(int id) { due_.erase(id); }
  bool armed(int id) const { return due_.count(id) != 0; }
  std::int64_t now() const { return now_; }
  // The next timer due at or before `until`, removed from the table; time moves to it.
  std::optional<int> takeDue(std::int64_t until);
  void moveTo(std::int64_t t) { now_ = t; }

 private:
  std::map<int, std::int64_t> due_;
  std::int64_t now_ = 0;
};

class RigHost final : public skin::SkinHost {
 public:
  std::function<void(int, skin::_SKIN_ELEMENT*, skin::_SKIN_ELEMENT*, skin::SkinEvent)> dispatch;
  void Dispatch(int commandId, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other,
                skin::SkinEvent event) override {
    if (dispatch) dispatch(commandId, element, other, event);
  }
  void Invalidate(const QRect& area) override { invalid = invalid.united(area); }
  bool IsForeground() const override { return true; }
  QPoint PointerPosition() const override { return pointer; }
  void SetCursorMode(skin::CursorMode) override {}
  std::int64_t NowMs() const override { return now; }
  void ArmEditTimer(int) override {}
  void WakeAnimation() override {}
  void ShowEditBox(const skin::EditBoxRequest&) override {}
  void HideEditBox() override {}
  bool EditBoxVisible() const override { return false; }
  QRect EditBoxArea() const override { return {}; }
  std::string EditBoxText() const override { return {}; }

  QRect invalid;
  QPoint pointer;
  std::int64_t now = 100'000;
};

class WindowRig {
 public:
  // The transport pauses go to `pacer`, or to the recording pacer `pacer` below.
  explicit WindowRig(const std::vector<emu::MouseConfig>& mice, Pacer* transportPacer = nullptr);
  ~WindowRig();

  // The device-list refresh, as timer 7 runs it.
  void refreshDeviceList();
  // Moves time forward by `ms`, firing every timer that falls due, in order.
  void advance(int ms);
  // An event for element `name` (its own command id).
  void activate(const std::string& name);
  void dispatch(int commandId, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other,
                skin::SkinEvent event);
  skin::_SKIN_ELEMENT* element(const std::string& name) const { return skin.FindElement(name); }
  // Composes the whole frame of the current page.
  QImage frame();

  std::vector<std::shared_ptr<emu::EmulatedMouse>> mice;
  emu::EmulatorBackend backend;
  RecordingPacer pacer;
  std::unique_ptr<device::gmlib> lib;
  RigHost host;
  skin::_SKIN_MANAGER skin{&host};
  skin::WindowPainter painter{skin};
  settings::SharedSettings shared;
  ScriptedPrompts prompts;
  TimerTable timers;
  std::vector<std::pair<int, std::int64_t>> fired;  // (timer, time)
  int commandJobs = 0;
  int deviceJobs = 0;

  std::unique_ptr<pages::SettingsPresenter> settingsView;
  std::unique_ptr<pages::ProgressPresenter> progressView;
  std::unique_ptr<pages::DeviceListPresenter> listView;
  std::unique_ptr<settings::Progress> progress;
  std::unique_ptr<settings::SettingsSession> session;
  std::unique_ptr<device::DeviceListModel> deviceList;
  std::unique_ptr<app::CommandContext> context;
};

}  // namespace vexmo::rig
