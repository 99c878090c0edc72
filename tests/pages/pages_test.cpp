// The pages as created: every name exists once, the page switch, the family layout
// of the button page and the device panels.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <set>

#include "pages/family_layout.h"
#include "skin/skin_fakes.h"

namespace vexmo::pages {
namespace {

using skin::_SKIN_ELEMENT;
using skin::testing::EnsureGuiApp;
using skin::testing::FakeHost;

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApp();
    CreateAllPages(skin, PageTexts());
  }

  // The elements of page -1 that are visible.
  std::set<std::string> VisibleEverywhere() const {
    std::set<std::string> out;
    for (const std::string& name : FixedElementNames()) {
      const _SKIN_ELEMENT* e = skin.FindElement(name);
      if (e != nullptr && e->page == kEveryPage && e->visible != 0) out.insert(name);
    }
    return out;
  }
  std::set<std::string> SelectedTabs() const {
    std::set<std::string> out;
    for (std::string_view tab :
         {names::kTabHome, names::kTabList, names::kTabButton, names::kTabMacro, names::kTabDpi}) {
      if (skin.FindElement(names::Str(tab))->selected != 0) out.insert(names::Str(tab));
    }
    return out;
  }
  const _SKIN_ELEMENT& E(const std::string& name) const {
    const _SKIN_ELEMENT* e = skin.FindElement(name);
    EXPECT_NE(e, nullptr) << name;
    static const _SKIN_ELEMENT kMissing;
    return e != nullptr ? *e : kMissing;
  }

  FakeHost host;
  skin::_SKIN_MANAGER skin{&host};
};

TEST_F(PagesTest, EveryNameThePagesUseExistsOnceWithItsCommand) {
  const std::vector<std::string> used = FixedElementNames();
  const std::set<std::string> unique(used.begin(), used.end());
  EXPECT_EQ(unique.size(), used.size()) << "a name is listed twice";
  for (const std::string& name : used) EXPECT_NE(skin.FindElement(name), nullptr) << name;
  // Nothing was created twice (a second creation would replace the first).
  EXPECT_EQ(skin.ElementCount(), used.size());

  struct Command {
    std::string name;
    int kind;
    int command;
  };
  const std::vector<Command> commands = {
      {"tab home", skin::EK_TAB, 7},
      {"tab list", skin::EK_TAB, 9},
      {"tab button", skin::EK_TAB, 4},
      {"tab macro", skin::EK_TAB, 5},
      {"tab dpi", skin::EK_TAB, 6},
      {"_close", skin::EK_BUTTON, 1},
      {"function button", skin::EK_RADIO, 55},
      {"function macro", skin::EK_RADIO, 58},
      {"function dpi", skin::EK_RADIO, 56},
      {"bt_backup", skin::EK_BUTTON, 96},
      {"bt_restore", skin::EK_BUTTON, 97},
      {"bt_reset", skin::EK_BUTTON, 98},
      {"profile 4", skin::EK_TAB, 14},
      {"zz_button 10", skin::EK_CALLOUT, 110},
      {"list macro", skin::EK_LIST, 99},
      {"list macro 3", skin::EK_LIST, 99},
      {"bt_defaults", skin::EK_BUTTON, 92},
      {"bt_nofunc", skin::EK_BUTTON, 93},
      {"list macro 2", skin::EK_LIST, 90},
      {"list macro edit", skin::EK_LIST, 91},
      {"list macro pc", skin::EK_LIST, 92},
      {"record check", skin::EK_CHECK, 41},
      {"icon tool 5", skin::EK_BUTTON, 205},
      {"icon tool delete", skin::EK_BUTTON, 215},
      {"icon tool stop", skin::EK_BUTTON, 211},
      {"dpi level 4", skin::EK_TAB, 33},
      {"dpi x", skin::EK_SLIDER, 20},
      {"dpi y value", skin::EK_SPIN, 23},
      {"x y indep", skin::EK_CHECK, 40},
      {"angle snap", skin::EK_CHECK, 42},
      {"report rate", skin::EK_SLIDER, 24},
      {"wheel rate", skin::EK_SLIDER, 25},
      {"device not found", skin::EK_TOGGLE, 0},
      {"memory process bar", skin::EK_PROGRESS, 0},
  };
  for (const Command& c : commands) {
    EXPECT_EQ(E(c.name).kind, c.kind) << c.name;
    EXPECT_EQ(E(c.name).commandId, c.command) << c.name;
  }
}

