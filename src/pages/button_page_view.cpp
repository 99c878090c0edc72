/*
 * Turns cached button settings into what the button page shows, and reads the current label
 * selection back. LabelsOf builds one label per position for a profile, and ShowButtonLabels
 * writes those labels into the label elements. The list fillers rebuild a tree list from scratch.
 * ShowProfileMarkers marks the rows of the two function lists and the stored list against every
 * profile in the cache.
 */
#include "pages/button_page_view.h"

#include "pages/element_names.h"
#include "pages/page_table.h"

namespace vexmo::pages {

using namespace skin;

LabelsShown LabelsOf(const settings::SettingsCache& cache, int profile,
                     const std::vector<settings::MacroName>& macros, const settings::Texts& texts) {
  const auto buttons = cache.profileButtons(profile);
  const std::optional<int> guarded = settings::leftClickGuard(buttons);
  LabelsShown out;
  for (int b = 0; b < settings::kPositionCount; ++b) {
    const auto i = static_cast<std::size_t>(b);
    // A position is disabled only if it is the one the left-click guard returns; with no guard,
    // every label stays enabled.
    out[i] = {settings::buttonLabel(b, buttons[i], macros, texts), buttons[i].code, guarded != b};
  }
  return out;
}

void ShowButtonLabels(_SKIN_MANAGER& skin, const LabelsShown& labels) {
  for (int b = 0; b < settings::kPositionCount; ++b) {
    const settings::ButtonLabel& label = labels[static_cast<std::size_t>(b)];
    const std::string name = names::ButtonLabel(b);
    _SKIN_ELEMENT* e = skin.FindElement(name);
    // A missing label element is skipped, so the other labels are still updated.
    if (e == nullptr) continue;
    e->assignedFunction = label.code;
    skin.SetText(name, label.text);
    skin.SetEnabled(name, label.enabled ? 1 : 0);
  }
}

namespace {

void FillTree(_SKIN_MANAGER& skin, std::string_view list, const std::string& groupCaption,
              const std::vector<std::pair<int, std::string>>& rows) {
  _SKIN_ELEMENT* e = skin.FindElement(names::Str(list));
  if (e == nullptr) return;
  e->rows.clear();
  e->allRows.clear();
  // Both row vectors are emptied and the view returns to row 1 with no scroll, so no selection or
  // offset from the previous list remains.
  e->selectedRow = 1;
  e->topRow = 0;
  e->scrollOffset = 0;
  // The caption comes first, prefixed with "_@" and under kFixedRowId, then each row in the given
  // order.
  skin.AddTreeRow(e, "_@" + groupCaption, kFixedRowId, kWhite, 1, 0, 1);
  for (const auto& [id, text] : rows) skin.AddTreeRow(e, text, id, kWhite, 0, id, 0);
  skin.RedrawElement(names::Str(list));
}

}  // namespace

void FillFunctionList(_SKIN_MANAGER& skin, const settings::Texts& texts,
                      const std::string& groupCaption) {
  std::vector<std::pair<int, std::string>> rows;
  for (std::size_t i = 0; i < settings::kFunctionTable.size(); ++i) {
    rows.emplace_back(settings::kFunctionTable[i].code, texts.functionName(static_cast<int>(i)));
  }
  FillTree(skin, names::kFunctionList, groupCaption, rows);
}

void FillUserMacroList(_SKIN_MANAGER& skin, const std::vector<settings::MacroName>& macros,
                       const std::string& groupCaption) {
  std::vector<std::pair<int, std::string>> rows;
  for (const settings::MacroName& m : macros) rows.emplace_back(m.start, m.name);
  FillTree(skin, names::kUserMacroList, groupCaption, rows);
}

void ShowProfileMarkers(_SKIN_MANAGER& skin, const settings::SettingsCache& cache) {
  for (std::string_view list : {names::kFunctionList, names::kUserMacroList, names::kStoredList}) {
    _SKIN_ELEMENT* e = skin.FindElement(names::Str(list));
    if (e == nullptr) continue;
    auto mark = [&](_LIST_ITEM& row) {
      row.marks = {};
      // A row recognised as group text keeps cleared marks. Any other row gets mark p when some
      // position of profile p is assigned with a code equal to the row id.
      if (IsGroupText(row.text)) return;
      for (int p = 0; p < settings::kProfileCount; ++p) {
        for (int b = 0; b < settings::kPositionCount; ++b) {
          const settings::ButtonSetting s = cache.button(p, b);
          if (s.assigned() && s.code == row.id) row.marks[static_cast<std::size_t>(p)] = 1;
        }
      }
    };
    for (_LIST_ITEM& row : e->rows) mark(row);
    for (_LIST_ITEM& row : e->allRows) mark(row);
    skin.RedrawElement(names::Str(list));
  }
}

int SelectedButton(const _SKIN_MANAGER& skin) {
  for (int b = 0; b < settings::kPositionCount; ++b) {
    const _SKIN_ELEMENT* e = skin.FindElement(names::ButtonLabel(b));
    // The lowest position wins if its label has bit 0 of selected set and is enabled and visible.
    if (e != nullptr && (e->selected & 1) != 0 && e->enabled != 0 && e->visible != 0) return b;
  }
  return -1;
}

}  // namespace vexmo::pages
