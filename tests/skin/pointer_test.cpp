// Pointer, wheel, key and animation sequences with a fake window and clock.
#include <gtest/gtest.h>

#include "skin/skin_manager.h"
#include "skin/typed_number.h"
#include "skin_fakes.h"

namespace vexmo::skin {
namespace {

using testing::EnsureGuiApp;
using testing::FakeHost;

// Button bits combined into the held-buttons mask passed with each pointer event.
constexpr int kLeft = 1;
constexpr int kRight = 2;
// Image id used as the slider thumb in the slider test.
constexpr int kThumb10x16 = 903;

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApp(); }

  // Press sets the button's bit before the call and Release clears it, so the mask passed shows
  // the buttons held after the event; kind 1 marks pointer input.
  void Press(int x, int y, int button = kLeft) {
    host.pointer = QPoint(x, y);
    buttons |= button;
    skin.PointerInput(button, 1, buttons);
  }
  void Release(int x, int y, int button = kLeft) {
    host.pointer = QPoint(x, y);
    buttons &= ~button;
    skin.PointerInput(button, 1, buttons);
  }
  void Move(int x, int y) {
    host.pointer = QPoint(x, y);
    // Passes 0 as the button, so only the position and the held mask reach the skin.
    skin.PointerInput(0, 1, buttons);
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  // Wheel and key input share the entry point with kinds 2 and 3; a key passes its code as the
  // third argument.
  void Wheel(int steps) { skin.PointerInput(steps, 2, 0); }
  void Key(int key) { skin.PointerInput(0, 3, key); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) skin.AnimationTick();
  }

  // A list at (0, 0), 300 x 200 (6 visible rows), with `count` rows "r0".."rN".
  _SKIN_ELEMENT* List(const std::string& name, int count, int page = 0) {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, name, EK_LIST, 0, 0, "", page, 99);
    skin.SetSize(name, 300, 200);
    for (int i = 0; i < count; ++i) {
      // Row i gets the text "r" + i and id i + 1; rows are 34 px high, so y 10 is row 0, y 80 row
      // 2, y 120 row 3 and y 190 row 5.
      skin.AddTreeRow(list, "r" + std::to_string(i), i + 1, 0, 0, i, 0);
    }
    return list;
  }

  // A macro list at (0, 0), 300 x 200, scrolled to its first instruction row.
  _SKIN_ELEMENT* MacroList(const std::vector<std::array<std::uint8_t, 4>>& codes) {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, "edit", EK_LIST, 0, 0, "", 0, 91);
    list->macroList = 1;
    list->dragSource = 1;
    list->editable = 1;
    skin.SetSize("edit", 300, 200);
    for (const auto& code : codes) {
      // Row size follows the opcode: 137 takes 3 bytes, 0 to 7 take 1, others 2; e.g. opcodes 4,
      // 0x83, 0x83 sit at offsets 0, 1, 3.
      const int size = code[0] == 137 ? 3 : (code[0] <= 7 ? 1 : 2);
      skin.AddListRow("edit", 1, 0, size, code, 0);
    }
    // topRow 1 with offset 34 puts row 1 at the top, so y 10 hits row 1 and y 40 row 2.
    list->topRow = 1;
    list->scrollOffset = 34;
    return list;
  }

  FakeHost host;
  _SKIN_MANAGER skin{&host};
  // The held-buttons mask kept between Press and Release.
  int buttons = 0;
};

TEST_F(PointerTest, PressAndReleaseOnTheSameButtonActivatesOnce) {
  _SKIN_ELEMENT* a = skin.CreateImageElement(0, "a", EK_BUTTON, 10, 10, "A", 0, 7);
  skin.CreateImageElement(0, "b", EK_BUTTON, 200, 10, "B", 0, 8);
  // Press sets pointerState 2; release on the same button dispatches one SE_ACTIVATE with id 7 and
  // leaves the hover state 1.
  Press(20, 20);
  EXPECT_EQ(a->pointerState, 2);
  Release(20, 20);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0], (testing::Dispatched{7, a, nullptr, SE_ACTIVATE}));
  EXPECT_EQ(a->pointerState, 1);
  EXPECT_EQ(host.cursor, kCursorInteractive);

  host.events.clear();
  Ticks(30);  // past the double-click window
  Press(20, 20);
  // Releasing over the other button dispatches nothing to either.
  Release(220, 20);
  EXPECT_TRUE(host.events.empty());
}