TEST_F(PagesTest, PlacesOtherBehaviourDependsOn) {
  for (int i = 0; i < 5; ++i) {
    const char* tabs[] = {"tab home", "tab list", "tab button", "tab macro", "tab dpi"};
    EXPECT_EQ(E(tabs[i]).x, 0);
    EXPECT_EQ(E(tabs[i]).y, 46 + 120 * i);
    EXPECT_EQ(E(names::Profile(i)).x, 250 + 110 * i);
    EXPECT_EQ(E(names::Profile(i)).y, 50);
  }
  EXPECT_EQ(E("_close").x, 983);
  EXPECT_EQ(E("dpi level 4").y, 85);
  EXPECT_EQ(E("dpi level 1").y, 364);
  EXPECT_EQ(E("static x0").y, 364 + 43);
  EXPECT_EQ(E("device not found").x, 270);
  EXPECT_EQ(E("device not found").width, 460);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(E(names::PaletteTool(i)).y, 158 + 40 * i);
  // Assigned-function lines end at x = 740 on the lists, at y 205 and 420.
  const _SKIN_ELEMENT& builtIn = E("list macro");
  const _SKIN_ELEMENT& macros = E("list macro 3");
  EXPECT_EQ(builtIn.x, 740);
  EXPECT_LE(builtIn.y, 205);
  EXPECT_GE(builtIn.y + builtIn.height, 205);
  EXPECT_LE(macros.y, 420);
  EXPECT_GE(macros.y + macros.height, 420);
}

TEST_F(PagesTest, NoMouseAndEmptyListShowsPage99WithHomeAndCloseOnly) {
  int requested = kPageButtons;
  EXPECT_EQ(SwitchPage(skin, requested, false, 0), kPageNoDevice);
  EXPECT_EQ(requested, kPageDeviceList);
  EXPECT_EQ(skin.currentPage, kPageNoDevice);
  EXPECT_EQ(VisibleEverywhere(), (std::set<std::string>{"tab home", "_close"}));
  EXPECT_EQ(SelectedTabs(), (std::set<std::string>{"tab home"}));
}

TEST_F(PagesTest, MiceListedButNoneSelectedShowsTheDeviceList) {
  int requested = kPageDpi;
  EXPECT_EQ(SwitchPage(skin, requested, false, 2), kPageDeviceList);
  EXPECT_EQ(VisibleEverywhere(), (std::set<std::string>{"tab home", "_close"}));
}

TEST_F(PagesTest, WithAMouseSelectedExactlyTheRequestedTabIsSelected) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "tab button"}, {1, "tab macro"}, {2, "tab dpi"}, {3, "tab home"}, {5, "tab list"}};
  for (const auto& [page, tab] : cases) {
    int requested = page;
    EXPECT_EQ(SwitchPage(skin, requested, true, 1), page);
    EXPECT_EQ(SelectedTabs(), (std::set<std::string>{tab}));
    EXPECT_EQ(VisibleEverywhere().size(), 6u);
  }
}

