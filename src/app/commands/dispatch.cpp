/*
 * Routes each skin event in one of two ways. Macro page events go only to the macroPage hook and
 * are dropped when it is unset. All other events go to the page handlers in a fixed order,
 * stopping at the first that returns true; an event no handler claims is ignored.
 */
#include "app/commands/dispatch.h"

#include "app/commands/handlers.h"

namespace vexmo::app {

void DispatchCommand(CommandContext& context, int commandId, skin::_SKIN_ELEMENT* element,
                     skin::_SKIN_ELEMENT* other, skin::SkinEvent event) {
  const commands::Event e{commandId, element, other, event};
  if (commands::IsMacroPageEvent(e)) {
    if (context.macroPage) context.macroPage(commandId, element, other, event);
    return;
  }
  for (auto* handler :
       {&commands::WindowCommands, &commands::ControlPanelCommands, &commands::DeviceListCommands,
        &commands::ButtonPageCommands, &commands::DpiPageCommands}) {
    if (handler(context, e)) return;
  }
}

}  // namespace vexmo::app
