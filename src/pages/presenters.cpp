/*
 * Turns what the settings, the device list and long operations report into element changes and
 * into calls on the window's services. SettingsPresenter reads the shared settings cache for the
 * family key and the profile markers. It forwards page, timer and macro-list notices to
 * PresenterServices, and a missing service makes the matching call do nothing. ProgressPresenter
 * writes the overlay state and repaints. DeviceListPresenter redraws the device panels and arms
 * its two timers.
 */
#include "pages/presenters.h"

#include "pages/button_page_view.h"
#include "pages/element_names.h"
#include "pages/pages.h"

namespace vexmo::pages {

using namespace skin;

// settingsTexts_ is computed once here, not on every macro-list change.
SettingsPresenter::SettingsPresenter(_SKIN_MANAGER& skin, const settings::SharedSettings& shared,
                                     const PageTexts& texts, PresenterServices services)
    : skin_(skin),
      shared_(shared),
      texts_(texts),
      settingsTexts_(texts.settingsTexts()),
      services_(std::move(services)) {}

void SettingsPresenter::showActiveProfile(int profile) {
  for (int p = 0; p < settings::kProfileCount; ++p) {
    skin_.SetSelected(names::Profile(p), p == profile ? 1 : 0);
  }
}

void SettingsPresenter::showProfileName(int profile, const std::string& text) {
  skin_.SetText(names::Profile(profile), text);
}

void SettingsPresenter::showButtons(const std::array<settings::ButtonLabel, 11>& labels,
                                    int selectedPosition) {
  ShowButtonLabels(skin_, labels);
  // A position with no label element is skipped for the group selection but is still passed to
  // ShowButtonSelection.
  if (_SKIN_ELEMENT* label = skin_.FindElement(names::ButtonLabel(selectedPosition))) {
    skin_.SelectInGroup(label);
  }
  // The cache is copied once, so the family key and the profile markers come from the same
  // snapshot.
  const settings::SettingsCache cache = shared_.cache();
  ShowButtonSelection(skin_, selectedPosition, cache.familyKey);
  ShowProfileMarkers(skin_, cache);
}

void SettingsPresenter::showDpi(const settings::DpiShown& dpi) {
  using namespace names;
  for (std::string_view control : {kDpiX, kDpiY, kDpiXValue, kDpiYValue}) {
    skin_.SetRange(Str(control), dpi.maximum, dpi.step, dpi.minimum);
  }
  for (int level = 0; level < 4; ++level) {
    skin_.SetVisible(DpiGauge(level), level == dpi.level ? 1 : 0);
    skin_.SetSelected(DpiLevel(level), level == dpi.level ? 1 : 0);
    skin_.SetText(LevelX(level), dpi.xTexts[static_cast<std::size_t>(level)]);
    skin_.SetText(LevelY(level), dpi.yTexts[static_cast<std::size_t>(level)]);
  }
  skin_.SetValue(Str(kDpiX), dpi.x);
  skin_.SetValue(Str(kDpiXValue), dpi.x);
  skin_.SetValue(Str(kDpiY), dpi.y);
  skin_.SetValue(Str(kDpiYValue), dpi.y);
}

// Worked example: with a slider maxValue of 8, interval 1 sets the slider to 8 and interval 8 sets
// it to 1. Without the slider element, only the text is set.
void SettingsPresenter::showReportRate(int interval, const std::string& text) {
  const std::string slider = names::Str(names::kReportRate);
  if (const _SKIN_ELEMENT* e = skin_.FindElement(slider)) {
    // The right end of the slider is the shortest interval.
    skin_.SetValue(slider, e->maxValue - interval + 1);
  }
  skin_.SetText(names::Str(names::kReportText), text);
}

void SettingsPresenter::showWheelRate(int rate, bool supported) {
  using namespace names;
  // When the rate is unsupported, the text and slider keep their old values and are only disabled.
  if (supported) {
    skin_.SetText(Str(kWheelText), std::to_string(rate));
    skin_.SetValue(Str(kWheelRate), rate);
  }
  for (std::string_view e : {kWheelText, kWheelRate, kWheelCaption}) {
    skin_.SetEnabled(Str(e), supported ? 1 : 0);
  }
}

void SettingsPresenter::showAngleSnap(bool on, bool supported) {
  skin_.SetSelected(names::Str(names::kAngleSnap), on ? 1 : 0);
  skin_.SetEnabled(names::Str(names::kAngleSnap), supported ? 1 : 0);
}

void SettingsPresenter::macroListsChanged() {
  const auto macros = shared_.macros().names();
  FillUserMacroList(skin_, macros, texts_.text("caption_str0"));
  const settings::SettingsCache cache = shared_.cache();
  // The labels are built against the same macro names just put into the list.
  ShowButtonLabels(skin_, LabelsOf(cache, cache.activeProfile, macros, settingsTexts_));
  ShowProfileMarkers(skin_, cache);
  if (services_.macroListsChanged) services_.macroListsChanged();
}

void SettingsPresenter::showPage(int page) {
  if (services_.showPage) services_.showPage(page);
}

void SettingsPresenter::armTimer(int timerId, int milliseconds) {
  if (services_.armTimer) services_.armTimer(timerId, milliseconds);
}

void SettingsPresenter::killTimer(int timerId) {
  if (services_.killTimer) services_.killTimer(timerId);
}

void SettingsPresenter::setInteractionEnabled(bool enabled) {
  skin_.interactionEnabled = enabled ? 1 : 0;
}

namespace {
// The window rectangle of the progress box, (300, 313)-(712, 405).
const QRect kProgressArea(300, 313, 413, 93);
}  // namespace

void ProgressPresenter::progressShown(bool visible) {
  overlay_.progressVisible = visible;
  RepaintAll(skin_);
}

void ProgressPresenter::progressChanged(double fraction) {
  // Only values above 1 are clipped. Only the progress box is invalidated, not the whole window.
  overlay_.progress = std::min(fraction, 1.0);
  if (skin_.host() != nullptr) skin_.host()->Invalidate(kProgressArea);
}

void DeviceListPresenter::deviceListRefreshed(const std::vector<device::DeviceListEntry>& entries,
                                              int selectedRow) {
  // The dispatcher receives the new list before the panels are redrawn.
  if (services_.devicesChanged) services_.devicesChanged(entries);
  ShowDevicePanels(skin_, entries, selectedRow);
  // With no mouse selected the list decides between the device list and page 99.
  if (services_.showPage &&
      (skin_.currentPage == kPageDeviceList || skin_.currentPage == kPageNoDevice)) {
    services_.showPage(kPageDeviceList);
  }
}

void DeviceListPresenter::scheduleRefresh(std::chrono::milliseconds delay) {
  // The delay is truncated to whole milliseconds in an int.
  if (services_.armTimer) services_.armTimer(kListRefreshTimer, static_cast<int>(delay.count()));
}

void DeviceListPresenter::scheduleRedetect(std::chrono::milliseconds delay) {
  if (services_.armTimer) services_.armTimer(kRedetectTimer, static_cast<int>(delay.count()));
}

void DeviceListPresenter::selectionLost() {
  if (services_.selectionLost) services_.selectionLost();
}

}  // namespace vexmo::pages