TEST_F(PointerTest, ClickDispatchNeedsForegroundAndInteractionOrAlwaysActive) {
  struct Case {
    bool foreground;
    int interaction;
    int alwaysActive;
    bool activates;
  };
  // Only the first and last cases activate: foreground is always needed, and alwaysActive replaces
  // disabled interaction.
  for (const Case c : {Case{true, 1, 0, true}, Case{false, 1, 0, false}, Case{true, 0, 0, false},
                       Case{true, 0, 1, true}}) {
    _SKIN_ELEMENT* b = skin.CreateImageElement(0, "b", EK_BUTTON, 10, 10, "", 0, 7);
    b->alwaysActive = c.alwaysActive;
    host.foreground = c.foreground;
    skin.interactionEnabled = c.interaction;
    host.events.clear();
    Click(20, 20);
    EXPECT_EQ(host.events.size(), c.activates ? 1u : 0u)
        << c.foreground << c.interaction << c.alwaysActive;
  }
}

TEST_F(PointerTest, CheckBoxesAnswerOnlyOnTheirBoxImage) {
  constexpr int kBox16 = 905;
  // The check box is on page 2, so the current page is set to match before clicking.
  _SKIN_ELEMENT* check =
      skin.CreateCheckBox("x y indep", 2, "X and Y", 100, 100, 150, 20, 0, kBox16, 906, 40);
  skin.currentPage = 2;
  // The box sits at (100, 102), 16 x 16, and is hit one pixel past its size.
  for (auto [x, y, hits] : {std::tuple{100, 102, true}, std::tuple{116, 118, true},
                            std::tuple{117, 110, false}, std::tuple{200, 110, false}}) {
    host.events.clear();
    Click(x, y);
    // Ticks(40) keeps each click out of the previous one's double-click window.
    Ticks(40);
    EXPECT_EQ(host.events.size(), hits ? 1u : 0u) << x << "," << y;
    if (hits) {
      EXPECT_EQ(host.events[0].element, check);
    }
  }
}

TEST_F(PointerTest, DragStartsOnlyAfterMovingMoreThanThreePixels) {
  struct Case {
    int dx, dy;
    bool starts;
  };
  // The threshold is per axis: (3, 3) is over 4 px away yet starts nothing, while 4 px on one axis
  // starts the drag.
  for (const Case c : {Case{3, 0, false}, Case{0, -3, false}, Case{3, 3, false}, Case{4, 0, true},
                       Case{0, -4, true}}) {
    _SKIN_ELEMENT* icon = skin.CreateImageElement(0, "icon", EK_BUTTON, 100, 100, "", 0, 200);
    icon->dragSource = 1;
    host.events.clear();
    Press(150, 110);
    Move(150 + c.dx, 110 + c.dy);
    EXPECT_EQ(skin.dragState == DragState::Dragging, c.starts) << c.dx << "," << c.dy;
    EXPECT_EQ(host.EventKinds(),
              c.starts ? std::vector<SkinEvent>{SE_DRAG_START} : std::vector<SkinEvent>{});
    Release(150 + c.dx, 110 + c.dy);
  }
}

TEST_F(PointerTest, OnlyPlainRowsOfADragSourceListCanBeDragged) {
  struct Case {
    const char* text;
    int id;
    bool starts;
  };
  // Rows with kFixedRowId or text starting with _@ can't be dragged.
  for (const Case c :
       {Case{"plain", 5, true}, Case{"fixed", kFixedRowId, false}, Case{"_@group", 5, false}}) {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, "list", EK_LIST, 0, 0, "", 0, 99);
    skin.SetSize("list", 300, 200);
    list->dragSource = 1;
    skin.AddTreeRow(list, c.text, c.id, 0, 0, 0, 0);
    Press(50, 10);
    Move(50, 20);
    EXPECT_EQ(skin.dragState == DragState::Dragging, c.starts) << c.text;
    Release(50, 20);
  }
}

