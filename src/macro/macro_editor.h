// The macro editor as rows of instructions, and the rows of the macro lists
// built from the slot table. No drawing here: the window shows the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language_tables.h"
#include "macro/bytecode.h"
#include "settings/settings_cache.h"

namespace vexmo::macro {

// The longest text the wait value box takes.
inline constexpr std::size_t kWaitValueDigits = 5;

// One macro as editor rows. Row 0 is always the mode instruction; offsets
// are kept numbered from the lengths after every change.
class MacroEditor {
 public:
  // A new editor: the single row 0x04, selected.
  MacroEditor();

  // Back to a new editor.
  void reset();
  // Replaces the rows (a macro loaded from a slot, a file or the library);
  // a list without a leading mode row gets 0x04 in front. Row 0 is selected.
  void load(std::vector<MacroInstruction> rows);

  const std::vector<MacroInstruction>& rows() const { return rows_; }
  int selected() const { return selected_; }
  // Selects a row; a row past either end selects the nearest one.
  void select(int row);

  // Row 0's opcode: 0x04 "Execute one time" -> 0x06 "Firekey mode" ->
  // 0x05 "Loop mode" -> 0x04.
  void cycleMode();

  // Inserts after the selected row (appends when the selection is the last
  // row) and selects the new row; returns its index.
  int insertAfterSelection(const MacroInstruction& instruction);
  // Appends at the end and selects the new row; returns its index.
  int append(const MacroInstruction& instruction);

  // Inserts a wait of 1 ms after the selection; returns its row, on which
  // the window opens the value box.
  int insertWait();
  bool isWaitRow(int row) const;
  // The value box's starting text: the wait in decimal.
  std::string waitValueText(int row) const;
  // Commits the value box of a wait row: the number in `text` (0 when there
  // are no digits), clamped to 0-65535, written by the wait rule (0x88 up to
  // 255, else 0x89). False for a row that is not a wait.
  bool commitWaitValue(int row, std::string_view text);

  // Removes the selected row; row 0 stays. The row before it is selected.
  bool deleteSelected();
  // Takes row `from` out and puts it right after row `onto`; the selection
  // follows it. Nothing happens for row 0, for a drop on itself and for rows
  // out of range.
  bool moveRow(int from, int onto);

  // Bytes in the mouse's memory, the end byte included (a new editor: 2).
  int sizeInMemory() const { return macroSlotSize(rows_); }
  // The body as it goes to the mouse or into a file (without end byte).
  std::vector<std::uint8_t> body() const { return rebuildMacroBody(rows_); }

 private:
  int insertAt(int index, const MacroInstruction& instruction);

  std::vector<MacroInstruction> rows_;
  int selected_ = 0;
};

// One row of the memory list ("list macro 2") or the device macro list
// ("list macro 3").
struct MacroListRow {
  std::string text;
  int id = 0;     // the macro's start address; 0xFFFF for an empty slot
  int value = 0;  // the slot number
  std::uint32_t colour = 0;
  int size = 0;  // bytes in the mouse's memory, end byte included; 0 when empty

  friend bool operator==(const MacroListRow&, const MacroListRow&) = default;
};

inline constexpr std::uint32_t kOccupiedRowColour = 0xFF000000;
inline constexpr std::uint32_t kEmptyRowColour = 0xFF909090;
// A row text that starts with this is drawn without it and is never edited.
inline constexpr std::string_view kFixedRowPrefix = "_#";
// A row text that starts with this gets no profile marks and is never edited.
inline constexpr std::string_view kNoMarksRowPrefix = "_@";

// The slots in list order: the occupied ones sorted by name without regard
// to (ASCII) case, equal names in slot order, then the empty ones in slot
// order.
std::vector<int> orderedMacroSlots(const settings::MacroTable& table);

// The 64 rows of the memory list: the occupied slots, then one
// "_#-- Empty --" row (in the language's word) per empty slot.
std::vector<MacroListRow> memoryListRows(const settings::MacroTable& table,
                                         const i18n::LanguageTables& words);
// The rows of the device macro list: the occupied slots only.
std::vector<MacroListRow> deviceMacroRows(const settings::MacroTable& table);

// The name a committed in-place edit of a memory row gives its slot: the
// text without a leading "_@", then without a leading "_#", cut to 14
// characters. Nothing for a row that cannot be renamed (an empty slot, a
// row whose text starts with "_@").
std::optional<std::string> renamedMacroName(const MacroListRow& row, std::string_view edited);

}  // namespace vexmo::macro