TEST_F(PagesTest, Za6HidesPositionsFiveAndSixAndStacksTheOthersInOrder) {
  ApplyFamilyLayout(skin, "za6");
  for (int b = 0; b < kButtonCount; ++b) {
    for (const std::string& n :
         {names::ButtonLabel(b), names::ButtonIcon(b), names::ButtonIconLit(b),
          names::ButtonOverlay(b), names::ButtonOverlayLit(b)}) {
      if (b == 5 || b == 6) {
        EXPECT_EQ(E(n).visible, 0) << n;
      }
    }
    if (b == 5 || b == 6) continue;
    const int row = b < 5 ? b : b - 2;
    EXPECT_EQ(E(names::ButtonLabel(b)).x, 375);
    EXPECT_EQ(E(names::ButtonLabel(b)).y, 107 + 54 * row);
  }
  EXPECT_EQ(E("_mouse 2").images[0], skin::LoadSkinImage(LayoutFor("za6").buttonPictureId));
  // Selecting any label never shows the icons of 5 and 6.
  for (int b = 0; b < kButtonCount; ++b) {
    ShowButtonSelection(skin, b, "za6");
    for (int hidden : {5, 6}) {
      EXPECT_EQ(E(names::ButtonIcon(hidden)).visible, 0);
      EXPECT_EQ(E(names::ButtonIconLit(hidden)).visible, 0);
      EXPECT_EQ(E(names::ButtonOverlay(hidden)).visible, 0);
      EXPECT_EQ(E(names::ButtonOverlayLit(hidden)).visible, 0);
    }
  }
}

TEST_F(PagesTest, OtherFamiliesShowElevenLabelsWithRowsThreeAndFourSwapped) {
  ApplyFamilyLayout(skin, "za6");
  ApplyFamilyLayout(skin, "rv10");
  for (int b = 0; b < kButtonCount; ++b) {
    const int row = b == 3 ? 4 : b == 4 ? 3 : b;
    EXPECT_EQ(E(names::ButtonLabel(b)).visible, 1);
    EXPECT_EQ(E(names::ButtonLabel(b)).x, 420);
    EXPECT_EQ(E(names::ButtonLabel(b)).y, 178 + 44 * row);
    const ButtonPlace place = PlaceButton(LayoutFor("rv10"), b);
    EXPECT_EQ(E(names::ButtonLabel(b)).linePoints,
              (std::array<int, 4>{place.line.targetX, place.line.targetY, place.line.bendX,
                                  place.line.bendY}));
    EXPECT_EQ(E(names::ButtonOverlay(b)).x, place.overlay.x);
  }
  ShowButtonSelection(skin, 6, "rv10");
  EXPECT_EQ(E(names::ButtonIconLit(6)).visible, 1);
  EXPECT_EQ(E(names::ButtonIcon(6)).visible, 0);
  EXPECT_EQ(E(names::ButtonIcon(5)).visible, 1);
}

TEST_F(PagesTest, DevicePanelsFollowTheListAndCarryTheirMouse) {
  device::DeviceListEntry a{"path-a", "za6", "ZA6 - Wired  Mouse", " , EEPROM: 8K", 1, 60,
                            0x2000,   0x1234};
  device::DeviceListEntry b{"path-b", "rv10", "ZT-50XQN", " , EEPROM: 16K", 8, 60, 0x4000, 1};
  ShowDevicePanels(skin, {a, b}, 1);
  const _SKIN_ELEMENT& first = E("device 0");
  EXPECT_EQ(first.commandId, 50);
  EXPECT_EQ(first.kind, skin::EK_RADIO);
  EXPECT_EQ(first.page, kPageDeviceList);
  EXPECT_EQ(first.devicePath, "path-a");
  EXPECT_EQ(first.familyCode, "za6");
  EXPECT_EQ(first.value, 0x2000);
  EXPECT_EQ(first.text, "ZA6 - Wired  Mouse , EEPROM: 8K");
  EXPECT_EQ(first.selected, 0);
  EXPECT_EQ(E("device 1").y, 120 + 195);
  EXPECT_EQ(E("device 1").selected, 1);
  ShowDevicePanels(skin, {b}, -1);
  EXPECT_EQ(E("device 0").devicePath, "path-b");
  EXPECT_EQ(skin.FindElement("device 1"), nullptr);
}

}  // namespace
}  // namespace vexmo::pages
