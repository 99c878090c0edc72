// Element store: creation defaults, element operations, rows and invalidation areas.
#include <gtest/gtest.h>

#include "skin/skin_manager.h"
#include "skin_fakes.h"

namespace vexmo::skin {
namespace {

using testing::EnsureGuiApp;
using testing::FakeHost;

// Resource ids; 12345 is used throughout as an id that has no resource.
constexpr int kRed40x20 = 901;
constexpr int kGreen40x20 = 902;
constexpr int kThumb10x16 = 903;
constexpr int kPanel60x24 = 904;
constexpr int kEmptyFile = 907;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApp(); }
  FakeHost host;
  _SKIN_MANAGER skin{&host};
};

TEST_F(StoreTest, LoadSkinImageReadsResourcesAndYieldsNullForMissingOrEmpty) {
  EXPECT_EQ(LoadSkinImage(kRed40x20).size(), QSize(40, 20));
  EXPECT_TRUE(LoadSkinImage(kEmptyFile).isNull());
  EXPECT_TRUE(LoadSkinImage(12345).isNull());
}

TEST_F(StoreTest, IconTableStopsAtEndMarkerAndKeepsMissingAsNull) {
  // Reading stops at -1, so kGreen40x20 after the marker is never loaded, and the missing 12345
  // leaves a null slot in place.
  skin.LoadIconTable({kRed40x20, 12345, kThumb10x16, -1, kGreen40x20});
  EXPECT_FALSE(skin.icons[0].isNull());
  EXPECT_TRUE(skin.icons[1].isNull());
  EXPECT_EQ(skin.icons[2].size(), QSize(10, 16));
  EXPECT_TRUE(skin.icons[3].isNull());
}

TEST_F(StoreTest, ImageElementWithoutImageIsAHundredByThirtyTwoTextButton) {
  // Image id 0 means no image, so the size falls back to 100 by 32.
  _SKIN_ELEMENT* e = skin.CreateImageElement(0, "bt", EK_BUTTON, 5, 6, "Save", 1, 96);
  EXPECT_EQ(e->width, 100);
  EXPECT_EQ(e->height, 32);
  EXPECT_TRUE(e->images[0].isNull());
  // Field defaults of a fresh element.
  EXPECT_EQ(e->editMaxChars, 14);
  EXPECT_EQ(e->assignedFunction, 0xFF00);
  EXPECT_EQ(e->maxValue, 100);
  EXPECT_EQ(e->rowHeight, 34);
  EXPECT_EQ(e->hoverRow, -1);
  EXPECT_EQ(e->familyCode, "rv10");
}

TEST_F(StoreTest, MissingStateImagesReuseTheNormalOne) {
  // The last four ids are the state images 1..4: 0, the missing 12345 and 0 reuse the normal
  // image, and only kGreen40x20 loads its own. The size comes from the 40 by 20 normal image.
  _SKIN_ELEMENT* e = skin.CreateImageElement(kRed40x20, "b", EK_BUTTON, 0, 0, "", 0, 1, 1, 1, 0,
                                             12345, 0, kGreen40x20);
  EXPECT_EQ(e->width, 40);
  EXPECT_EQ(e->height, 20);
  const QImage& normal = e->images[0];
  EXPECT_EQ(e->images[1], normal);
  EXPECT_EQ(e->images[2], normal);  // id given but not found
  EXPECT_EQ(e->images[3], normal);
  EXPECT_NE(e->images[4], normal);
  EXPECT_EQ(e->images[4], LoadSkinImage(kGreen40x20));
}

TEST_F(StoreTest, ListsGetFontEightAndVisibleRowsFromTheirHeight) {
  // visibleRows is (height + 1) / rowHeight + 1.
  _SKIN_ELEMENT* list = skin.CreateImageElement(0, "list", EK_LIST, 0, 0, "", 1, 90);
  EXPECT_EQ(list->fontIndex, 8);
  skin.SetSize("list", 300, 200);
  EXPECT_EQ(list->visibleRows, 6);  // (200 + 1) / 34 + 1
}

