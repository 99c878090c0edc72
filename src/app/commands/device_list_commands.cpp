// Commands of the device list: selecting a mouse, which connects it, shows its
// control panel again when it is the connected one, or offers a firmware upgrade;
// and the recovery of a controller left in its programming loader.
#include <algorithm>

#include "app/commands/handlers.h"
#include "device/families.h"
#include "pages/pages.h"

namespace vexmo::app::commands {

using namespace skin;

namespace {

// Message numbers looked up in texts.message.
constexpr int kMsgMoreThanOneMouse = 23;
constexpr int kMsgUpgradeNow = 24;
constexpr int kMsgUpgradeCaption = 27;
constexpr int kMsgUpgradeCancelled = 28;

// Searches the devices of the last list refresh by path; returns null when the mouse is not among
// them.
const device::DeviceListEntry* FindEntry(const CommandContext& context, const std::string& path) {
  const auto& devices = context.state.devices;
  const auto found = std::find_if(devices.begin(), devices.end(),
                                  [&](const device::DeviceListEntry& e) { return e.path == path; });
  return found == devices.end() ? nullptr : &*found;
}

// The mouse needs new firmware before it can be used: offer the upgrade instead.
void OfferUpgrade(CommandContext& context) {
  const settings::Texts& texts = context.texts;
  const std::string caption = texts.message(kMsgUpgradeCaption);
  // Uses the window's own dialogs when present, otherwise the bridge prompts.
  UserPrompts& here =
      context.interfacePrompts != nullptr ? *context.interfacePrompts : context.prompts;
  // The upgrade is offered only when exactly one mouse is listed; otherwise the user is told why,
  // and nothing runs.
  if (context.state.devices.size() > 1) {
    here.message(texts.message(kMsgMoreThanOneMouse), caption);
    return;
  }
  if (!here.ask(texts.message(kMsgUpgradeNow), caption, Question::OkCancel)) {
    here.message(texts.message(kMsgUpgradeCancelled), caption);
    return;
  }
  CommandContext* c = &context;
  // On the worker, devices are discovered again. The upgrade runs only when exactly one device is
  // still present, its family has an upgrade chip and the hook is set; otherwise the
  // more-than-one-mouse message is shown.
  context.runCommand([c] {
    c->lib.rediscover();
    const auto devices = c->lib.devices();
    if (devices.size() == 1 && !device::familyOf(devices.front().family).upgradeChip.empty() &&
        c->upgradeFirmware) {
      c->upgradeFirmware(devices.front().path);
      return;
    }
    c->prompts.message(c->texts.message(kMsgMoreThanOneMouse),
                       c->texts.message(kMsgUpgradeCaption));
  });
}

void SelectMouse(CommandContext& context, const _SKIN_ELEMENT& panel) {
  settings::SettingsSession& session = context.session;
  // Clicking the mouse that is already connected just returns to its control panel.
  if (panel.devicePath == session.selectedPath()) {
    RequestPage(context, pages::kPageControlPanel);
    return;
  }
  const device::DeviceListEntry* entry = FindEntry(context, panel.devicePath);
  if (entry != nullptr && device::needsUpgrade(entry->family, entry->firmware)) {
    OfferUpgrade(context);
    return;
  }
  // Selection and layout change on the interface thread before the connect job starts; the device
  // list is told the selection and tag only after the connect.
  session.selectMouse(panel.devicePath, panel.value, panel.familyCode);
  pages::ResetPicturesForConnect(context.skin, panel.familyCode);
  pages::ApplyFamilyLayout(context.skin, panel.familyCode);
  device::DeviceListModel* list = context.deviceList;
  context.runCommand([&session, list] {
    session.connect();
    if (list != nullptr) list->setSelection(session.selectedPath(), session.connectionTag());
  });
}

}  // namespace

bool DeviceListCommands(CommandContext& context, const Event& event) {
  if (event.kind != SE_ACTIVATE) return false;
  // Recovery is checked first, and it is claimed even when no recovery hook is set.
  if (event.command == pages::kRecoverCommand) {
    if (context.recoverFirmware) context.recoverFirmware();
    return true;
  }
  if (event.command != 50) return false;
  // Command 50 with no element is still claimed.
  if (event.element != nullptr) SelectMouse(context, *event.element);
  return true;
}

}  // namespace vexmo::app::commands
