// The handlers of the dispatcher, one per page (and one for the window itself).
// Each returns true when the event was its own.
#pragma once

#include "app/commands/dispatch.h"

namespace vexmo::app::commands {

struct Event {
  int command;
  skin::_SKIN_ELEMENT* element;
  skin::_SKIN_ELEMENT* other;
  skin::SkinEvent kind;
};

bool WindowCommands(CommandContext& context, const Event& event);
bool ControlPanelCommands(CommandContext& context, const Event& event);
bool DeviceListCommands(CommandContext& context, const Event& event);
bool ButtonPageCommands(CommandContext& context, const Event& event);
bool DpiPageCommands(CommandContext& context, const Event& event);

// True for the events the macro page handles itself.
bool IsMacroPageEvent(const Event& event);

// Shared by the handlers.
// The device path of the connected mouse, empty when none.
std::string SelectedPath(const CommandContext& context);

}  // namespace vexmo::app::commands
