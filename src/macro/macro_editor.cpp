/*
 * Keeps one macro as a list of MacroInstruction rows with a selection, and builds the rows of the
 * two macro lists from the settings' slot table. Each method that changes the row list or a row's
 * length renumbers the offsets, so sizeInMemory and body stay consistent. Row 0 is the mode row,
 * which deleting and moving never remove. orderedMacroSlots fixes the order that memoryListRows
 * and deviceMacroRows share, and renamedMacroName turns an in-place edit of a list row into a slot
 * name.
 */
#include "macro/macro_editor.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "i18n/utf.h"
#include "macro/macro_memory.h"

namespace vexmo::macro {
namespace {

// The largest wait the two operand bytes of 0x89 can hold.
constexpr int kMaxWait = 65535;

MacroInstruction modeRow() {
  // Goes through makeMacroInstruction so the row takes length 1 from the length table.
  const std::uint8_t mode = kOpModeOnce;
  return makeMacroInstruction(std::span(&mode, 1));
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Each character is folded through asciiLower before the two are compared as unsigned bytes.
    return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
  });
}

MacroListRow occupiedRow(const settings::MacroSlot& slot, int number) {
  // id takes the slot's start address and value the slot number.
  return {slot.name, slot.start, number, kOccupiedRowColour, slot.size()};
}

}  // namespace

MacroEditor::MacroEditor() {
  reset();
}

void MacroEditor::reset() {
  rows_.assign(1, modeRow());
  selected_ = 0;
}

void MacroEditor::load(std::vector<MacroInstruction> rows) {
  rows_ = std::move(rows);
  // This also catches a list starting with 0x07, which passes the mode test but is not an opcode.
  if (rows_.empty() || !isMacroModeByte(rows_.front().opcode())) {
    rows_.insert(rows_.begin(), modeRow());
  }
  renumberMacroOffsets(rows_);
  selected_ = 0;
}

void MacroEditor::select(int row) {
  // rows_ always holds at least row 0, so the range 0 to size-1 is never empty.
  selected_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
}

void MacroEditor::cycleMode() {
  auto& mode = rows_.front().bytes[0];
  // (mode + 1) % 3 gives 2 for 0x04, 1 for 0x06 and 0 for 0x05, and the OR with 0x04 turns these
  // into 0x06, 0x05 and 0x04.
  mode = static_cast<std::uint8_t>(((mode + 1) % 3) | kOpModeOnce);
}

int MacroEditor::insertAt(int index, const MacroInstruction& instruction) {
  // index must lie in 0 to size, and callers pass the selection plus one or the size.
  rows_.insert(rows_.begin() + index, instruction);
  renumberMacroOffsets(rows_);
  selected_ = index;
  return index;
}

int MacroEditor::insertAfterSelection(const MacroInstruction& instruction) {
  return insertAt(selected_ + 1, instruction);
}

int MacroEditor::append(const MacroInstruction& instruction) {
  return insertAt(static_cast<int>(rows_.size()), instruction);
}

int MacroEditor::insertWait() {
  return insertAfterSelection(encodeMacroWait(1));
}

bool MacroEditor::isWaitRow(int row) const {
  if (row < 1 || row >= static_cast<int>(rows_.size())) return false;
  const auto opcode = rows_[static_cast<std::size_t>(row)].opcode();
  return opcode == kOpShortWait || opcode == kOpLongWait;
}

std::string MacroEditor::waitValueText(int row) const {
  if (!isWaitRow(row)) return {};
  const auto& bytes = rows_[static_cast<std::size_t>(row)].bytes;
  // A short wait keeps its value in byte 1, a long wait in bytes 1 and 2 with the low byte first.
  const int value = bytes[0] == kOpShortWait ? bytes[1] : bytes[1] | (bytes[2] << 8);
  return std::to_string(value);
}