TEST_F(StoreTest, SpinBoxDefaultsAndBackgroundImageSize) {
  // The value starts at the midpoint of 90..5040 rounded down to a multiple of the step 90: 5130 /
  // 2 = 2565, 2565 / 90 = 28, and 28 * 90 = 2520. The size comes from the 60 by 24 background
  // image.
  _SKIN_ELEMENT* spin = skin.CreateSpinBox(90, 10, "dpi", 2, 20, 200, 50, 90, 5040, 0xFFFFFFFF,
                                           0xFF202020, 0, 0xFFFF0000, 22, kPanel60x24);
  EXPECT_EQ(spin->width, 60);
  EXPECT_EQ(spin->height, 24);
  EXPECT_EQ(spin->minLimit, 90);
  EXPECT_EQ(spin->value, 2520);  // ((90 + 5040) / 2 / 90) * 90
  const int c = 10 + 60 - 12;
  EXPECT_EQ(spin->upArrow[0], QPoint(c, 22));
  EXPECT_EQ(spin->downArrow[2], QPoint(c + 4, 20 + 12 + 8));
  // Moving recomputes both arrow triangles from the new corner.
  skin.MoveSpinBox("dpi", 100, 200);
  EXPECT_EQ(spin->upArrow[1], QPoint(100 + 60 - 14 - 6, 200 + 12 - 2));
  EXPECT_EQ(spin->downArrow[0], QPoint(146, 200 + 24 - 5));
}

TEST_F(StoreTest, SetRangeResetsValueAndLimitsToTheMinimum) {
  // SetRange takes max, step and min in that order, and resets the value to the minimum even
  // though it was 77.
  skin.CreateSlider("s", 2, 0, 0, 300, 10, 0, 0, 0, kThumb10x16, 0, 20);
  skin.SetValue("s", 77);
  skin.SetRange("s", 5040, 90, 180);
  const _SKIN_ELEMENT* s = skin.FindElement("s");
  EXPECT_EQ(s->maxValue, 5040);
  EXPECT_EQ(s->step, 90);
  EXPECT_EQ(s->minValue, 180);
  EXPECT_EQ(s->minLimit, 180);
  EXPECT_EQ(s->value, 180);
}

