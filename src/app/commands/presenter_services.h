// What the pages' presenters ask of the window, answered through the dispatcher's
// context: page requests, timers, the device list the commands keep, and the loss
// of the selected mouse.
#pragma once

#include "app/commands/command_context.h"
#include "pages/presenters.h"

namespace vexmo::app {

pages::PresenterServices PresenterServicesFor(CommandContext& context);

}  // namespace vexmo::app
