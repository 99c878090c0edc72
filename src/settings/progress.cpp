/*
 * Stores the progress fraction, capped at 1.0, and the visibility flag, then reports each change
 * to the sink when one is attached.
 */
#include <algorithm>

#include "settings/ui_interfaces.h"

namespace vexmo::settings {

void Progress::show(double fraction) {
  fraction_.store(std::min(fraction, 1.0));
  visible_.store(true);
  if (sink_) {
    sink_->progressChanged(fraction_.load());
    sink_->progressShown(true);
  }
}

void Progress::showIfHidden() {
  // Restarts at zero only when hidden.
  if (!visible_.load()) show(0.0);
}

void Progress::set(double fraction) {
  fraction_.store(std::min(fraction, 1.0));
  if (sink_) sink_->progressChanged(fraction_.load());
}

void Progress::hide() {
  visible_.store(false);
  if (sink_) sink_->progressShown(false);
}

}  // namespace vexmo::settings