bool MacroEditor::commitWaitValue(int row, std::string_view text) {
  if (!isWaitRow(row)) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at 65536 while reading prevents int overflow on long digit strings. For example,
    // "70000" reads as 65536 and is stored as 65535.
    value = std::min(value * 10 + (c - '0'), kMaxWait + 1);
  }
  // The new row may be 2 or 3 bytes long where the old one was not, hence the renumbering.
  rows_[static_cast<std::size_t>(row)] =
      encodeMacroWait(static_cast<std::uint16_t>(std::min(value, kMaxWait)));
  renumberMacroOffsets(rows_);
  return true;
}

bool MacroEditor::deleteSelected() {
  if (selected_ < 1) return false;
  rows_.erase(rows_.begin() + selected_);
  renumberMacroOffsets(rows_);
  // The selection moves to the row before the removed one, which is at least row 0.
  --selected_;
  return true;
}

bool MacroEditor::moveRow(int from, int onto) {
  const int count = static_cast<int>(rows_.size());
  if (from < 1 || from >= count || onto < 0 || onto >= count || from == onto) return false;
  const MacroInstruction moved = rows_[static_cast<std::size_t>(from)];
  rows_.erase(rows_.begin() + from);
  // Taking the row out moves every later row up by one.
  insertAt(onto < from ? onto + 1 : onto, moved);
  return true;
}

std::vector<int> orderedMacroSlots(const settings::MacroTable& table) {
  std::vector<int> occupied;
  std::vector<int> empty;
  for (int slot = 0; slot < static_cast<int>(table.slots.size()); ++slot) {
    (table.slots[static_cast<std::size_t>(slot)].empty() ? empty : occupied).push_back(slot);
  }
  std::stable_sort(occupied.begin(), occupied.end(), [&table](int a, int b) {
    return lessIgnoringCase(table.slots[static_cast<std::size_t>(a)].name,
                            table.slots[static_cast<std::size_t>(b)].name);
  });
  occupied.insert(occupied.end(), empty.begin(), empty.end());
  return occupied;
}

std::vector<MacroListRow> memoryListRows(const settings::MacroTable& table,
                                         const i18n::LanguageTables& words) {
  // Built once for all empty rows. The fixed-row prefix keeps these rows from being edited, and
  // entry 7 of caption_str supplies the word.
  const std::string emptyText =
      std::string(kFixedRowPrefix) + "-- " + words.text("caption_str", 7) + " --";
  std::vector<MacroListRow> rows;
  for (const int slot : orderedMacroSlots(table)) {
    const auto& entry = table.slots[static_cast<std::size_t>(slot)];
    // Empty rows carry kNoAddress as id, which renamedMacroName checks to refuse renaming them.
    rows.push_back(entry.empty() ? MacroListRow{emptyText, kNoAddress, slot, kEmptyRowColour, 0}
                                 : occupiedRow(entry, slot));
  }
  return rows;
}

std::vector<MacroListRow> deviceMacroRows(const settings::MacroTable& table) {
  std::vector<MacroListRow> rows;
  for (const int slot : orderedMacroSlots(table)) {
    const auto& entry = table.slots[static_cast<std::size_t>(slot)];
    if (!entry.empty()) rows.push_back(occupiedRow(entry, slot));
  }
  return rows;
}

std::optional<std::string> renamedMacroName(const MacroListRow& row, std::string_view edited) {
  if (row.id == kNoAddress || row.text.starts_with(kNoMarksRowPrefix)) return std::nullopt;
  if (edited.starts_with(kNoMarksRowPrefix)) edited.remove_prefix(kNoMarksRowPrefix.size());
  // "_@" is stripped before "_#", so "_@_#Name" becomes "Name", while "_#_@Name" keeps "_@Name".
  if (edited.starts_with(kFixedRowPrefix)) edited.remove_prefix(kFixedRowPrefix.size());
  return i18n::truncateToUtf16Units(edited, static_cast<std::size_t>(kMacroNameLength));
}

}  // namespace vexmo::macro