class DragDropTest : public PointerTest {
 protected:
  void SetUp() override {
    PointerTest::SetUp();
    // Pressing at y 50 picks row 1 and a 10 px move starts the drag, so each test of this fixture
    // begins mid-drag.
    list = List("list macro", 10);
    list->dragSource = 1;
    label = skin.CreateCalloutLabel("zz_button 0", 0, 420, 178, 290, 32, 0xFFFFFFFF, 0xFF00FF00,
                                    0xFF303030, 0, "Left", 300, 200, -1, 190, 0, 100, 100);
    Press(50, 50);
    Move(50, 60);
  }
  _SKIN_ELEMENT* list = nullptr;
  _SKIN_ELEMENT* label = nullptr;
};

TEST_F(DragDropTest, DroppingARowOnALabelHighlightsItAndDispatchesTheDrop) {
  EXPECT_EQ(list->selectedRow, 1);
  EXPECT_EQ(host.cursor, kCursorDragging);
  // (430, 190) lies inside the label placed at (420, 178), so it becomes the drop target.
  Move(430, 190);
  EXPECT_EQ(skin.dropTarget, label);
  Release(430, 190);
  // Both events carry the list's id 99, the start with the list itself as target and the drop with
  // the label; the label is left as the pressed element.
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0], (testing::Dispatched{99, list, list, SE_DRAG_START}));
  EXPECT_EQ(host.events[1], (testing::Dispatched{99, list, label, SE_DROP}));
  EXPECT_EQ(skin.dragState, DragState::Idle);
  EXPECT_EQ(skin.pressedElement, label);
}

TEST_F(DragDropTest, ReleasingOverEmptyBackgroundCancelsTheDrag) {
  // Outside every element the drag ends with SE_DRAG_CANCEL on the list and the default cursor.
  Move(900, 600);
  Release(900, 600);
  EXPECT_EQ(host.EventKinds(), (std::vector<SkinEvent>{SE_DRAG_START, SE_DRAG_CANCEL}));
  EXPECT_EQ(host.events[1].element, list);
  EXPECT_EQ(host.cursor, kCursorDefault);
}

TEST_F(PointerTest, DoubleClickWindowIsThirtyTicksAndNeedsADragSourceList) {
  struct Case {
    int dragSource;
    int ticksBetween;
    bool edits;
  };
  // 20 ticks lies inside the 30-tick window, 40 past it; the third case's list isn't a drag
  // source.
  for (const Case c : {Case{1, 20, true}, Case{1, 40, false}, Case{0, 20, false}}) {
    _SKIN_ELEMENT* list = List("names", 10);
    list->editable = 1;
    list->dragSource = c.dragSource;
    host.editVisible = false;
    host.events.clear();
    Click(50, 50);
    Ticks(c.ticksBetween);
    Click(50, 50);
    EXPECT_EQ(host.editVisible, c.edits) << c.dragSource << " " << c.ticksBetween;
    if (c.edits) {
      // The editor opens with the text of row 1, the row under y 50.
      EXPECT_EQ(host.edit.text, "r1");
    }
    // Lists edit on the second click instead of dispatching a double click.
    for (const auto& d : host.events) EXPECT_NE(d.event, SE_DOUBLE_CLICK);
    Ticks(40);
  }
}

