// Elements on every page: the tab strip along the left edge and the close element.
#include <array>

#include "pages/element_names.h"
#include "pages/page_steps.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

constexpr ElementSpec Tab(std::string_view name, int index, int command, std::string_view key) {
  return {.name = name,
          .kind = EK_TAB,
          .page = kEveryPage,
          .x = 0,
          .y = 46 + 120 * index,
          .command = command,
          .textKey = key,
          .normal = 172,
          .hover = 173,
          .pressed = 174,
          .disabled = 172,
          .selectedImage = 174,
          .font = 12,
          .flags = kVerticalText | kTooltipIsText};
}

constexpr std::array<ElementSpec, 5> kTabs = {
    Tab(names::kTabHome, 0, 7, "tab_str0"),   Tab(names::kTabList, 1, 9, "tab_str1"),
    Tab(names::kTabButton, 2, 4, "tab_str2"), Tab(names::kTabMacro, 3, 5, "tab_str3"),
    Tab(names::kTabDpi, 4, 6, "tab_str4"),
};

constexpr std::array<ElementSpec, 1> kClose = {{
    {.name = names::kClose,
     .kind = EK_BUTTON,
     .page = kEveryPage,
     .x = 983,
     .y = 4,
     .command = 1,
     .normal = 132,
     .hover = 133,
     .pressed = 135},
}};

}  // namespace

void Tabs(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kTabs, texts);
}

void Close(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kClose, texts);
  // The close element hides the window even while a device job runs.
  skin.FindElement(names::Str(names::kClose))->alwaysActive = 1;
}

}  // namespace vexmo::pages::steps
