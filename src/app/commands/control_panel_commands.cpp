// Commands of the control panel: the three panels and backup, restore and reset.
#include "app/commands/handlers.h"

namespace vexmo::app::commands {

using namespace skin;

// Handles activations only. 55, 58 and 56 request pages 0, 1 and 2. 96, 97 and 98 run backup,
// restore and reset as command jobs, with interaction off until each job ends.
bool ControlPanelCommands(CommandContext& context, const Event& event) {
  if (event.kind != SE_ACTIVATE) return false;
  settings::SettingsSession& session = context.session;
  UserPrompts& prompts = context.prompts;
  switch (event.command) {
    case 55:
      RequestPage(context, 0);
      return true;
    case 58:
      RequestPage(context, 1);
      return true;
    case 56:
      RequestPage(context, 2);
      return true;
    case 96:
      context.runCommand([&session, &prompts] { session.backupSettings(prompts); });
      return true;
    case 97:
      context.runCommand([&session, &prompts] { session.restoreSettings(prompts); });
      return true;
    case 98:
      context.runCommand([&session, &prompts] { session.resetSettings(prompts); });
      return true;
    default:
      return false;
  }
}

}  // namespace vexmo::app::commands