TEST_F(PointerTest, SecondClickOnANonEditableElementDispatchesDoubleClick) {
  _SKIN_ELEMENT* b = skin.CreateImageElement(0, "b", EK_BUTTON, 10, 10, "", 0, 7);
  Click(20, 20);
  Ticks(5);
  Click(20, 20);
  // A second click inside the window dispatches the double click between the two activations and
  // clears clickedElement.
  EXPECT_EQ(host.EventKinds(), (std::vector<SkinEvent>{SE_ACTIVATE, SE_DOUBLE_CLICK, SE_ACTIVATE}));
  EXPECT_EQ(host.events[1].element, b);
  EXPECT_EQ(skin.clickedElement, nullptr);
}

TEST_F(PointerTest, EditingAButtonCaptionCommitsOnEnterAndCancelsOnEscape) {
  _SKIN_ELEMENT* b = skin.CreateImageElement(0, "profile 0", EK_TAB, 10, 10, "old", 0, 10);
  b->editable = 1;
  b->editMaxChars = 7;
  Click(20, 20);
  Click(20, 20);
  ASSERT_TRUE(host.editVisible);
  // The edit box is inset 2 px from the tab at x 10, 96 px wide, and its height, font size plus 4,
  // is centred in 32 px.
  const int d = FontPixelSize(0) + 4;
  EXPECT_EQ(host.edit.area, QRect(12, 10 + (32 - d) / 2, 96, d));
  EXPECT_EQ(host.edit.maxChars, 7);
  EXPECT_FALSE(host.edit.numbersOnly);
  host.edit.text = "new";
  // Key 27 hides the editor and keeps the old caption.
  Key(27);
  EXPECT_FALSE(host.editVisible);
  EXPECT_EQ(b->text, "old");

  Click(20, 20);
  Click(20, 20);
  host.edit.text = "new";
  host.events.clear();
  Press(500, 500);  // outside the box: commits and does nothing else
  EXPECT_EQ(b->text, "new");
  EXPECT_EQ(host.EventKinds(), std::vector<SkinEvent>{SE_EDITED});
  EXPECT_FALSE(host.editVisible);
}

TEST_F(PointerTest, WheelStepsAccelerateWithinTwentyMillisecondsAndClamp) {
  _SKIN_ELEMENT* list = List("list", 40);
  host.pointer = QPoint(50, 50);
  // One step moves one row; after a 1 s pause, steps 19 ms apart accelerate: top rows 1, 10, 27,
  // then 36, where the 40-row list clamps.
  Wheel(1);
  EXPECT_EQ(list->topRow, 1);
  list->topRow = 0;
  host.now += 1000;
  std::vector<int> tops;
  for (int i = 0; i < 4; ++i) {
    Wheel(1);
    tops.push_back(list->topRow);
    host.now += 19;
  }
  EXPECT_EQ(tops, (std::vector<int>{1, 10, 27, 36}));
  // A 20 ms gap ends the acceleration, so -1 moves back a single row to 35.
  host.now += 20;
  Wheel(-1);
  EXPECT_EQ(list->topRow, 35);
  // In the background the wheel moves nothing.
  host.foreground = false;
  host.now += 100;
  Wheel(1);
  EXPECT_EQ(list->topRow, 35);
}

TEST_F(PointerTest, ListScrollingAnimatesTowardsTheTopRowAndFadesTheIndicator) {
  _SKIN_ELEMENT* list = List("list", 40);
  list->topRow = 30;  // 1020 px away
  std::vector<int> offsets;
  // The offset moves 165 px per tick toward 30 rows * 34 px = 1020.
  for (int i = 0; i < 5; ++i) {
    skin.AnimationTick();
    offsets.push_back(list->scrollOffset);
  }
  EXPECT_EQ(offsets, (std::vector<int>{165, 330, 495, 660, 825}));
  // Given enough ticks the offset lands exactly on 1020, the indicator has faded out and no
  // animation is left.
  Ticks(200);
  EXPECT_EQ(list->scrollOffset, 1020);
  EXPECT_EQ(list->scrollBarFade, 0);
  EXPECT_FALSE(skin.NeedsAnimation());
}