TEST_F(StoreTest, SecondElementOfTheSameNameReplacesTheFirstEverywhere) {
  skin.CreateTextLabel("x", 0, "first", 0, 0, 0, 10, 10, 0, 0);
  _SKIN_ELEMENT* second = skin.CreateTextLabel("x", 0, "second", 0, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(skin.FindElement("x"), second);
  EXPECT_EQ(skin.ElementCount(), 1u);
}

TEST_F(StoreTest, UnknownNamesAreIgnoredAndDeleteForgetsPointerState) {
  // Each call names no element and must simply do nothing.
  skin.SetText("nothing", "x");
  skin.SetSize("nothing", 1, 1);
  skin.DeleteElement("nothing");
  _SKIN_ELEMENT* b = skin.CreateImageElement(0, "b", EK_BUTTON, 0, 0, "", 0, 1);
  // Deleting must clear these pointers, or they would point at a freed element.
  skin.hoverElement = b;
  skin.pressedElement = b;
  skin.DeleteElement("b");
  EXPECT_EQ(skin.FindElement("b"), nullptr);
  EXPECT_EQ(skin.hoverElement, nullptr);
  EXPECT_EQ(skin.pressedElement, nullptr);
}

TEST_F(StoreTest, SelectionChangesRedrawOnlyWhenTheyChangeSomething) {
  // Setting selected to its current value and SetValue on a button change nothing, so nothing is
  // invalidated.
  skin.CreateImageElement(0, "b", EK_BUTTON, 0, 0, "", 0, 1);
  skin.SetSelected("b", 0);
  skin.SetValue("b", 50);
  EXPECT_TRUE(host.invalidated.empty());
  skin.SetSelected("b", 1);
  // The 100 by 32 button invalidates one pixel wider and taller: (0,0,101,33).
  EXPECT_EQ(host.invalidated, std::vector<QRect>{QRect(0, 0, 101, 33)});
}

TEST_F(StoreTest, SelectInGroupClearsOtherCalloutsAndRadioPanelsOfThatGroupOnly) {
  // "a" and "b" share group 5 and "c" is in group 6. The tab is in group 5 too, but it is neither
  // a callout nor a radio panel, so it keeps its selection.
  _SKIN_ELEMENT* a = skin.CreateRadioPanel("a", 5, 0, 0, 10, 10, "", 0, 0, 0, 5, 55);
  _SKIN_ELEMENT* b = skin.CreateRadioPanel("b", 5, 0, 0, 10, 10, "", 0, 0, 0, 5, 56);
  _SKIN_ELEMENT* other = skin.CreateRadioPanel("c", 5, 0, 0, 10, 10, "", 0, 0, 0, 6, 57);
  _SKIN_ELEMENT* tab = skin.CreateImageElement(0, "t", EK_TAB, 0, 0, "", 5, 4);
  tab->radioGroup = 5;
  tab->selected = 1;
  b->selected = 1;
  other->selected = 1;
  skin.SelectInGroup(a);
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(other->selected, 1);
  EXPECT_EQ(tab->selected, 1);
}

struct InvalidationCase {
  const char* what;
  int kind;
  std::vector<QRect> expected;
};

TEST_F(StoreTest, InvalidationAreasPerKind) {
  // slider: thumb 10 x 16, t = 100 + 5 - 8 = 97
  skin.CreateSlider("slider", 2, 50, 100, 200, 10, 0, 0, 0, kThumb10x16, 0, 20);
  skin.CreateRadioPanel("radio", 5, 50, 100, 200, 80, "", 0, 0, 0, 5, 55);
  skin.CreateCalloutLabel("label", 0, 420, 178, 290, 32, 0, 0, 0, 0, "", 300, 260, -1, 240,
                          kRed40x20, 100, 100);
  const std::vector<InvalidationCase> cases = {
      {"slider", EK_SLIDER, {QRect(QPoint(42, 97), QPoint(289, 152))}},
      {"radio", EK_RADIO, {QRect(QPoint(30, 100), QPoint(279, 229))}},
      {"label",
       EK_CALLOUT,
       {QRect(420, 178, 291, 33), QRect(QPoint(294, 188), QPoint(715, 265)),
        QRect(-1 - 4, 240 - 4, 48, 28), QRect(QPoint(460, 40), QPoint(495, 699))}},
  };
  // Each kind invalidates its own set of rects in a fixed order, so the list is cleared before
  // every redraw.
  for (const InvalidationCase& c : cases) {
    host.invalidated.clear();
    skin.RedrawElement(c.what);
    EXPECT_EQ(host.invalidated, c.expected) << c.what;
  }
}

TEST_F(StoreTest, MacroListsNeverScrollAboveRowOneWhenRedrawn) {
  _SKIN_ELEMENT* list = skin.CreateImageElement(0, "m", EK_LIST, 0, 0, "", 1, 91);
  // With topRow at 0, the redraw lifts it to 1.
  list->macroList = 1;
  list->topRow = 0;
  skin.RedrawElement("m");
  EXPECT_EQ(list->topRow, 1);
}

// ---------------------------------------------------------------- rows

class RowsTest : public StoreTest {
 protected:
  // Sized to 300 by height, so 200 gives (201 / 34) + 1 = 6 visible rows.
  _SKIN_ELEMENT* MacroList(int height = 200) {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, "edit", EK_LIST, 0, 0, "", 1, 91);
    list->macroList = 1;
    skin.SetSize("edit", 300, height);
    return list;
  }
  _SKIN_ELEMENT* TreeList() {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, "tree", EK_LIST, 0, 0, "", 0, 99);
    list->treeList = 1;
    return list;
  }
  static std::vector<std::string> Texts(const std::vector<_LIST_ITEM>& rows) {
    std::vector<std::string> texts;
    for (const _LIST_ITEM& r : rows) texts.push_back(r.text);
    return texts;
  }
};

