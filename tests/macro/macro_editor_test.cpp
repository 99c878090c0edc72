// The macro editor's rows and the rows of the macro lists.
#include "macro/macro_editor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexmo::macro {
namespace {

// Builds a row from raw bytes through makeMacroInstruction so that cases can list the bytes
// inline.
MacroInstruction instruction(std::vector<std::uint8_t> bytes) {
  return makeMacroInstruction(bytes);
}

// Collects each row's offset in row order, to check the renumbering after an edit.
std::vector<int> offsets(const MacroEditor& editor) {
  std::vector<int> out;
  for (const auto& row : editor.rows()) out.push_back(row.offset);
  return out;
}

TEST(MacroEditor, NewEditorHoldsOnlyTheModeRowAndTakesTwoBytes) {
  MacroEditor editor;
  ASSERT_EQ(editor.rows().size(), 1u);
  EXPECT_EQ(editor.rows()[0].opcode(), kOpModeOnce);
  EXPECT_EQ(editor.selected(), 0);
  // The one-byte body plus the end byte.
  EXPECT_EQ(editor.sizeInMemory(), 2);
  EXPECT_EQ(editor.body(), std::vector<std::uint8_t>{0x04});
}

// Each cycleMode call rewrites the opcode of row 0, going once, firekey, loop and back to once
// after three calls.
TEST(MacroEditor, ModeCyclesOnceFirekeyLoopOnce) {
  MacroEditor editor;
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 3; ++i) {
    editor.cycleMode();
    seen.push_back(editor.rows()[0].opcode());
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{kOpModeFirekey, kOpModeLoop, kOpModeOnce}));
}

// insertAfterSelection puts the row right after the selected one, selects it and returns its
// index; append always adds at the end, whatever is selected.
TEST(MacroEditor, InsertsAfterTheSelectionAndRenumbers) {
  MacroEditor editor;
  editor.insertAfterSelection(instruction({0x83, 0x04}));  // row 1
  editor.insertAfterSelection(instruction({0x84, 0x04}));  // row 2
  editor.select(1);
  EXPECT_EQ(editor.insertAfterSelection(instruction({0x89, 0x2C, 0x01})), 2);
  EXPECT_EQ(editor.selected(), 2);
  EXPECT_EQ(editor.body(),
            (std::vector<std::uint8_t>{0x04, 0x83, 0x04, 0x89, 0x2C, 0x01, 0x84, 0x04}));
  // Offsets 0, 1, 3, 6 follow the row lengths 1, 2, 3 and 2.
  EXPECT_EQ(offsets(editor), (std::vector<int>{0, 1, 3, 6}));
  editor.select(1);
  EXPECT_EQ(editor.append(instruction({0x61})), 4);
  EXPECT_EQ(editor.selected(), 4);
  // Nine body bytes after appending 0x61, plus the end byte.
  EXPECT_EQ(editor.sizeInMemory(), 10);
}

// insertWait adds a 1 ms wait after the selection and selects it, so the key press lands after the
// wait. commitWaitValue parses the text, clamps it to 0..65535 with empty text as 0, picks the
// 0x88 or 0x89 form from the value and renumbers the rows that follow.
TEST(MacroEditor, WaitValueBoxClampsAndSwitchesEncoding) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c :
       {Case{"256", {0x89, 0x00, 0x01}}, Case{"99999", {0x89, 0xFF, 0xFF}},
        Case{"255", {0x88, 0xFF}}, Case{"", {0x88, 0x00}}, Case{"300", {0x89, 0x2C, 0x01}}}) {
    MacroEditor editor;
    const int wait = editor.insertWait();
    editor.insertAfterSelection(instruction({0x83, 0x04}));
    EXPECT_EQ(editor.waitValueText(wait), "1");
    ASSERT_TRUE(editor.commitWaitValue(wait, c.text)) << c.text;
    std::vector<std::uint8_t> expected{0x04};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    expected.insert(expected.end(), {0x83, 0x04});
    EXPECT_EQ(editor.body(), expected) << c.text;
    // The key press moves with the wait's length.
    EXPECT_EQ(editor.rows()[2].offset, 1 + static_cast<int>(c.bytes.size())) << c.text;
  }
  MacroEditor editor;
  editor.insertWait();
  editor.commitWaitValue(1, "99999");
  // 99999 is stored as the largest 16-bit value and shown back as 65535.
  EXPECT_EQ(editor.waitValueText(1), "65535");
  EXPECT_FALSE(editor.commitWaitValue(0, "5"));  // the mode row is no wait
}

// Deleting moves the selection back to row 0, and row 0 itself is never removed, so the second
// delete reports false and one row remains.
TEST(MacroEditor, RowZeroIsNeverDeleted) {
  MacroEditor editor;
  editor.insertAfterSelection(instruction({0x83, 0x04}));
  EXPECT_TRUE(editor.deleteSelected());
  EXPECT_EQ(editor.rows().size(), 1u);
  EXPECT_EQ(editor.selected(), 0);
  EXPECT_FALSE(editor.deleteSelected());
  EXPECT_EQ(editor.rows().size(), 1u);
}