TEST_F(PointerTest, HeldSpinArrowRepeatsAfterTwentyOneTicksThenEverySix) {
  _SKIN_ELEMENT* spin = skin.CreateSpinBox(1, 0, "spin", 0, 0, 100, 40, 0, 100, 0, 0, 0, 0, 22);
  spin->value = 10;
  Press(88, 5);  // up arrow: centre 88, top half above y + h/2 - 6
  ASSERT_EQ(skin.spinDirection, 1);
  std::vector<int> stepTicks;
  // Steps come at tick 1, then 21 ticks later at 22, then every 6: five steps take the value from
  // 10 to 15.
  for (int tick = 1; tick <= 40; ++tick) {
    const std::size_t before = host.events.size();
    skin.AnimationTick();
    if (host.events.size() != before) stepTicks.push_back(tick);
  }
  EXPECT_EQ(stepTicks, (std::vector<int>{1, 22, 28, 34, 40}));
  EXPECT_EQ(spin->value, 15);
  // Lowering the maximum to 16 stops the held arrow there.
  spin->maxValue = 16;
  Ticks(30);
  EXPECT_EQ(spin->value, 16);
  // Release ends the repeat.
  Release(88, 5);
  Ticks(30);
  EXPECT_EQ(spin->value, 16);
}

TEST_F(PointerTest, DownArrowStepsDownToTheLowerLimit) {
  // Step and minimum are both 90; y 35 lies in the lower half, the down arrow, and 60 ticks step
  // from 180 to 90 and stay there.
  _SKIN_ELEMENT* spin = skin.CreateSpinBox(90, 0, "spin", 0, 0, 100, 40, 90, 5040, 0, 0, 0, 0, 22);
  spin->value = 180;
  Press(88, 35);
  ASSERT_EQ(skin.spinDirection, -1);
  Ticks(60);
  EXPECT_EQ(spin->value, 90);
}

TEST_F(PointerTest, TooltipShowsAfterElevenTicksAndVanishesAfterFourHundredTwenty) {
  _SKIN_ELEMENT* b = skin.CreateImageElement(0, "b", EK_BUTTON, 400, 300, "", 0, 7);
  b->hasTooltip = 1;
  b->tooltipText = "Save the memory";
  // Entering the element arms a 420-tick counter; the tip appears on tick 11 and is gone on tick
  // 420 (10 + 1 + 408 + 1).
  Move(410, 310);
  EXPECT_EQ(skin.tooltipTicks, 420);
  EXPECT_EQ(skin.tooltipText, "Save the memory");
  // The box sits above the element's top at y 300, centred on x 450.
  EXPECT_LT(skin.tooltipRect.bottom(), 300.0);
  EXPECT_NEAR(skin.tooltipRect.center().x(), 450.0, 0.5);
  Ticks(10);
  EXPECT_FALSE(skin.TooltipShowing());
  Ticks(1);
  EXPECT_TRUE(skin.TooltipShowing());
  Ticks(408);
  EXPECT_TRUE(skin.TooltipShowing());
  Ticks(1);
  EXPECT_FALSE(skin.TooltipShowing());
}

TEST_F(PointerTest, TheTooltipOfAnElementHiddenUnderThePointerEndsWithIt) {
  _SKIN_ELEMENT* stop = skin.CreateImageElement(0, "stop", EK_BUTTON, 400, 300, "", 0, 7);
  stop->hasTooltip = 1;
  stop->tooltipText = "Stop recording";
  Move(410, 310);
  Ticks(20);
  ASSERT_TRUE(skin.TooltipShowing());
  // Hiding the element under the pointer ends its tooltip on the next tick and zeroes the counter.
  skin.SetVisible("stop", 0);
  Ticks(1);
  EXPECT_FALSE(skin.TooltipShowing());
  EXPECT_EQ(skin.tooltipTicks, 0);
}

TEST_F(PointerTest, TooltipBoxStaysInsideTheWindow) {
  _SKIN_ELEMENT* b = skin.CreateImageElement(0, "b", EK_BUTTON, 960, 300, "", 0, 7);
  b->hasTooltip = 1;
  b->tooltipText = "A rather long tooltip text near the right edge";
  Move(970, 310);
  // The box is kept left of x 995 although the element sits near the right side.
  EXPECT_LE(skin.tooltipRect.right(), 995.0);
}

