// The command dispatcher: turns (command id, element, other element, skin event)
// into page switches, settings changes, timers and device jobs. One handler file
// per page; the macro page's own commands go to CommandContext::macroPage.
#pragma once

#include "app/commands/command_context.h"

namespace vexmo::app {

void DispatchCommand(CommandContext& context, int commandId, skin::_SKIN_ELEMENT* element,
                     skin::_SKIN_ELEMENT* other, skin::SkinEvent event);

// Requests `page` and runs the page switch (the device list or page 99 while no
// mouse is selected).
void RequestPage(CommandContext& context, int page);

// What a settings timer of the window does when it fires (ids 2, 4, 5, 6, 8 and
// 10): the deferred writes, the commit and the buttons of a switched profile, each
// as a job on the device worker. Returns false for a timer it does not handle.
bool OnSettingsTimer(CommandContext& context, int timerId);

}  // namespace vexmo::app
