// The macro commands: list, show, export, import, remove, rename, defrag.
#include <filesystem>

#include "cli/command_context.h"
#include "cli/interruptions.h"
#include "common/file_bytes.h"
#include "i18n/format.h"
#include "i18n/utf.h"
#include "macro/macro_file.h"
#include "macro/macro_memory.h"
#include "macro/macro_text.h"
#include "platform/keynames/key_names.h"

namespace vexmo::cli {

namespace {

using settings::kMacroSlotCount;

// Builds the JSON list and, in the same pass, appends one "offset, text" line per instruction to
// `plain`, so both outputs list the same rows in the same order.
Json instructionsJson(CommandContext& c, const std::vector<macro::MacroInstruction>& list,
                      std::string& plain) {
  Json json = Json::array();
  for (const macro::MacroInstruction& ins : list) {
    const auto rendered = macro::renderMacroInstruction(ins.code(), c.words, platform::keyNameText);
    Json bytes = Json::array();
    // Takes the first `length` bytes but never reads past the stored bytes: an instruction whose
    // length is larger than its byte list gives only the bytes it holds.
    for (int i = 0; i < ins.length && i < static_cast<int>(ins.bytes.size()); ++i) {
      bytes.push_back(static_cast<int>(ins.bytes[static_cast<std::size_t>(i)]));
    }
    json.push_back(
        Json{{"offset", ins.offset}, {"text", rendered.text}, {"bytes", std::move(bytes)}});
    plain += std::to_string(ins.offset) + ", " + rendered.text + "\n";
  }
  return json;
}

// The slot operand of the slot commands (the parser checked its range).
int slotOperand(const std::string& text) {
  return static_cast<int>(*parseNumber(text));
}

constexpr std::string_view kIncompleteDirectoryText =
    "the macro directory could not be read completely";

// Returns the status c.fail gives, so callers can return it directly.
int emptySlot(CommandContext& c, int slot) {
  return c.fail("macro slot " + std::to_string(slot) + " is empty");
}

// Shows a macro file from disk, with no connection to the mouse. When the loader has already shown
// its own message, only the failure status is returned, so the problem is not reported twice.
int showFile(CommandContext& c, const std::string& file) {
  if (const auto problem = unreadableFile(file)) return c.fail(*problem);
  const auto rows = macro::loadMacroFileIntoEditor(file, c.prompter);
  if (!rows) {
    return c.prompter.messageShown() ? kExitFailure : c.fail("cannot read " + file);
  }
  std::string plain;
  Json json = Json{{"file", file}, {"instructions", instructionsJson(c, *rows, plain)}};
  c.print(json, plain);
  return kExitSuccess;
}

// The window's rename of a slot: the directory entry with the new name (cut
// to the length the directory keeps, which the note says).
bool renameSlot(CommandContext& c, macro::MacroMemory& memory, int slot, const std::string& name) {
  // A copy of the slot's entry taken before the write, because re-reading the directory replaces
  // the shared table; the start and end are written back unchanged, so only the name changes.
  const settings::MacroSlot s = c.shared.macros().slots[static_cast<std::size_t>(slot)];
  if (!memory.writeMacroDirectoryEntry(slot, s.start, s.end, name)) return false;
  // Re-reads the directory so the shared table holds what the mouse stored, which is what the
  // length check compares with the wanted name.
  c.session.readMacroDirectory();
  const std::string stored = c.shared.macros().slots[static_cast<std::size_t>(slot)].name;
  // The note is given only when the name was cut for length: a stored name that differs from a
  // name within kMacroNameLength UTF-16 units gets no note.
  if (stored != name && i18n::utf16Length(name) > macro::kMacroNameLength) {
    c.note(stored, "macro names keep 14 characters");
  }
  return true;
}

// The name a macro file gives its macro: the file's name without its folder
// and extension.
std::string fileMacroName(const std::string& file) {
  // For example "macros/Jump.txt" names the macro "Jump".
  return std::filesystem::path(file).stem().string();
}

// The size check reads the file before anything is written, so a too-large file never reaches the
// mouse.
int importFile(CommandContext& c, macro::MacroMemory& memory, int slot) {
  const std::string& file = c.invocation.operands[0];
  if (const auto problem = unreadableFile(file)) return c.fail(*problem);
  if (macro::readMacroFile(file).status == macro::MacroFileStatus::TooLarge) {
    return c.fail(fileTooLargeText(file, macro::kLargestMacroFile));
  }
  // From here until the function returns, Ctrl-C and SIGTERM are held, so the drop, any
  // defragmentation and the rename are not cut off halfway.
  WriteSequence sequence;
  auto decision = memory.dropLibraryMacroOnSlot(file, slot, c.prompter);
  if (decision == macro::SaveDecision::Defragment) {
    // As the window does: defragment with the slot as target, then store the
    // macro in the slot the target now has.
    const auto packed = memory.defragmentMacroMemory(slot, [&c] { c.session.readAllSettings(); });
    if (!packed) return c.fail("error");
    slot = *packed;
    // The drop is asked again for the slot the target moved to; a second Defragment answer ends in
    // the "error" case below.
    decision = memory.dropLibraryMacroOnSlot(file, slot, c.prompter);
  }
  switch (decision) {
    case macro::SaveDecision::Write:
      break;
    case macro::SaveDecision::Cancelled:
      // "invalid format !!" was shown, or a question was answered no.
      return c.prompter.messageShown() || c.prompter.declined() ? kExitFailure
                                                                : c.fail("cancelled");
    case macro::SaveDecision::InsufficientMemory:
      // Returns failure without a message of its own.
      return kExitFailure;
    case macro::SaveDecision::Defragment:
    case macro::SaveDecision::Failed:
      return c.fail("error");
  }
  // The --name option wins; without it the file's name, without folder and extension, names the
  // macro.
  if (!renameSlot(c, memory, slot, c.invocation.name.value_or(fileMacroName(file)))) {
    return c.fail("error");
  }
  // Read after the rename refreshed the table, so the printed name is the stored one, possibly
  // shortened.
  const settings::MacroSlot s = c.shared.macros().slots[static_cast<std::size_t>(slot)];
  c.print(Json{{"slot", slot}, {"name", s.name}, {"start", int{s.start}}, {"end", int{s.end}}},
          "stored in slot " + std::to_string(slot) + " \"" + s.name + "\"\n");
  return kExitSuccess;
}

}  // namespace

// Checks the name, asks the overwrite question and works out the slot before connecting, so a
// usage error or a "no" never touches the mouse; then builds a MacroMemory over the connection and
// runs the one command. Showing a file never connects.
int runMacro(CommandContext& c) {
  const Invocation& inv = c.invocation;
  if (inv.command == CommandId::MacroShow && inv.file) return showFile(c, *inv.file);

  // Names, files and questions before the mouse is read.
  const std::optional<std::string> name = inv.command == CommandId::MacroRename   ? inv.operands[1]
                                          : inv.command == CommandId::MacroImport ? inv.name
                                                                                  : std::nullopt;
  if (name) {
    if (const auto problem = nameProblem(*name)) return c.usage("NAME " + *problem);
  }
  if (inv.command == CommandId::MacroExport) {
    const std::string& file = inv.operands[1];
    std::error_code error;
    // The error_code overloads keep filesystem errors from throwing; a check that fails counts as
    // false, so the question is skipped. Only an existing file that is not a directory is asked
    // about, and a "no" ends with failure before anything is written.
    if (std::filesystem::exists(file, error) && !std::filesystem::is_directory(file, error) &&
        !c.prompter.ask(file + " exists; overwrite it?", "")) {
      return kExitFailure;
    }
    if (const auto problem = unwritableFile(file)) return c.fail(*problem);
  }

  std::optional<int> slot;
  // Import takes FILE first and SLOT second; the other slot commands take the slot first; list and
  // defrag take none.
  if (inv.command == CommandId::MacroShow || inv.command == CommandId::MacroExport ||
      inv.command == CommandId::MacroRemove || inv.command == CommandId::MacroRename) {
    slot = slotOperand(inv.operands[0]);
  } else if (inv.command == CommandId::MacroImport) {
    slot = slotOperand(inv.operands[1]);
  }

  if (const int status = c.connect(); status != kExitSuccess) return status;
  // The tool prints the table itself; the window's memory view is not needed.
  macro::MacroMemoryView view;
  macro::MacroMemory memory(c.lib, c.path(), c.shared, c.progress, view, c.words);
  // Before MacroMemory overwrites anything it calls back for a snapshot; the callback answers
  // false when the snapshot does not succeed.
  memory.setBeforeOverwrite(
      [&c](std::string_view operation) { return c.snapshotFirst(operation) == kExitSuccess; });
  // A copy of the table as read at connect time; later writes do not change it.
  const settings::MacroTable table = c.shared.macros();
  const auto held = [&](int k) { return !table.slots[static_cast<std::size_t>(k)].empty(); };
  // A directory read only in part would be written over where the unread
  // entries lie: nothing is placed, moved or removed from it.
  const bool placesMacros = inv.command == CommandId::MacroImport ||
                            inv.command == CommandId::MacroRemove ||
                            inv.command == CommandId::MacroDefrag;
  // List, show, export and rename still run on a partly read directory.
  if (!table.complete && placesMacros) return c.fail("error");

  switch (inv.command) {
    case CommandId::MacroList:
      c.print(Json{{"macroMemory", macroMemoryJson(table)}, {"macros", macroTableJson(table)}},
              macroTableText(table));
      // The table read so far is printed before the failure, so partial output still appears.
      if (!table.complete) return c.fail(kIncompleteDirectoryText);
      return kExitSuccess;
    case CommandId::MacroShow:
    case CommandId::MacroExport: {
      if (!held(*slot)) return emptySlot(c, *slot);
      // An entry that does not fit the macro memory is refused before its bytes are read.
      if (!table.fits(table.slots[static_cast<std::size_t>(*slot)])) {
        return c.fail("macro slot " + std::to_string(*slot) + ": " + damagedSlotText(*slot));
      }
      const auto rows = memory.loadMacroFromSlot(*slot);
      if (!rows) return c.fail("error");
      if (inv.command == CommandId::MacroExport) {
        const std::string& file = inv.operands[1];
        if (!macro::exportMacroFile(file, *rows)) {
          return c.fail(unwritableFile(file).value_or("cannot write " + file));
        }
        c.print(Json{{"slot", *slot}, {"file", file}},
                "slot " + std::to_string(*slot) + " written to " + file + "\n");
        return kExitSuccess;
      }
      std::string plain;
      Json json = Json{{"slot", *slot},
                       {"name", table.slots[static_cast<std::size_t>(*slot)].name},
                       {"instructions", instructionsJson(c, *rows, plain)}};
      c.print(json, plain);
      return kExitSuccess;
    }
    case CommandId::MacroImport:
      return importFile(c, memory, *slot);
    case CommandId::MacroRemove: {
      if (!held(*slot)) return emptySlot(c, *slot);
      const std::string question = i18n::formatText(
          c.words.text("msg_str", 8), table.slots[static_cast<std::size_t>(*slot)].name);
      // The question is asked before the write sequence starts, so a signal while waiting ends the
      // program as usual.
      if (!c.prompter.ask(question, c.words.text("msg_str", 7))) return kExitFailure;
      WriteSequence sequence;
      if (!memory.removeMacro(*slot)) return c.fail("error");
      c.print(Json{{"slot", *slot}, {"removed", true}},
              "slot " + std::to_string(*slot) + " removed\n");
      return kExitSuccess;
    }
    case CommandId::MacroRename: {
      if (!held(*slot)) return emptySlot(c, *slot);
      WriteSequence sequence;
      if (!renameSlot(c, memory, *slot, inv.operands[1])) return c.fail("error");
      const std::string name = c.shared.macros().slots[static_cast<std::size_t>(*slot)].name;
      c.print(Json{{"slot", *slot}, {"name", name}},
              "slot " + std::to_string(*slot) + " \"" + name + "\"\n");
      return kExitSuccess;
    }
    case CommandId::MacroDefrag: {
      if (!c.prompter.ask(c.words.text("msg_str", 6), c.words.text("msg_str", 5))) {
        return kExitFailure;
      }
      WriteSequence sequence;
      // A target of -1 tracks no slot; the callback re-reads every setting once the memory is
      // packed.
      if (!memory.defragmentMacroMemory(-1, [&c] { c.session.readAllSettings(); })) {
        return c.fail("error");
      }
      // The table as re-read after packing, not the copy taken at connect time.
      const settings::MacroTable packed = c.shared.macros();
      c.print(Json{{"macroMemory", macroMemoryJson(packed)}, {"macros", macroTableJson(packed)}},
              macroTableText(packed));
      return kExitSuccess;
    }
    default:
      // Any command not handled here gives the usage status.
      return kExitUsage;
  }
}

}  // namespace vexmo::cli