// Offsets are running sums of the earlier sizes: 0, 1 and 1 + 3 = 4. The placeholder 99s must be
// overwritten.
TEST_F(RowsTest, RenumberRowsSumsThePreviousSizes) {
  _SKIN_ELEMENT* list = MacroList();
  for (int size : {1, 3, 2}) {
    _LIST_ITEM row;
    row.size = size;
    row.offset = 99;
    skin.InsertRow(list, -1, row);
  }
  list->rows[0].offset = 0;
  skin.RenumberRows(list);
  EXPECT_EQ(list->rows[0].offset, 0);
  EXPECT_EQ(list->rows[1].offset, 1);
  EXPECT_EQ(list->rows[2].offset, 4);
}

// The fourth argument is the row size: sizes 1 then six of 2 put row 6 at offset 1 + 5 * 2 = 11.
// The selection follows each new row to 6, and topRow = 6 - 6 + 2 = 2.
TEST_F(RowsTest, AddListRowInsertsAfterTheSelectionOrAppendsAndScrollsIntoView) {
  _SKIN_ELEMENT* list = MacroList();  // 6 visible rows
  skin.AddListRow("edit", 0, 0, 1, {4, 0, 0, 0}, 0);
  for (int i = 0; i < 6; ++i) skin.AddListRow("edit", 0, 0, 2, {136, 10, 0, 0}, 0);
  EXPECT_EQ(list->rowCount(), 7);
  EXPECT_EQ(list->selectedRow, 6);
  EXPECT_EQ(list->topRow, 2);  // 6 - 6 + 2
  EXPECT_EQ(list->scrollOffset, 2 * 34);
  EXPECT_EQ(list->rows[6].offset, 11);
  list->selectedRow = 2;
  // Inserted after selected row 2, at index 3, with size 3: row 4's offset becomes 1 + 2 + 2 + 3 =
  // 8.
  skin.AddListRow("edit", 0, 0, 3, {137, 0, 1, 0}, 0);
  EXPECT_EQ(list->selectedRow, 3);
  EXPECT_EQ(list->rows[3].code[0], 137);
  EXPECT_EQ(list->rows[4].offset, 8);
  list->selectedRow = 2;
  // A second argument of 1 appends at the end regardless of the selection; the end is index 8 of
  // nine rows.
  skin.AddListRow("edit", 1, 0, 1, {131, 4, 0, 0}, 0);
  EXPECT_EQ(list->selectedRow, 8);
  EXPECT_EQ(list->rows.back().code[0], 131);
}

TEST_F(RowsTest, TreeRowsUnderACollapsedGroupStayHiddenUntilExpanded) {
  // The row added before any group stays in allRows but never reaches rows. "_@Mouse" is added
  // expanded and shows Left, while "_@Keys" is collapsed and hides A and B.
  _SKIN_ELEMENT* tree = TreeList();
  skin.AddTreeRow(tree, "orphan", 1, 0, 0, 0, 0);
  skin.AddTreeRow(tree, "_@Mouse", 0, 0, 0, 0, 1);
  skin.AddTreeRow(tree, "Left", 2, 0, 0, 0, 0);
  skin.AddTreeRow(tree, "_@Keys", 0, 0, 0, 0, 0);
  skin.AddTreeRow(tree, "A", 3, 0, 0, 0, 0);
  skin.AddTreeRow(tree, "B", 4, 0, 0, 0, 0);
  EXPECT_EQ(Texts(tree->rows), (std::vector<std::string>{"_@Mouse", "Left", "_@Keys"}));
  EXPECT_EQ(tree->allRows.size(), 6u);
  EXPECT_EQ(tree->allRows[4].allIndex, 4);
  EXPECT_EQ(tree->allRows[3].level, 0);

  // ToggleGroup indexes rows, not allRows: index 2 is "_@Keys", which is allRows[3].
  skin.ToggleGroup(tree, 2);
  EXPECT_EQ(Texts(tree->rows), (std::vector<std::string>{"_@Mouse", "Left", "_@Keys", "A", "B"}));
  EXPECT_EQ(tree->allRows[3].expanded, 1);
  skin.ToggleGroup(tree, 0);  // collapses only up to the next group row
  EXPECT_EQ(Texts(tree->rows), (std::vector<std::string>{"_@Mouse", "_@Keys", "A", "B"}));
  EXPECT_EQ(tree->allRows[1].expanded, 0);
  skin.ToggleGroup(tree, 2);  // a child row: nothing
  skin.ToggleGroup(tree, 9);  // outside: nothing
  EXPECT_EQ(tree->rowCount(), 4);
}