TEST_F(PointerTest, SliderFollowsThePointerInStepsAndClamps) {
  _SKIN_ELEMENT* s = skin.CreateSlider("dpi x", 0, 100, 100, 200, 10, 0, 0, 0, kThumb10x16, 0, 20);
  s->maxValue = 100;
  // thumb left = 50 * 200 / 100 + 100 - 5 = 195
  Press(200, 105);
  EXPECT_EQ(s->value, 52);  // (200 - 195) / 2 steps
  Move(220, 105);           // thumb left now 199
  EXPECT_EQ(s->value, 62);
  Move(500, 105);
  EXPECT_EQ(s->value, 100);
  // The press and both moves changed the value, and each dispatched an activation.
  EXPECT_EQ(host.EventKinds(), (std::vector<SkinEvent>(3, SE_ACTIVATE)));
  // In the background the slider ignores the pointer.
  host.foreground = false;
  Move(100, 105);
  EXPECT_EQ(s->value, 100);
}

TEST_F(PointerTest, PressingAPlainListSelectsOnceAndActivates) {
  _SKIN_ELEMENT* list = List("list", 10);
  // The press at y 80 selects row 2; moving over row 3 before release changes nothing, and release
  // dispatches one activation.
  Press(50, 80);  // row 2
  Move(50, 120);  // row 3: the press already changed the selection
  Release(50, 120);
  EXPECT_EQ(list->selectedRow, 2);
  EXPECT_EQ(host.EventKinds(), std::vector<SkinEvent>{SE_ACTIVATE});
  Press(50, 190, kRight);  // right press selects without dispatch
  EXPECT_EQ(list->selectedRow, 5);
  EXPECT_EQ(host.events.size(), 1u);
}

TEST_F(PointerTest, DeleteOnTheFirstVisibleMacroRowScrollsUpInsteadOfDeleting) {
  // Row 0 has opcode 4 (1 byte), rows 1 to 19 take 2 bytes each.
  std::vector<std::array<std::uint8_t, 4>> codes(20, {0x83, 4, 0, 0});
  codes[0] = {4, 0, 0, 0};
  _SKIN_ELEMENT* list = MacroList(codes);
  skin.pressedElement = list;
  list->topRow = 3;
  list->selectedRow = 3;
  // Key 46 on the top visible row scrolls up one row instead of deleting, so all 20 rows stay.
  Key(46);
  EXPECT_EQ(list->rowCount(), 20);
  EXPECT_EQ(list->topRow, 2);
  list->selectedRow = 5;
  // Deleting row 5 leaves the new row 5 at offset 1 + 4 * 2 = 9: row 0 plus rows 1 to 4.
  Key(46);
  EXPECT_EQ(list->rowCount(), 19);
  EXPECT_EQ(list->rows[5].offset, 1 + 4 * 2);
}

TEST_F(PointerTest, DeleteOnARenamableListAsksTheDispatcherExceptForFixedRows) {
  _SKIN_ELEMENT* list = List("list macro 2", 3);
  list->renameRows = 1;
  // Only row 1's delete dispatches SE_DELETE; the list is left to the dispatcher and keeps its 3
  // rows.
  list->rows[2].id = kFixedRowId;
  skin.pressedElement = list;
  list->selectedRow = 1;
  Key(46);
  list->selectedRow = 2;
  Key(46);
  EXPECT_EQ(host.EventKinds(), std::vector<SkinEvent>{SE_DELETE});
  EXPECT_EQ(list->rowCount(), 3);
}

