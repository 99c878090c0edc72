// What the button page shows of the settings: the eleven labels with their
// functions, the function lists and their profile markers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_cache.h"
#include "settings/texts.h"
#include "settings/ui_interfaces.h"
#include "skin/skin_manager.h"

namespace vexmo::pages {

using LabelsShown = std::array<settings::ButtonLabel, settings::kPositionCount>;

// The labels of `profile` from the cache: texts, codes and the left-click guard.
LabelsShown LabelsOf(const settings::SettingsCache& cache, int profile,
                     const std::vector<settings::MacroName>& macros, const settings::Texts& texts);
void ShowButtonLabels(skin::_SKIN_MANAGER& skin, const LabelsShown& labels);

// Fills "list macro" with the built-in functions (row id = function code, -2 for
// "Default") under one open group.
void FillFunctionList(skin::_SKIN_MANAGER& skin, const settings::Texts& texts,
                      const std::string& groupCaption);
// Fills "list macro 3" with the macros stored in the mouse (row id = start address).
void FillUserMacroList(skin::_SKIN_MANAGER& skin, const std::vector<settings::MacroName>& macros,
                       const std::string& groupCaption);
// Marks in both function lists and in the stored macros ("list macro 2") the
// rows assigned in each profile (bar p for profile p).
void ShowProfileMarkers(skin::_SKIN_MANAGER& skin, const settings::SettingsCache& cache);

// The label currently selected and enabled, or -1.
int SelectedButton(const skin::_SKIN_MANAGER& skin);

}  // namespace vexmo::pages