TEST_F(RowsTest, MoveRowAdjustsTheTargetAfterRemoval) {
  _SKIN_ELEMENT* list = TreeList();
  list->treeList = 0;
  for (const char* t : {"a", "b", "c", "d"}) skin.AddTreeRow(list, t, 0, 0, 0, 0, 0);
  // Moving a to 3 removes it first, so it lands at index 2: b c a d. Indexes outside the list are
  // ignored.
  skin.MoveRow(list, 0, 3);
  EXPECT_EQ(Texts(list->rows), (std::vector<std::string>{"b", "c", "a", "d"}));
  skin.MoveRow(list, 3, 0);
  EXPECT_EQ(Texts(list->rows), (std::vector<std::string>{"d", "b", "c", "a"}));
  skin.MoveRow(list, 7, 0);
  skin.MoveRow(list, 0, 9);
  EXPECT_EQ(Texts(list->rows), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST_F(RowsTest, SelectRowByIdSkipsGroupsAndCanOpenTheEditor) {
  _SKIN_ELEMENT* list = TreeList();
  list->treeList = 0;
  list->editable = 1;
  // Height 100 gives 101 / 34 + 1 = 3 visible rows.
  skin.SetSize("tree", 300, 100);  // 3 visible rows
  skin.AddTreeRow(list, "_@group", 7, 0, 0, 0, 1);
  for (int i = 0; i < 8; ++i) skin.AddTreeRow(list, "row" + std::to_string(i), i, 0, 0, 0, 0);
  // The group row also carries id 7 but is skipped, so row7 at index 8 is selected, with topRow =
  // 8 - 3 + 2 = 7. The last argument 1 opens the editor on it with a 100 ms timer.
  skin.SelectRowById("tree", 7, 1);
  EXPECT_EQ(list->selectedRow, 8);
  EXPECT_EQ(list->topRow, 7);
  EXPECT_EQ(list->scrollOffset, 7 * 34);
  EXPECT_TRUE(host.editVisible);
  EXPECT_EQ(host.edit.text, "row7");
  EXPECT_EQ(host.editTimerMs, 100);
  EXPECT_EQ(skin.editElement, list);
}

TEST_F(RowsTest, EnsureSelectionVisibleClampsToMacroListTop) {
  _SKIN_ELEMENT* list = MacroList();
  // Twenty appended rows. Selecting row 15 scrolls topRow to 15 - 6 + 2 = 11, and selecting row 1
  // clamps topRow to 1 rather than 0.
  for (int i = 0; i < 20; ++i) skin.AddListRow("edit", 1, 0, 1, {0x83, 4, 0, 0}, 0);
  list->selectedRow = 15;
  list->topRow = 1;
  skin.EnsureSelectionVisible("edit");
  EXPECT_EQ(list->topRow, 11);
  EXPECT_EQ(list->scrollOffset, 11 * 34);
  list->selectedRow = 1;
  skin.EnsureSelectionVisible("edit");
  EXPECT_EQ(list->topRow, 1);
}

}  // namespace
}  // namespace vexmo::skin
