// Commands of the button page: profiles, the button labels, assigning functions by
// drop or double click, and the default and no-function buttons.
#include "app/commands/handlers.h"
#include "device/commands.h"
#include "pages/button_page_view.h"
#include "pages/element_names.h"
#include "pages/pages.h"

namespace vexmo::app::commands {

using namespace skin;
using settings::SettingsCache;

namespace {

// Command ids: the profile buttons are 10 up to 10+kProfileCount-1 (the profile is the id minus
// 10) and the button labels are 100 up to 100+kPositionCount-1. The function list is 99; its drop
// and double-click events carry this id too.
constexpr int kFirstProfileCommand = 10;
constexpr int kFirstLabelCommand = 100;
constexpr int kFunctionListCommand = 99;

// Redraws the labels of the active profile from a copy of the cache and the macro names, then the
// profile markers.
void RefreshLabels(CommandContext& context) {
  const SettingsCache cache = context.session.shared().cache();
  const auto macros = context.session.shared().macros().names();
  pages::ShowButtonLabels(context.skin,
                          pages::LabelsOf(cache, cache.activeProfile, macros, context.texts));
  pages::ShowProfileMarkers(context.skin, cache);
}

// Stores `setting` for button `position` of the active profile and writes it to the
// mouse on the device worker.
void StoreButton(CommandContext& context, int position, settings::ButtonSetting setting) {
  // update returns the profile it wrote to, and the job captures that number, so the write goes to
  // the same profile even if the active one changes before the job runs.
  const int profile = context.session.shared().update([&](SettingsCache& c) {
    c.setButton(c.activeProfile, position, setting);
    return c.activeProfile;
  });
  const std::string path = SelectedPath(context);
  // position indexes kPositions directly, so it must lie in 0 to kPositionCount-1.
  const std::uint8_t buttonId = settings::kPositions[static_cast<std::size_t>(position)].buttonId;
  device::gmlib* lib = &context.lib;
  context.runJob([lib, path, profile, buttonId, setting] {
    device::writeButton(*lib, path, profile, buttonId, setting.status, setting.code);
  });
  // The labels come from the cache right away; they do not wait for the write to the mouse.
  RefreshLabels(context);
}

// Assigns function row `row` (its id the function code, -2 for "Default") to
// button `position`. "Default", and on positions 0 to 4 their own function, give
// the button back its built-in behaviour.
void AssignRow(CommandContext& context, int position, const _LIST_ITEM& row) {
  // Out-of-range positions, group headers and the fixed row assign nothing.
  if (position < 0 || position >= settings::kPositionCount) return;
  if (IsGroupText(row.text) || row.id == kFixedRowId) return;
  const auto& natural = settings::kPositions[static_cast<std::size_t>(position)].naturalCode;
  // Example: on position 2, a row whose id equals that position's naturalCode gives the built-in
  // setting. The same code on position 6 is stored as an assignment.
  const bool builtIn =
      row.id == settings::kDefaultEntryCode || (position < 5 && natural && *natural == row.id);
  const settings::ButtonSetting setting =
      builtIn ? settings::ButtonSetting{}
              : settings::ButtonSetting{settings::kAssigned, static_cast<std::uint16_t>(row.id)};
  StoreButton(context, position, setting);
}

// Null when the list is missing or has no valid selected row.
const _LIST_ITEM* SelectedRow(const _SKIN_ELEMENT* list) {
  if (list == nullptr || !list->hasRow(list->selectedRow)) return nullptr;
  return &list->rows[static_cast<std::size_t>(list->selectedRow)];
}

void ChooseProfile(CommandContext& context, int profile, bool byUser) {
  for (int p = 0; p < settings::kProfileCount; ++p) {
    // Only the chosen profile is marked selected; the others are cleared.
    context.skin.SetSelected(pages::names::Profile(p), p == profile ? 1 : 0);
  }
  context.session.shared().update([&](SettingsCache& c) { c.activeProfile = profile; });
  // A profile command that arrives without an element changes only the cache and the interface;
  // nothing is written to the mouse.
  if (byUser) {
    const std::string path = SelectedPath(context);
    device::gmlib* lib = &context.lib;
    context.runJob([lib, path, profile] { device::writeProfile(*lib, path, profile); });
  }
  // The buttons of the switched profile are shown when this timer fires.
  context.armTimer(settings::kShowButtonsTimer, settings::kShowButtonsDelayMs);
}

void SelectButton(CommandContext& context, int position) {
  _SKIN_ELEMENT* label = context.skin.FindElement(pages::names::ButtonLabel(position));
  // Without a label element, the selection and the session stay unchanged.
  if (label == nullptr) return;
  context.skin.SelectInGroup(label);
  context.session.selectPosition(position);
  pages::ShowButtonSelection(context.skin, position, context.session.shared().cache().familyKey);
}

bool Activate(CommandContext& context, const Event& event) {
  const int c = event.command;
  // Example: command 12 chooses profile 2.
  if (c >= kFirstProfileCommand && c < kFirstProfileCommand + settings::kProfileCount) {
    ChooseProfile(context, c - kFirstProfileCommand, event.element != nullptr);
    return true;
  }
  if (c >= kFirstLabelCommand && c < kFirstLabelCommand + settings::kPositionCount) {
    SelectButton(context, c - kFirstLabelCommand);
    return true;
  }
  switch (c) {
    // 92 restores the built-in behaviour and 93 stores kDisableCode. With no button selected, the
    // event is claimed and nothing changes.
    case 92:
    case 93: {
      const int position = pages::SelectedButton(context.skin);
      if (position < 0) return true;
      StoreButton(context, position,
                  c == 92 ? settings::ButtonSetting{}
                          : settings::ButtonSetting{settings::kAssigned, settings::kDisableCode});
      return true;
    }
    case kFunctionListCommand:
      RefreshLabels(context);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ButtonPageCommands(CommandContext& context, const Event& event) {
  switch (event.kind) {
    case SE_ACTIVATE:
      return Activate(context, event);
    case SE_DROP: {
      if (event.command != kFunctionListCommand || event.other == nullptr) return false;
      // A drop that is not on a callout tagged 100 to 119 is claimed and does nothing.
      if (event.other->kind != EK_CALLOUT || event.other->tag < 100 || event.other->tag > 119) {
        return true;
      }
      const _LIST_ITEM* row = SelectedRow(event.element);
      // The position is the tag minus 100, capped at 10: tag 104 gives position 4, and every tag
      // from 110 to 119 gives position 10.
      if (row != nullptr) AssignRow(context, std::min(event.other->tag - 100, 10), *row);
      return true;
    }
    case SE_DOUBLE_CLICK: {
      if (event.command != kFunctionListCommand) return false;
      const int position = pages::SelectedButton(context.skin);
      const _LIST_ITEM* row = SelectedRow(event.element);
      if (position >= 0 && row != nullptr) AssignRow(context, position, *row);
      return true;
    }
    case SE_EDITED: {
      // The edited profile's name element carries command 10+p.
      const int profile = event.command - kFirstProfileCommand;
      if (profile < 0 || profile >= settings::kProfileCount || event.element == nullptr) {
        return false;
      }
      settings::SettingsSession* session = &context.session;
      // The edited text is copied into the job, because the element can change before the job
      // runs.
      context.runJob([session, profile, text = event.element->text] {
        session->renameProfile(profile, text);
      });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vexmo::app::commands