// moveRow places row from right after row onto and selects it at its new index; it returns false
// and changes nothing when from equals onto or from is row 0. For example, 3 onto 0 puts c right
// after the mode row, giving mode, c, a, b with c selected at 1.
TEST(MacroEditor, MovedRowGoesRightAfterTheDropRow) {
  const auto a = instruction({0x83, 0x04});
  const auto b = instruction({0x88, 0x10});
  const auto c = instruction({0x84, 0x04});
  struct Case {
    int from, onto;
    std::vector<std::uint8_t> body;
    int selected;
  };
  for (const Case& t : {Case{1, 3, {0x04, 0x88, 0x10, 0x84, 0x04, 0x83, 0x04}, 3},
                        Case{3, 0, {0x04, 0x84, 0x04, 0x83, 0x04, 0x88, 0x10}, 1},
                        Case{3, 1, {0x04, 0x83, 0x04, 0x84, 0x04, 0x88, 0x10}, 2},
                        Case{2, 2, {0x04, 0x83, 0x04, 0x88, 0x10, 0x84, 0x04}, 3},
                        Case{0, 2, {0x04, 0x83, 0x04, 0x88, 0x10, 0x84, 0x04}, 3}}) {
    MacroEditor editor;
    editor.append(a);
    editor.append(b);
    editor.append(c);
    EXPECT_EQ(editor.moveRow(t.from, t.onto), t.from != t.onto && t.from != 0);
    EXPECT_EQ(editor.body(), t.body) << t.from << "->" << t.onto;
    EXPECT_EQ(editor.selected(), t.selected) << t.from << "->" << t.onto;
    // All three moved rows are two bytes long, so the offsets stay 0, 1, 3, 5 in every order.
    EXPECT_EQ(offsets(editor), (std::vector<int>{0, 1, 3, 5}));
  }
}

// load inserts the default 0x04 mode row only when the first row is not a mode row, keeps 0x05 as
// given and resets the selection to row 0.
TEST(MacroEditor, LoadPutsAModeRowFirstWhenMissing) {
  MacroEditor editor;
  editor.load({instruction({0x83, 0x04})});
  EXPECT_EQ(editor.body(), (std::vector<std::uint8_t>{0x04, 0x83, 0x04}));
  editor.load({instruction({0x05}), instruction({0x61})});
  EXPECT_EQ(editor.body(), (std::vector<std::uint8_t>{0x05, 0x61}));
  EXPECT_EQ(editor.selected(), 0);
}

// Gives each named slot a 4-byte range, start to start + 3, at consecutive addresses from 0x0800
// in the order listed; unnamed slots keep the table's defaults.
settings::MacroTable tableWith(std::vector<std::pair<int, std::string>> named) {
  settings::MacroTable table;
  std::uint16_t address = 0x0800;
  for (auto& [slot, name] : named) {
    auto& entry = table.slots[static_cast<std::size_t>(slot)];
    entry.name = name;
    entry.start = address;
    entry.end = static_cast<std::uint16_t>(address + 3);
    address = static_cast<std::uint16_t>(address + 4);
  }
  return table;
}

// Occupied slots sort by name ignoring case, with abc (slot 1) before ABC (slot 2), then Alpha and
// beta; empty slots follow in slot order, here 0 and then 3.
TEST(MacroLists, OccupiedByNameIgnoringCaseThenEmptyInSlotOrder) {
  const auto table = tableWith({{5, "beta"}, {2, "ABC"}, {9, "Alpha"}, {1, "abc"}});
  const auto order = orderedMacroSlots(table);
  ASSERT_EQ(order.size(), 64u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6),
            (std::vector<int>{1, 2, 9, 5, 0, 3}));

  const i18n::LanguageTables words;
  const auto rows = memoryListRows(table, words);
  ASSERT_EQ(rows.size(), 64u);
  // abc is the fourth named entry, so its range starts at 0x0800 + 3 * 4 = 0x080C and its size is
  // 4; an empty slot shows address 0xFFFF and size 0.
  EXPECT_EQ(rows[0], (MacroListRow{"abc", 0x080C, 1, kOccupiedRowColour, 4}));
  EXPECT_EQ(rows[4], (MacroListRow{"_#-- Empty --", 0xFFFF, 0, kEmptyRowColour, 0}));
  EXPECT_EQ(rows[63].value, 63);

  // The device list holds only the four occupied slots, in the same name order.
  const auto device = deviceMacroRows(table);
  ASSERT_EQ(device.size(), 4u);
  EXPECT_EQ(device[3].text, "beta");
}

// A new name loses leading _# and _@ markers, even both of them, and is cut to 14 characters; an
// empty-slot row and a row whose text starts with _@ give no name at all.
TEST(MacroLists, RenameRules) {
  const MacroListRow occupied{"Old", 0x0800, 3, kOccupiedRowColour, 4};
  EXPECT_EQ(renamedMacroName(occupied, "_#Test"), "Test");
  EXPECT_EQ(renamedMacroName(occupied, "_@_#Test"), "Test");
  EXPECT_EQ(renamedMacroName(occupied, "A name much too long"), "A name much to");
  const MacroListRow empty{"_#-- Empty --", 0xFFFF, 4, kEmptyRowColour, 0};
  EXPECT_FALSE(renamedMacroName(empty, "New"));
  const MacroListRow fixed{"_@Built in", 0x0900, 5, kOccupiedRowColour, 4};
  EXPECT_FALSE(renamedMacroName(fixed, "New"));
}

}  // namespace
}  // namespace vexmo::macro