TEST_F(PointerTest, WaitRowsAreEditedAsNumbersAndStoredClamped) {
  struct Case {
    const char* typed;
    int opcode, size, low, high;
  };
  // 300 = 1 * 256 + 44 needs opcode 137 and three bytes, -5 clamps to 0, 99999 clamps to 65535 =
  // 255, 255, and 7 fits opcode 136 with two bytes.
  for (const Case c : {Case{"300", 137, 3, 44, 1}, Case{"-5", 136, 2, 0, 0},
                       Case{"99999", 137, 3, 255, 255}, Case{"7", 136, 2, 7, 0}}) {
    _SKIN_ELEMENT* list = MacroList({{4, 0, 0, 0}, {136, 10, 0, 0}, {0x83, 4, 0, 0}});
    host.events.clear();
    Click(50, 10);  // row 1
    Click(50, 10);
    ASSERT_TRUE(host.editVisible) << c.typed;
    EXPECT_EQ(host.edit.text, "10");
    EXPECT_TRUE(host.edit.numbersOnly);
    EXPECT_EQ(host.edit.maxChars, 5);
    // The editor starts at x 87 = list x 0 + 5 + 80 + 2.
    EXPECT_EQ(host.edit.area.left(), 0 + 5 + 80 + 2);
    host.edit.text = c.typed;
    // Key 13 commits the typed value.
    Key(13);
    const _LIST_ITEM& row = list->rows[1];
    EXPECT_EQ(row.code[0], c.opcode) << c.typed;
    EXPECT_EQ(row.size, c.size) << c.typed;
    EXPECT_EQ(row.code[1], c.low) << c.typed;
    EXPECT_EQ(row.code[2], c.high) << c.typed;
    // Row 2 moves to 1 + the new size, since row 0 takes 1 byte.
    EXPECT_EQ(list->rows[2].offset, 1 + c.size);
    EXPECT_EQ(host.EventKinds().back(), SE_EDITED);
    Ticks(40);
  }
}

TEST(TypedNumberTest, ReadsLeadingSignedDigitsAndSaturates) {
  // Leading spaces and a sign are read, digits stop at the first non-digit, no digits give 0, and
  // overflow saturates at kTypedIntegerLimit or its negative.
  const std::vector<std::pair<std::string, long long>> cases = {
      {"300", 300},
      {"-5", -5},
      {"  +42ms", 42},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"12 34", 12},
      {"0065535", 65535},
      {"99999999999999999999", kTypedIntegerLimit},
      {"-99999999999999999999", -kTypedIntegerLimit}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseTypedInteger(text), value) << text;
}

TEST_F(PointerTest, SecondClickOnAModeRowCyclesItsOpcode) {
  // Each second click on row 2 steps its opcode 4 to 6 to 5 to 4, dispatching a double click every
  // time and opening no editor.
  _SKIN_ELEMENT* list = MacroList({{4, 0, 0, 0}, {0x83, 4, 0, 0}, {4, 0, 0, 0}});
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    Click(50, 40);  // row 2
    Click(50, 40);
    seen.push_back(list->rows[2].code[0]);
    Ticks(40);
  }
  EXPECT_EQ(seen, (std::vector<int>{6, 5, 4, 6}));
  EXPECT_FALSE(host.editVisible);
  int doubles = 0;
  for (const auto& d : host.events) doubles += d.event == SE_DOUBLE_CLICK ? 1 : 0;
  EXPECT_EQ(doubles, 4);
}

TEST_F(PointerTest, TreeListGroupRowTogglesOnPress) {
  _SKIN_ELEMENT* tree = skin.CreateImageElement(0, "pc", EK_LIST, 0, 0, "", 0, 92);
  tree->treeList = 1;
  skin.SetSize("pc", 300, 200);
  // With a group row and one member the list has 2 rows; the first click keeps 2, the second, 40
  // ticks later, leaves only the group row.
  skin.AddTreeRow(tree, "_@Games", 0, 0, 0, 0, 0);
  skin.AddTreeRow(tree, "m1", 1, 0, 0, 0, 0);
  Click(50, 10);
  EXPECT_EQ(tree->rowCount(), 2);
  Ticks(40);
  Click(50, 10);
  EXPECT_EQ(tree->rowCount(), 1);
}

}  // namespace
}  // namespace vexmo::skin
