// What the settings timers of the window start: the deferred writes, the commit
// and the buttons of a profile the user or the mouse switched to.
#include "app/commands/dispatch.h"

namespace vexmo::app {

bool OnSettingsTimer(CommandContext& context, int timerId) {
  settings::SettingsSession* session = &context.session;
  switch (timerId) {
    case settings::kShowButtonsTimer:
      if (session->takeProfileToShow()) context.runJob([session] { session->readButtons(); });
      return true;
    case settings::kDpiXTimer:
      context.runJob(
          [session, level = context.state.dpiXLevel] { session->writeDpiXWorker(level); });
      return true;
    case settings::kDpiYTimer:
      context.runJob(
          [session, level = context.state.dpiYLevel] { session->writeDpiYWorker(level); });
      return true;
    case settings::kCommitTimer:
      context.runJob([session] { session->commitWorker(); });
      return true;
    case settings::kReportTimer:
      context.runJob([session] { session->writeReportConfigWorker(); });
      return true;
    case settings::kWheelTimer:
      context.runJob([session] { session->writeWheelRateWorker(); });
      return true;
    default:
      return false;
  }
}

}  // namespace vexmo::app
