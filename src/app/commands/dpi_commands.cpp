// Commands of the DPI page: X and Y values (sliders and spin boxes), DPI levels,
// X-Y independence, angle snapping, report rate and scroll acceleration.
#include "app/commands/handlers.h"
#include "pages/element_names.h"

namespace vexmo::app::commands {

using namespace skin;
using settings::SettingsCache;

namespace {

// Delays before the deferred writes run: 200 ms for the DPI axes, 1000 ms for report rate and
// angle snapping, 500 ms for the wheel.
constexpr int kDebounceMs = 200;
constexpr int kReportDelayMs = 1000;
constexpr int kWheelDelayMs = 500;

// Chooses the timer and the element names of X (x true) or Y.
struct Axis {
  bool x;
  int timer() const { return x ? settings::kDpiXTimer : settings::kDpiYTimer; }
  std::string slider() const {
    return pages::names::Str(x ? pages::names::kDpiX : pages::names::kDpiY);
  }
  std::string spin() const {
    return pages::names::Str(x ? pages::names::kDpiXValue : pages::names::kDpiYValue);
  }
};

// A new value of one axis from its slider or its spin box.
void DpiValueChanged(CommandContext& context, const _SKIN_ELEMENT& element, Axis axis,
                     bool fromSlider) {
  const SettingsCache before = context.session.shared().cache();
  // The level is saved in the command state for the deferred writer, so it writes the level whose
  // value changed even if the active level changes before the timer fires.
  const int level = before.dpiIndex;
  // A zero or negative step in the cache falls back to kDefaultDpiStep.
  const int step = before.dpiStep > 0 ? before.dpiStep : settings::kDefaultDpiStep;
  // Example: value 1750 with step 100 gives 17 steps, and the synced elements show 1700, because
  // the division rounds down.
  const int steps = element.value / step;
  const bool together = !context.state.xyIndependent;
  context.armTimer(axis.timer(), kDebounceMs);
  (axis.x ? context.state.dpiXLevel : context.state.dpiYLevel) = level;
  context.session.shared().update([&](SettingsCache& c) {
    const auto l = static_cast<std::size_t>(level);
    (axis.x ? c.dpiX : c.dpiY)[l] = steps;
    if (together) (axis.x ? c.dpiY : c.dpiX)[l] = steps;
  });
  _SKIN_MANAGER& skin = context.skin;
  // Only the other element of the same axis is set; the element the change came from keeps its
  // value.
  skin.SetValue(fromSlider ? axis.spin() : axis.slider(), steps * step);
  // Unless X and Y are independent, the other axis gets the same steps, its own timer and level,
  // and both of its elements.
  if (together) {
    const Axis other{!axis.x};
    context.armTimer(other.timer(), kDebounceMs);
    (other.x ? context.state.dpiXLevel : context.state.dpiYLevel) = level;
    skin.SetValue(other.slider(), steps * step);
    skin.SetValue(other.spin(), steps * step);
  }
  // The cache is read again after the update, so the level texts show the stored values.
  const SettingsCache after = context.session.shared().cache();
  const auto l = static_cast<std::size_t>(level);
  skin.SetText(pages::names::LevelX(level), settings::dpiXText(after.dpiX[l], step));
  skin.SetText(pages::names::LevelY(level), settings::dpiYText(after.dpiY[l], step));
}

void ReportRateChanged(CommandContext& context, const _SKIN_ELEMENT& slider) {
  // The slider is inverted: with maxValue 8, value 8 gives interval 1 and value 1 gives interval
  // 8; the interval is never below 1.
  const int interval = std::max(slider.maxValue - slider.value + 1, 1);
  context.session.shared().update([&](SettingsCache& c) { c.reportInterval = interval; });
  context.skin.SetText(pages::names::Str(pages::names::kReportText),
                       settings::reportRateText(interval));
  context.armTimer(settings::kReportTimer, kReportDelayMs);
}

void WheelRateChanged(CommandContext& context, const _SKIN_ELEMENT& slider) {
  const int rate = slider.value;
  context.session.shared().update([&](SettingsCache& c) { c.wheelRate = rate; });
  context.skin.SetText(pages::names::Str(pages::names::kWheelText), std::to_string(rate));
  context.armTimer(settings::kWheelTimer, kWheelDelayMs);
}

void ChooseLevel(CommandContext& context, int level) {
  settings::SettingsSession* session = &context.session;
  // A level change is written straight away as a job, with no timer.
  context.runJob([session, level] { session->chooseDpiLevel(level); });
}

void ToggleAngleSnap(CommandContext& context) {
  const bool on = context.session.shared().update([](SettingsCache& c) {
    // Switches between 0 and kAngleSnapOn. Angle snapping shares the report timer, so its write
    // runs with the report rate's.
    c.angleSnap = c.angleSnap != 0 ? 0 : settings::kAngleSnapOn;
    return c.angleSnap != 0;
  });
  context.skin.SetSelected(pages::names::Str(pages::names::kAngleSnap), on ? 1 : 0);
  context.armTimer(settings::kReportTimer, kReportDelayMs);
}

}  // namespace

bool DpiPageCommands(CommandContext& context, const Event& event) {
  if (event.kind != SE_ACTIVATE) return false;
  const int c = event.command;
  // Commands 30 to 33 choose levels 0 to 3.
  if (c >= 30 && c <= 33) {
    ChooseLevel(context, c - 30);
    return true;
  }
  switch (c) {
    case 40:
      // X-Y independence is kept only in the command state; it is not written to the cache or the
      // mouse.
      context.state.xyIndependent = !context.state.xyIndependent;
      context.skin.SetSelected(pages::names::Str(pages::names::kXyIndependent),
                               context.state.xyIndependent ? 1 : 0);
      return true;
    case 42:
      ToggleAngleSnap(context);
      return true;
    default:
      break;
  }
  // Commands 20 to 25 without an element are claimed and do nothing.
  if (event.element == nullptr) return c >= 20 && c <= 25;
  switch (c) {
    case 20:
    case 21:
    case 22:
    case 23:
      // 20 and 21 are the X and Y sliders, 22 and 23 the X and Y spin boxes: an even command means
      // X, and a command up to 21 means a slider.
      DpiValueChanged(context, *event.element, Axis{c == 20 || c == 22}, c <= 21);
      return true;
    case 24:
      ReportRateChanged(context, *event.element);
      return true;
    case 25:
      WheelRateChanged(context, *event.element);
      return true;
    default:
      return false;
  }
}

}  // namespace vexmo::app::commands
