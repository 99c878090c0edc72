/*
 * Builds the application's pages, painter, presenters, settings session and device list on top of
 * emulated mice, so the window can be driven from code. ScriptedPrompts replaces dialogs: it
 * records what was asked and returns preset answers. TimerTable replaces real time and only moves
 * when advance() is called. activate() and dispatch() pass skin elements to the application's
 * command dispatcher, advance() fires due timers in time order, and frame() returns the composed
 * window.
 */
#include "window_rig.h"

#include "app/commands/presenter_services.h"
#include "device/notification.h"
#include "pages/page_texts.h"
#include "pages/spotlight.h"

namespace vexmo::rig {

std::optional<std::filesystem::path> ScriptedPrompts::chooseFileToSave(FileKind,
                                                                       const std::string& name) {
  // Records each proposed file name, then returns the preset `saveAs` whatever name was asked for.
  proposedNames.push_back(name);
  return saveAs;
}

std::optional<std::filesystem::path> ScriptedPrompts::chooseFileToOpen(FileKind) {
  return open;
}

bool ScriptedPrompts::ask(std::string_view text, std::string_view caption, Question) {
  questions.emplace_back(text, caption);
  return answer;
}

void ScriptedPrompts::message(std::string_view text, std::string_view caption) {
  messages.emplace_back(text, caption);
}

std::optional<int> TimerTable::takeDue(std::int64_t until) {
  auto first = due_.end();
  for (auto it = due_.begin(); it != due_.end(); ++it) {
    // Picks the earliest due time not after `until`. When times are equal, the first entry met in
    // iteration order wins, because the comparison is strict.
    if (it->second <= until && (first == due_.end() || it->second < first->second)) first = it;
  }
  if (first == due_.end()) return std::nullopt;
  const int id = first->first;
  // The clock never moves backwards, and each taken timer is erased, so it fires once per arm. For
  // example, with timer 5 due at 100, timer 3 due at 150 and until 120, timer 5 is returned and
  // now becomes 100; the next call returns nothing.
  now_ = std::max(now_, first->second);
  due_.erase(first);
  return id;
}

WindowRig::WindowRig(const std::vector<emu::MouseConfig>& configs, Pacer* transportPacer) {
  for (std::size_t i = 0; i < configs.size(); ++i) {
    mice.push_back(emu::EmulatedMouse::create(configs[i], static_cast<int>(i)));
    backend.addMouse(mice.back());
  }
  lib =
      std::make_unique<device::gmlib>(backend, transportPacer != nullptr ? *transportPacer : pacer);
  painter.LoadDefaultImages();
  const pages::PageTexts texts;
  pages::CreateAllPages(skin, texts);
  pages::InstallSpotlights(skin, painter);
  painter.SetPaintingEnabled(true);

  settingsView = std::make_unique<pages::SettingsPresenter>(skin, shared, texts);
  progressView = std::make_unique<pages::ProgressPresenter>(skin, painter.overlay);
  listView = std::make_unique<pages::DeviceListPresenter>(skin);
  progress = std::make_unique<settings::Progress>(progressView.get());
  settings::SessionOptions options;
  options.texts = texts.settingsTexts();
  options.today = [] { return std::string("2026-12-12"); };
  session =
      std::make_unique<settings::SettingsSession>(*lib, shared, *settingsView, *progress, options);
  deviceList = std::make_unique<device::DeviceListModel>(*lib, *listView);

  context = std::make_unique<app::CommandContext>(
      app::CommandContext{.skin = skin, .lib = *lib, .session = *session, .prompts = prompts});
  context->texts = texts.settingsTexts();
  context->overlay = &painter.overlay;
  context->deviceList = deviceList.get();
  // Commands run synchronously; skin interaction is turned off while the job runs and turned back
  // on afterwards.
  context->runCommand = [this](app::Job job) {
    ++commandJobs;
    skin.interactionEnabled = 0;
    job();
    skin.interactionEnabled = 1;
  };
  context->runJob = [this](app::Job job) {
    ++deviceJobs;
    job();
  };
  context->armTimer = [this](int id, int ms) { timers.arm(id, ms); };
  context->killTimer = [this](int id) { timers.kill(id); };
  settingsView->setServices(app::PresenterServicesFor(*context));
  listView->setServices(app::PresenterServicesFor(*context));
  // The mouse's notification reports reach the session, as the window routes them.
  backend.setEventSink([this](const hid::Event& event) {
    // Only input reports are parsed; a report that parseNotification rejects is ignored.
    if (event.kind != hid::Event::Kind::Input) return;
    if (auto notification = device::parseNotification(event.report)) {
      session->onNotification(*notification);
    }
  });
  host.dispatch = [this](int id, skin::_SKIN_ELEMENT* e, skin::_SKIN_ELEMENT* o,
                         skin::SkinEvent ev) { dispatch(id, e, o, ev); };
  app::RequestPage(*context, pages::kPageDeviceList);
}

WindowRig::~WindowRig() = default;

void WindowRig::refreshDeviceList() {
  deviceList->refreshDeviceList();
}

void WindowRig::advance(int ms) {
  const std::int64_t until = timers.now() + ms;
  // takeDue scans the table again on every pass, so a timer that a handler arms for a time before
  // `until` still fires within the same call.
  while (auto id = timers.takeDue(until)) {
    fired.emplace_back(*id, timers.now());
    if (*id == pages::kListRefreshTimer) {
      refreshDeviceList();
    } else if (*id == pages::kRedetectTimer) {
      deviceList->redetect();
    } else {
      app::OnSettingsTimer(*context, *id);
    }
  }
  timers.moveTo(until);
}

void WindowRig::activate(const std::string& name) {
  skin::_SKIN_ELEMENT* e = element(name);
  // An unknown name is still dispatched, with command id 0 and a null element.
  dispatch(e != nullptr ? e->commandId : 0, e, nullptr, skin::SE_ACTIVATE);
}

void WindowRig::dispatch(int commandId, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other,
                         skin::SkinEvent event) {
  app::DispatchCommand(*context, commandId, element, other, event);
}

QImage WindowRig::frame() {
  // copy() makes a deep copy, so the returned image does not share pixel data with the painter's
  // frame.
  return painter.ComposeFrame(false).copy();
}

}  // namespace vexmo::rig
