// UI-thread views of the pages: what the settings, the device list and the
// progress overlay report, turned into elements. The window's bridge calls them
// on the UI thread only.
#pragma once

#include <functional>

#include "device/device_list.h"
#include "pages/page_texts.h"
#include "settings/settings_cache.h"
#include "settings/texts.h"
#include "settings/ui_interfaces.h"
#include "skin/skin_manager.h"
#include "skin/window_painter.h"

namespace vexmo::pages {

// What the presenters need from the window.
struct PresenterServices {
  std::function<void(int page)> showPage;
  std::function<void(int timerId, int milliseconds)> armTimer;
  std::function<void(int timerId)> killTimer;
  // The macro page's own lists changed (stored macros, editor, library).
  std::function<void()> macroListsChanged;
  // A fresh device list: the dispatcher keeps it for its commands.
  std::function<void(const std::vector<device::DeviceListEntry>&)> devicesChanged;
  // The selected mouse is gone: clear the selection and show the device list.
  std::function<void()> selectionLost;
};

class SettingsPresenter : public settings::SettingsView {
 public:
  SettingsPresenter(skin::_SKIN_MANAGER& skin, const settings::SharedSettings& shared,
                    const PageTexts& texts, PresenterServices services = {});
  // The services may come after construction (they usually need the dispatcher's
  // context, which needs the session this view serves).
  void setServices(PresenterServices services) { services_ = std::move(services); }

  void showActiveProfile(int profile) override;
  void showProfileName(int profile, const std::string& text) override;
  void showButtons(const std::array<settings::ButtonLabel, 11>& labels,
                   int selectedPosition) override;
  void showDpi(const settings::DpiShown& dpi) override;
  void showReportRate(int interval, const std::string& text) override;
  void showWheelRate(int rate, bool supported) override;
  void showAngleSnap(bool on, bool supported) override;
  void macroListsChanged() override;
  void showPage(int page) override;
  void armTimer(int timerId, int milliseconds) override;
  void killTimer(int timerId) override;
  void setInteractionEnabled(bool enabled) override;

 private:
  skin::_SKIN_MANAGER& skin_;
  const settings::SharedSettings& shared_;
  PageTexts texts_;
  settings::Texts settingsTexts_;
  PresenterServices services_;
};

// The progress overlay of long device operations.
class ProgressPresenter : public settings::ProgressSink {
 public:
  ProgressPresenter(skin::_SKIN_MANAGER& skin, skin::OverlayState& overlay)
      : skin_(skin), overlay_(overlay) {}
  void progressShown(bool visible) override;
  void progressChanged(double fraction) override;

 private:
  skin::_SKIN_MANAGER& skin_;
  skin::OverlayState& overlay_;
};

class DeviceListPresenter : public device::DeviceListObserver {
 public:
  explicit DeviceListPresenter(skin::_SKIN_MANAGER& skin, PresenterServices services = {})
      : skin_(skin), services_(std::move(services)) {}
  void setServices(PresenterServices services) { services_ = std::move(services); }
  void deviceListRefreshed(const std::vector<device::DeviceListEntry>& entries,
                           int selectedRow) override;
  void scheduleRefresh(std::chrono::milliseconds delay) override;
  void scheduleRedetect(std::chrono::milliseconds delay) override;
  void selectionLost() override;

 private:
  skin::_SKIN_MANAGER& skin_;
  PresenterServices services_;
};

// Timer ids of the device list.
inline constexpr int kRedetectTimer = 1;
inline constexpr int kListRefreshTimer = 7;

}  // namespace vexmo::pages
