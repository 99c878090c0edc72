// Page 5, the control panel: three large panels leading to the button, macro and
// DPI pages, and the backup, restore and reset buttons.
#include <array>

#include "pages/element_names.h"
#include "pages/page_steps.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

constexpr int kPanelWidth = 283;
constexpr int kPanelHeight = 445;
constexpr int kPanelTop = 56;
constexpr int kPanelGroup = 5;
// The left edges step by 311, which is the 283-pixel panel plus a 28-pixel gap, so the third panel
// ends at x = 977.
constexpr int kPanelLeft[3] = {72, 383, 694};

// All three panels are radio elements of group kPanelGroup with the same normal image 253; only
// the command and the hover image tell them apart.
constexpr ElementSpec Panel(std::string_view name, int index, int command, int hover) {
  return {.name = name,
          .kind = EK_RADIO,
          .page = kPageControlPanel,
          .x = kPanelLeft[index],
          .y = kPanelTop,
          .width = kPanelWidth,
          .height = kPanelHeight,
          .command = command,
          .normal = 253,
          .hover = hover,
          .group = kPanelGroup,
          .flags = kIconAbove};
}

// The title sits 64 pixels above the panel's bottom edge: 56 + 445 - 64 = 437, so its 40-pixel
// height ends 24 pixels inside the panel.
constexpr ElementSpec Title(std::string_view name, int index, std::string_view key) {
  return {.name = name,
          .kind = EK_LABEL,
          .page = kPageControlPanel,
          .x = kPanelLeft[index],
          .y = kPanelTop + kPanelHeight - 64,
          .width = kPanelWidth,
          .height = 40,
          .textKey = key,
          .font = 6,
          .flags = kTextShadow,
          .align = 1};
}

constexpr std::array<ElementSpec, 6> kPanels = {
    Panel(names::kFunctionButton, 0, 55, 297),
    Panel(names::kFunctionMacro, 1, 58, 298),
    Panel(names::kFunctionDpi, 2, 56, 299),
    Title(names::kFunctionButtonTitle, 0, "tab_str2"),
    Title(names::kFunctionMacroTitle, 1, "tab_str3"),
    Title(names::kFunctionDpiTitle, 2, "tab_str4"),
};

constexpr int kButtonTop = 580;

constexpr ElementSpec TextButton(std::string_view name, int index, int command,
                                 std::string_view key, std::string_view tip) {
  // Each button is centred under its panel: (283 - 180) / 2 = 51, so the backup button starts at x
  // = 123.
  return {.name = name,
          .kind = EK_BUTTON,
          .page = kPageControlPanel,
          .x = kPanelLeft[index] + (kPanelWidth - 180) / 2,
          .y = kButtonTop,
          .width = 180,
          .height = 36,
          .command = command,
          .textKey = key,
          .tooltipKey = tip};
}

// The heading starts at the first panel's left edge, and its width of 905 reaches x = 977, the
// right edge of the third panel. It ends at y = 560, above the buttons at kButtonTop.
constexpr std::array<ElementSpec, 4> kButtons = {{
    {.name = names::kManagementHeading,
     .kind = EK_LABEL,
     .page = kPageControlPanel,
     .x = kPanelLeft[0],
     .y = 530,
     .width = 905,
     .height = 30,
     .textKey = "caption_str11",
     .font = 7,
     .textColor = kHeadingColour},
    TextButton(names::kBackup, 0, 96, "button_str0", "button_tip_str0"),
    TextButton(names::kRestore, 1, 97, "button_str1", "button_tip_str1"),
    TextButton(names::kReset, 2, 98, "button_str2", "button_tip_str2"),
}};

}  // namespace

void ControlPanels(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kPanels, texts);
}

void ControlPanelButtons(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kButtons, texts);
}

}  // namespace vexmo::pages::steps
