// Page 3, the device list: a heading and one panel per detected mouse.
#include <algorithm>
#include <array>

#include "pages/element_names.h"
#include "pages/family_layout.h"
#include "pages/page_steps.h"
#include "pages/pages.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

// The list's single heading: a shadowed label in font 3, spanning the same x and width as the
// panels below it.
constexpr std::array<ElementSpec, 1> kHeading = {{
    {.name = names::kSelectDevice,
     .kind = EK_LABEL,
     .page = kPageDeviceList,
     .x = 135,
     .y = 72,
     .width = 770,
     .height = 40,
     .textKey = "msg_str1",
     .font = 3,
     .flags = kTextShadow},
}};

}  // namespace

void DeviceListHeading(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kHeading, texts);
}

}  // namespace vexmo::pages::steps

namespace vexmo::pages {

using namespace skin;

namespace {
constexpr int kPanelX = 135;
constexpr int kPanelTop = 120;
// The pitch is 5 pixels more than the panel height, leaving a gap. Panel i starts at 120 + 195*i,
// so panel 2 starts at y 510.
constexpr int kPanelPitch = 195;
constexpr int kPanelWidth = 770;
constexpr int kPanelHeight = 190;
constexpr int kPanelGroup = 3;
constexpr int kPanelNames = 20;  // names a refresh clears
}  // namespace

void ShowDevicePanels(_SKIN_MANAGER& skin, const std::vector<device::DeviceListEntry>& entries,
                      int selectedRow) {
  // All 20 names are deleted first, whether or not they exist. This way panels left from a longer
  // earlier list do not survive a refresh to a shorter one.
  for (int i = 0; i < kPanelNames; ++i) skin.DeleteElement(names::DevicePanel(i));
  // An empty list creates nothing, leaving only the deletions.
  const int count = static_cast<int>(std::min(entries.size(), device::kMaxListedDevices));
  for (int i = 0; i < count; ++i) {
    const device::DeviceListEntry& entry = entries[static_cast<std::size_t>(i)];
    const FamilyLayout& family = LayoutFor(entry.imageKey);
    _SKIN_ELEMENT* panel = skin.CreateRadioPanel(
        names::DevicePanel(i), kPageDeviceList, kPanelX, kPanelTop + kPanelPitch * i, kPanelWidth,
        kPanelHeight, entry.text + entry.memoryText, kWhite, family.panelPictureId, kPanelHoverId,
        kPanelGroup, 50);
    panel->devicePath = entry.path;
    panel->familyCode = entry.imageKey;
    // The panel carries the memory size of its mouse for the connection.
    panel->value = entry.memorySize;
    // If selectedRow lies outside 0..count-1, no panel is marked.
    panel->selected = i == selectedRow ? 1 : 0;
  }
  // Repaints only while the device list is the page on screen.
  if (skin.currentPage == kPageDeviceList) RepaintAll(skin);
}

}  // namespace vexmo::pages
