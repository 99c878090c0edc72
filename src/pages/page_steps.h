// The element tables of the pages, one function per creation step; the page
// files define them and CreateAllPages calls them in the order of set-up.
#pragma once

#include "pages/page_table.h"

namespace vexmo::pages::steps {

// Every page (page_common.cpp).
void Tabs(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void Close(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// Control panel (page_control_panel.cpp).
void ControlPanels(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void ControlPanelButtons(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// Button page (page_buttons.cpp).
void ButtonPicture(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void ButtonLists(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void ButtonLabels(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void Profiles(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void ButtonPageButtons(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// Macro page (page_macros.cpp).
void MacroLists(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void MacroTools(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void MacroPageButtons(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void MemoryBlock(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void MemoryGauge(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// DPI page (page_dpi.cpp).
void DpiGauges(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void DpiPicture(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void DpiControls(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void RateControls(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

// Device list and no device (page_device_list.cpp, page_no_device.cpp).
void NoDevice(skin::_SKIN_MANAGER& skin, const PageTexts& texts);
void DeviceListHeading(skin::_SKIN_MANAGER& skin, const PageTexts& texts);

}  // namespace vexmo::pages::steps
