// The macro memory of the connected mouse: finding room, writing, replacing,
// removing and defragmenting macros, loading one for the editor, and keeping
// every button that plays a macro pointing at it.
//
// Layout: the directory at 0x0000-0x07FF (64 entries of 32 bytes: start,
// inclusive end, a name of up to 14 UTF-16LE characters), the macro area from
// 0x0800 up to the macro end, each body followed by its end byte 0x00.
//
// The operations run on a worker thread. The slot table and the settings
// cache live in settings::SharedSettings (locked); the device traffic is
// serialised by the device-access lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/gmlib.h"
#include "i18n/language_tables.h"
#include "macro/bytecode.h"
#include "macro/macro_file.h"
#include "settings/settings_cache.h"
#include "settings/ui_interfaces.h"

namespace vexmo::macro {

inline constexpr std::uint16_t kMacroAreaStart = 0x0800;
inline constexpr int kDirectoryEntrySize = 32;
inline constexpr int kMacroNameLength = 14;  // UTF-16 code units
inline constexpr std::uint16_t kNoAddress = 0xFFFF;

// Start address for a macro of `size` bytes (end byte included) that goes
// into `slot` (whose present macro may be replaced; -1 for none), or -1 when
// there is no room. A macro that can stay where it is stays; otherwise the
// first fit in slot order: the area start, then right after each macro.
// Nothing is placed past the macro end (0x0800 + table.total); damaged
// entries (MacroTable::fits) hold no room and are never a place to stay.
int findMacroSpace(const settings::MacroTable& table, int size, int slot);

// "Unknown 01" and so on: the language's word for an unknown macro followed by
// the smallest number 1-64 that no other slot's name has.
std::string unknownMacroName(const settings::MacroTable& table, int slot,
                             const i18n::LanguageTables& words);

// What the memory operations show besides the progress overlay.
class MacroMemoryView {
 public:
  virtual ~MacroMemoryView() = default;
  // The "memory info" text and the used fraction of "memory process bar".
  virtual void memoryInfo(const std::string& /*text*/, double /*usedFraction*/) {}
  // The slot table changed: the macro lists are rebuilt (the slot written
  // last is table.lastWritten).
  virtual void macroListsChanged() {}
  // The assignment of a button of the shown profile changed: its label is
  // refreshed.
  virtual void buttonChanged(int /*position*/) {}
};

// How a body reaches the mouse.
enum class WritePattern {
  // Instruction by instruction when the body fits in 32 bytes; otherwise a
  // first piece up to the next 32-byte boundary, whole 32-byte pages, then
  // the rest.
  FromEditor,
  // Pieces of up to 32 bytes at the start address, +32, +64, ...
  FromFile,
};

// The answer of the checks before a save or a library drop.
// (Failed: the write itself failed.)
enum class SaveDecision { Write, Cancelled, InsufficientMemory, Defragment, Failed };

// The questions and messages before a macro of `size` bytes is written into
// `slot`: "insufficient memory !!" when there is no room at all, the
// defragment question when the free room is split, the overwrite question
// when the slot holds a macro.
SaveDecision confirmMacroSave(const settings::MacroTable& table, int size, int slot,
                              UserPrompts& prompts, const i18n::LanguageTables& words);

class MacroMemory {
 public:
  MacroMemory(device::gmlib& lib, std::string devicePath, settings::SharedSettings& shared,
              settings::Progress& progress, MacroMemoryView& view,
              const i18n::LanguageTables& words);

  // Stores a body (mode byte first, no end byte) into a slot (the editor's
  // rows, or the bytes of a macro file): room search,
  // name and table, body, end byte, directory entry, then the buttons that
  // played a moved macro, and `writeProfile`. The body and its end byte are
  // written before the directory entry, so a failed write leaves the
  // directory as it was; the slot table then keeps its old state too.
  // False when there is no room, the directory was not read completely
  // (table.complete: then nothing is written), or a write fails.
  bool writeMacroToSlot(int slot, std::span<const MacroInstruction> instructions,
                        WritePattern pattern = WritePattern::FromEditor);
  bool writeMacroToSlot(int slot, std::span<const std::uint8_t> body,
                        WritePattern pattern = WritePattern::FromFile);

  // Writes directory entry `slot`: the name (cut to 14 characters) in two
  // 12-byte pieces when start is not 0xFFFF, its last 4 bytes always, then
  // start and end as words.
  bool writeMacroDirectoryEntry(int slot, std::uint16_t start, std::uint16_t end,
                                std::string_view name);

  // Empties a slot (the caller has asked the user) and returns every button
  // that played the macro to its default. A damaged entry is cleared the same
  // way. Refused, with nothing written, when the directory was not read
  // completely.
  bool removeMacro(int slot);

  // Packs all macros from 0x0800 upwards in slot order, the target slot's
  // macro last, rewrites the directory in packed order and repoints the
  // buttons; then forgets the cached settings (every profile counts as not
  // loaded) and `rereadSettings` re-reads the mouse. Returns the slot the
  // target's macro (or, for an empty target, the first free slot) now has,
  // or nothing when the directory is inconsistent or was not read completely
  // (nothing written) or a device operation fails.
  std::optional<int> defragmentMacroMemory(int targetSlot,
                                           const std::function<void()>& rereadSettings);

  // Reads a slot's macro and walks it into editor rows; nothing when the
  // slot is empty, its entry is damaged (not within the macro area), or a
  // read fails.
  std::optional<std::vector<MacroInstruction>> loadMacroFromSlot(int slot);

  // Refreshes "memory info" and "memory process bar".
  void updateMemoryInfo();

  // Called before the first write of an operation that overwrites or moves
  // macros the user made (a write into a held slot, a removal, a
  // defragmentation), with the operation's name; false stops it with
  // nothing written. The program saves a snapshot of the mouse here.
  void setBeforeOverwrite(std::function<bool(std::string_view operation)> hook) {
    beforeOverwrite_ = std::move(hook);
  }

  // A library macro dropped onto a memory row: the checks and questions,
  // then (answer Write) the file's body written with the file pattern. A
  // file that is not a whole macro file shows "invalid format !!" and
  // writes nothing. Defragment asks the caller to start the defragmentation
  // with the slot as target.
  SaveDecision dropLibraryMacroOnSlot(const std::filesystem::path& file, int slot,
                                      UserPrompts& prompts);

 private:
  bool writeBody(std::uint16_t address, std::span<const std::uint8_t> body, WritePattern pattern);
  bool readBytes(std::uint16_t address, std::size_t count, std::vector<std::uint8_t>& out,
                 double progressScale, double progressBase, std::size_t progressTotal);
  bool writeButton(int profile, int position, bool assigned, std::uint16_t code);
  int shownProfile() const;
  void finish();
  bool allowOverwrite(std::string_view operation) const;

  device::gmlib& lib_;
  std::string path_;
  settings::SharedSettings& shared_;
  settings::Progress& progress_;
  MacroMemoryView& view_;
  const i18n::LanguageTables& words_;
  std::function<bool(std::string_view)> beforeOverwrite_;
};

}  // namespace vexmo::macro
