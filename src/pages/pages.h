// The pages of the main window: creating every element, switching pages, laying
// the button page out for a mouse family, the pictures of a new connection and the
// device panels of the device list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/device_list.h"
#include "pages/element_names.h"
#include "pages/page_texts.h"
#include "skin/skin_manager.h"

namespace vexmo::pages {

// Creates every element of every page, in the order of set-up.
void CreateAllPages(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// Every fixed name the pages create (device panels excepted), for checks.
std::vector<std::string> FixedElementNames();

// The page switch: with a mouse selected the settings tabs are shown and the
// requested page is shown; without one the request becomes the device list, the
// tabs are hidden and the device list (or page 99 with an empty list) is shown.
// Marks the tab of the request, sets the current page and repaints. Returns the
// shown page; `requested` is updated to what was kept as the request.
int SwitchPage(skin::_SKIN_MANAGER& skin, int& requested, bool mouseSelected,
               std::size_t deviceCount);

// Lays the button page out for `familyKey`: labels, icons, overlays, connector
// points and visibility, and the family's pictures of the button and DPI pages.
void ApplyFamilyLayout(skin::_SKIN_MANAGER& skin, std::string_view familyKey);

// Before a connection: the pictures back to their first images, the DPI-page
// elements to their places for a connected mouse.
void ResetPicturesForConnect(skin::_SKIN_MANAGER& skin, std::string_view familyKey);

// Shows label `position` as the selected button: its highlighted icon and overlay,
// the plain ones of the others ("za6" never touches positions 5 and 6).
void ShowButtonSelection(skin::_SKIN_MANAGER& skin, int position, std::string_view familyKey);

// Replaces the device panels with one per entry (at most ten); marks `selectedRow`.
void ShowDevicePanels(skin::_SKIN_MANAGER& skin,
                      const std::vector<device::DeviceListEntry>& entries, int selectedRow);

// The command of the recovery button.
inline constexpr int kRecoverCommand = 51;

// Shows or hides the recovery panel of page 99: a controller waits in its
// programming loader and no mouse is present.
void ShowRecoveryPanel(skin::_SKIN_MANAGER& skin, bool shown);

// Repaints the whole window.
void RepaintAll(skin::_SKIN_MANAGER& skin);

}  // namespace vexmo::pages
