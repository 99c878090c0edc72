// Page 99, no device: the message that no mouse was found, and the recovery
// panel shown when a controller waits in its programming loader instead.
#include <array>

#include "pages/element_names.h"
#include "pages/page_steps.h"
#include "pages/pages.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

constexpr Argb kBoxFill = 0xC0303034;  // the fill of the "device not found" box

constexpr int kRecoveryX = 200;
constexpr int kRecoveryY = 395;
constexpr int kRecoveryWidth = 600;

// Hidden until a re-detection finds a controller in its loader and no mouse.
constexpr std::array<ElementSpec, 4> kRecovery = {{
    {.name = names::kRecoveryPanel,
     .kind = EK_LABEL,
     .page = kPageNoDevice,
     .x = kRecoveryX,
     .y = kRecoveryY,
     .width = kRecoveryWidth,
     .height = 170,
     .flags = kHidden,
     .color2 = kBoxFill},
    {.name = names::kRecoveryHeading,
     .kind = EK_LABEL,
     .page = kPageNoDevice,
     .x = kRecoveryX,
     .y = kRecoveryY + 10,
     .width = kRecoveryWidth,
     .height = 30,
     .textKey = "recovery_str0",
     .font = 7,
     .flags = kHidden,
     .textColor = kHeadingColour,
     .align = 1},
    {.name = names::kRecoveryText,
     .kind = EK_LABEL,
     .page = kPageNoDevice,
     .x = kRecoveryX,
     .y = kRecoveryY + 42,
     .width = kRecoveryWidth,
     .height = 56,
     .textKey = "recovery_str1",
     .flags = kHidden,
     .textColor = kSoftWhite,
     .align = 1},
    {.name = names::kRecover,
     .kind = EK_BUTTON,
     .page = kPageNoDevice,
     .x = kRecoveryX + (kRecoveryWidth - 180) / 2,
     .y = kRecoveryY + 115,
     .width = 180,
     .height = 36,
     .command = kRecoverCommand,
     .textKey = "recovery_str2",
     .flags = kHidden},
}};

}  // namespace

void NoDevice(_SKIN_MANAGER& skin, const PageTexts& texts) {
  _SKIN_ELEMENT* e =
      skin.CreateToggleLabel(names::Str(names::kDeviceNotFound), kPageNoDevice, 270, 245, 460, 120,
                             kWhite, kBoxFill, kBoxFill, 0, texts.deviceNotFound(), 0);
  e->fontIndex = 5;
  e->textAlign = 1;
  CreateElements(skin, kRecovery, texts);
}

}  // namespace vexmo::pages::steps

namespace vexmo::pages {

void ShowRecoveryPanel(skin::_SKIN_MANAGER& skin, bool shown) {
  for (std::string_view name :
       {names::kRecoveryPanel, names::kRecoveryHeading, names::kRecoveryText, names::kRecover}) {
    skin.SetVisible(names::Str(name), shown ? 1 : 0);
  }
  if (skin.currentPage == kPageNoDevice) RepaintAll(skin);
}

}  // namespace vexmo::pages
