/*
 * Handles the macro page's events on the interface thread. A MacroPageCommands owns the editor
 * model, the recorder (built on the editor, on this object and on the hotkey service) and the
 * macro library that setUp loads. Editing commands first pull the editor list's rows back into the
 * model with takeEditor, change the model, then rebuild the list with showEditor, so the list
 * element and the model stay in step. Work on the mouse's macro memory (load, save, remove,
 * rename, library drops) runs as command jobs on the device worker through a MacroMemory built for
 * each job. Results come back to the interface through onUi, and memoryInfo and macroListsChanged
 * refresh the memory display and the stored list.
 */
#include "app/commands/macro_page_commands.h"

#include "app/commands/handlers.h"
#include "i18n/format.h"
#include "i18n/language_tables.h"
#include "i18n/utf.h"
#include "macro/key_scan_table.h"
#include "macro/macro_file.h"
#include "macro/macro_text.h"
#include "pages/button_page_view.h"
#include "pages/element_names.h"
#include "pages/page_table.h"
#include "platform/keynames/key_names.h"

namespace vexmo::app {

using namespace skin;
namespace names = pages::names;
using macro::RecordingMode;

namespace {

// Tool ids run from 200 to 205. 200 inserts a wait; 201 to 205 start a capture whose RecordingMode
// is the id minus 199, so 203 gives mode 4.
constexpr int kRecordCheckCommand = 41;
constexpr int kModeCommand = 81;
constexpr int kLoadCommand = 82;
constexpr int kSaveCommand = 83;
constexpr int kHotkeyCommand = 84;
constexpr int kStoredListCommand = 90;
constexpr int kEditorListCommand = 91;
constexpr int kLibraryListCommand = 92;
constexpr int kWaitToolCommand = 200;
constexpr int kLastCaptureToolCommand = 205;
constexpr int kRecordCommand = 210;
constexpr int kStopCommand = 211;
constexpr int kNewCommand = 212;
constexpr int kExportCommand = 213;
constexpr int kImportCommand = 214;
constexpr int kBinCommand = 215;

// Text colour of the size display when the macro needs more bytes than are free.
constexpr Argb kTooLargeColour = 0xFFFF5050;

std::string Name(std::string_view name) {
  return names::Str(name);
}

// Copies offset, length, the code bytes and byte 4 (as extra) into a list row. Instruction below
// copies the same fields back, so a round trip through the list keeps them.
_LIST_ITEM ListRow(const macro::MacroInstruction& instruction) {
  _LIST_ITEM row;
  row.offset = instruction.offset;
  row.size = instruction.length;
  for (std::size_t i = 0; i < row.code.size(); ++i) row.code[i] = instruction.bytes[i];
  row.extra = instruction.bytes[4];
  return row;
}

macro::MacroInstruction Instruction(const _LIST_ITEM& row) {
  macro::MacroInstruction instruction;
  instruction.offset = row.offset;
  instruction.length = row.size;
  for (std::size_t i = 0; i < row.code.size(); ++i) instruction.bytes[i] = row.code[i];
  instruction.bytes[4] = static_cast<std::uint8_t>(row.extra);
  return instruction;
}

// The list elements are told apart by flags, not by name: a non-zero macroList marks the editor
// and a non-zero renameRows marks the stored list.
bool IsEditor(const _SKIN_ELEMENT* e) {
  return e != nullptr && e->macroList != 0;
}
bool IsStoredList(const _SKIN_ELEMENT* e) {
  return e != nullptr && e->renameRows != 0;
}

}  // namespace

// The window's own language when one is set, otherwise the one installed for the program.
const i18n::LanguageTables& MacroPageCommands::words() const {
  return context_.language != nullptr ? *context_.language : i18n::currentLanguage();
}

// Members are initialised in declaration order, not in this list's order. recorder_ reads
// services_.hotkey, so services_ must be declared before recorder_.
MacroPageCommands::MacroPageCommands(CommandContext& context, MacroPageServices services)
    : context_(context),
      services_(std::move(services)),
      recorder_(editor_, *this, services_.hotkey) {}

// The handler captures this, so this object must outlive every copy of the handler.
SkinEventHandler MacroPageCommands::handler() {
  return [this](int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other, SkinEvent event) {
    return handle(commandId, element, other, event);
  };
}

void MacroPageCommands::setUp(const std::filesystem::path& programFolder) {
  // Starts with an empty editor and syncs the record-pauses check box. When the library cannot be
  // loaded, or its list element is missing, the library list is left as it was.
  editor_.reset();
  showEditor();
  context_.skin.SetSelected(Name(names::kRecordCheck), recorder_.recordPauses() ? 1 : 0);
  auto library = macro::loadMacroLibrary(programFolder);
  _SKIN_ELEMENT* list = context_.skin.FindElement(Name(names::kLibraryList));
  if (!library || list == nullptr) return;
  library_ = std::move(*library);
  // Both rows and allRows are cleared so that rows from an earlier set-up do not stay behind.
  list->rows.clear();
  list->allRows.clear();
  for (const macro::LibraryRow& row : library_.rows) {
    context_.skin.AddTreeRow(list, row.text, row.id, row.colour, row.align, row.value, 0);
  }
  context_.skin.RedrawElement(Name(names::kLibraryList));
}

// ---------------------------------------------------------------- dispatch

bool MacroPageCommands::handle(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other,
                               SkinEvent event) {
  switch (event) {
    case SE_ACTIVATE:
      return activate(commandId);
    case SE_DROP:
      return drop(commandId, element, other);
    case SE_EDITED:
      // The slot comes from the edited row's value. The slot entry is copied, and an empty slot is
      // passed with kNoAddress. Nothing is written when renamedMacroName returns no name, but the
      // event is still claimed.
      if (commandId != kStoredListCommand || element == nullptr) return false;
      if (const auto slot = slotOfSelectedRow(element)) {
        const _LIST_ITEM& row = element->rows[static_cast<std::size_t>(element->selectedRow)];
        const settings::MacroSlot entry =
            context_.session.shared().macros().slots[static_cast<std::size_t>(*slot)];
        const macro::MacroListRow stored{entry.name,
                                         entry.empty() ? macro::kNoAddress : entry.start, *slot};
        if (const auto name = macro::renamedMacroName(stored, row.text)) renameSlot(*slot, *name);
      }
      return true;
    case SE_DELETE:
      if (commandId != kStoredListCommand) return false;
      // The delete key on the stored list removes the selected slot; removeSlot asks for
      // confirmation first.
      if (const auto slot = slotOfSelectedRow(element)) removeSlot(*slot);
      return true;
    default:
      return false;
  }
}

bool MacroPageCommands::activate(int command) {
  _SKIN_MANAGER& skin = context_.skin;
  switch (command) {
    case kRecordCheckCommand:
      recorder_.setRecordPauses(!recorder_.recordPauses());
      skin.SetSelected(Name(names::kRecordCheck), recorder_.recordPauses() ? 1 : 0);
      return true;
    case kModeCommand:
      // takeEditor runs before the mode changes, so edits made in the list are not lost.
      takeEditor();
      editor_.cycleMode();
      showEditor();
      return true;
    case kLoadCommand:
      // The load and save buttons reuse drop, with the stored and editor lists found by name,
      // acting as a drag from one list onto the other.
      return drop(kStoredListCommand, skin.FindElement(Name(names::kStoredList)),
                  skin.FindElement(Name(names::kEditorList)));
    case kSaveCommand:
      return drop(kEditorListCommand, skin.FindElement(Name(names::kEditorList)),
                  skin.FindElement(Name(names::kStoredList)));
    case kHotkeyCommand:
      recorder_.startCapture(RecordingMode::Hotkey);
      return true;
    case kRecordCommand:
      takeEditor();
      recorder_.startRecording();
      return true;
    case kStopCommand:
      recorder_.stopRecording();
      return true;
    case kNewCommand:
      editor_.reset();
      showEditor();
      return true;
    case kExportCommand:
      exportFile();
      return true;
    case kImportCommand:
      importFile();
      return true;
    default:
      break;
  }
  // The wait tool inserts a wait at the selection and opens the value box on the new row.
  if (command == kWaitToolCommand) {
    takeEditor();
    editor_.insertWait();
    showEditor();
    openWaitValueBox();
    return true;
  }
  if (command > kWaitToolCommand && command <= kLastCaptureToolCommand) {
    takeEditor();
    // Example: command 203 starts a capture in RecordingMode 4.
    recorder_.startCapture(static_cast<RecordingMode>(command - 199));
    return true;
  }
  return false;
}

bool MacroPageCommands::drop(int command, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other) {
  // A drop with a missing end is claimed and does nothing.
  if (element == nullptr || other == nullptr) return true;
  _SKIN_MANAGER& skin = context_.skin;
  if (element == other) {
    if (!IsEditor(element)) return true;
    // The row pressed when the drag began goes right after the row under the
    // pointer, which the drag has selected.
    takeEditor();
    // The list is rebuilt only when moveRow reports that a row moved.
    if (editor_.moveRow(skin.clickedRow, other->selectedRow)) showEditor();
    return true;
  }
  // The bin is recognised by its command id, whatever the drag source.
  const bool onBin = other->commandId == kBinCommand;
  switch (command) {
    case kStoredListCommand:
      if (const auto slot = slotOfSelectedRow(element)) {
        if (onBin)
          removeSlot(*slot);
        else if (IsEditor(other))
          loadFromSlot(*slot);
      }
      return true;
    case kEditorListCommand:
      if (onBin) {
        takeEditor();
        // The dragged list's selected row is the one deleted.
        editor_.select(element->selectedRow);
        if (editor_.deleteSelected()) showEditor();
      } else if (IsStoredList(other)) {
        if (const auto slot = slotOfSelectedRow(other)) saveToSlot(*slot);
      }
      return true;
    case kLibraryListCommand: {
      if (!element->hasRow(element->selectedRow)) return true;
      const _LIST_ITEM& row = element->rows[static_cast<std::size_t>(element->selectedRow)];
      // row.id indexes library_.paths; group headers and ids outside that range are ignored.
      if (IsGroupText(row.text) || row.id < 0 ||
          row.id >= static_cast<int>(library_.paths.size())) {
        return true;
      }
      const auto& path = library_.paths[static_cast<std::size_t>(row.id)];
      if (IsEditor(other)) {
        UserPrompts& prompts = uiPrompts();
        if (auto rows = macro::loadMacroFileIntoEditor(path, prompts)) {
          editor_.load(std::move(*rows));
          showEditor();
        }
      } else if (IsStoredList(other)) {
        if (const auto slot = slotOfSelectedRow(other)) {
          // The stored name is cut to kMacroNameLength UTF-16 units.
          dropLibraryMacro(row.id, *slot,
                           i18n::truncateToUtf16Units(row.text, macro::kMacroNameLength));
        }
      }
      return true;
    }
    default:
      break;
  }
  // A tool dropped anywhere other than on the editor does nothing.
  if (command >= kWaitToolCommand && command <= kLastCaptureToolCommand && IsEditor(other)) {
    // The tool's instruction goes after the row it was dropped on.
    takeEditor();
    editor_.select(other->selectedRow);
    if (command == kWaitToolCommand) {
      editor_.insertWait();
      showEditor();
      openWaitValueBox();
    } else {
      recorder_.startCapture(static_cast<RecordingMode>(command - 199));
    }
  }
  return true;
}

// ---------------------------------------------------------------- the editor

void MacroPageCommands::takeEditor() {
  // A missing or empty list leaves the model untouched, so an empty list never clears the editor.
  const _SKIN_ELEMENT* list = context_.skin.FindElement(Name(names::kEditorList));
  if (list == nullptr || list->rows.empty()) return;
  std::vector<macro::MacroInstruction> rows;
  rows.reserve(list->rows.size());
  for (const _LIST_ITEM& row : list->rows) rows.push_back(Instruction(row));
  editor_.load(std::move(rows));
  // The selection is copied after the rows are loaded.
  editor_.select(list->selectedRow);
}

void MacroPageCommands::showEditor() {
  _SKIN_MANAGER& skin = context_.skin;
  const std::string name = Name(names::kEditorList);
  _SKIN_ELEMENT* list = skin.FindElement(name);
  if (list != nullptr) {
    list->rows.clear();
    for (const macro::MacroInstruction& instruction : editor_.rows()) {
      _LIST_ITEM row = ListRow(instruction);
      // Rows are told apart by id when the value box opens on one.
      row.id = static_cast<int>(list->rows.size()) + 1;
      list->rows.push_back(row);
    }
    list->selectedRow = editor_.selected();
    skin.EnsureSelectionVisible(name);
  }
  // The mode text comes from the first instruction, so the editor must hold at least one row here.
  const auto mode =
      macro::renderMacroInstruction(editor_.rows().front().code(), words(), platform::keyNameText);
  skin.SetText(Name(names::kMacroTypeName), mode.text);
  showEditorSize();
}

void MacroPageCommands::showEditorSize() {
  // Whether the macro fits before the user saves it: its size in the mouse's
  // memory (end byte included) against the free bytes, red when larger.
  const int size = editor_.sizeInMemory();
  const int free = context_.session.shared().macros().freeBytes();
  const std::string name = Name(names::kEditorSize);
  // Example: a 37-byte macro with 120 bytes free shows "37 / 120 B" in the normal colour; a size
  // equal to the free bytes still counts as fitting.
  context_.skin.SetText(name, i18n::formatText("%d / %d B", size, free));
  if (_SKIN_ELEMENT* e = context_.skin.FindElement(name)) {
    e->textColor = size <= free ? pages::kSoftWhite : kTooLargeColour;
  }
}

void MacroPageCommands::openWaitValueBox() {
  context_.skin.SelectRowById(Name(names::kEditorList), editor_.selected() + 1, 1);
}

// ---------------------------------------------------------------- recording

std::uint64_t MacroPageCommands::nowMs() {
  // Without a clock service, time reads as 0.
  return services_.nowMs ? services_.nowMs() : 0;
}

bool MacroPageCommands::pointerOverStop() {
  return services_.pointerOverStop && services_.pointerOverStop();
}

void MacroPageCommands::recorderChanged() {
  _SKIN_MANAGER& skin = context_.skin;
  const bool recording = recorder_.mode() == RecordingMode::Recording;
  const bool idle = recorder_.mode() == RecordingMode::Idle;
  // While recording only the Stop elements take clicks; a capture takes none.
  skin.interactionEnabled = idle ? 1 : 0;
  skin.SetVisible(Name(names::kRecord), recording ? 0 : 1);
  skin.SetEnabled(Name(names::kRecord), recording ? 0 : 1);
  skin.SetVisible(Name(names::kStop), recording ? 1 : 0);
  for (std::string_view stop : {names::kStop, names::kToolStop}) {
    // The Stop elements stay active while recording, so they take clicks even though interaction
    // is off.
    if (_SKIN_ELEMENT* e = skin.FindElement(Name(stop))) e->alwaysActive = recording ? 1 : 0;
  }
  if (context_.overlay != nullptr) {
    // The painter draws the prompt (and dims the window for a capture) from these.
    context_.overlay->recordingMode = static_cast<skin::RecordingMode>(recorder_.mode());
    context_.overlay->recordingRunning = recorder_.started();
    context_.overlay->hotKeyName =
        macro::keyNameForUsage(macro::usageForScanCode(recorder_.hotkey()), platform::keyNameText);
  }
  if (skin.host() != nullptr) {
    // The whole window is invalidated so that the overlay is redrawn.
    skin.host()->Invalidate(QRect(0, 0, WindowPainter::kWidth, WindowPainter::kHeight));
  }
}

// Any insert rebuilds the whole editor list.
void MacroPageCommands::rowInserted(int /*row*/) {
  showEditor();
}

// ---------------------------------------------------------------- stored macros

std::optional<int> MacroPageCommands::slotOfSelectedRow(const _SKIN_ELEMENT* list) const {
  if (list == nullptr || !list->hasRow(list->selectedRow)) return std::nullopt;
  // A stored-list row keeps its slot number in value; a number outside 0 to kMacroSlotCount-1
  // gives no slot.
  const int slot = list->rows[static_cast<std::size_t>(list->selectedRow)].value;
  if (slot < 0 || slot >= settings::kMacroSlotCount) return std::nullopt;
  return slot;
}

std::string MacroPageCommands::selectedPath() const {
  return commands::SelectedPath(context_);
}

macro::MacroMemory MacroPageCommands::memoryFor(const std::string& path) {
  // A fresh MacroMemory is made for each call, with noProgress_ when no progress service is set.
  macro::MacroMemory memory(context_.lib, path, context_.session.shared(),
                            services_.progress != nullptr ? *services_.progress : noProgress_,
                            *this, words());
  if (services_.beforeOverwrite) memory.setBeforeOverwrite(services_.beforeOverwrite);
  return memory;
}

UserPrompts& MacroPageCommands::uiPrompts() {
  return context_.interfacePrompts != nullptr ? *context_.interfacePrompts : context_.prompts;
}

// Without an onUiThread service the work runs at once on the calling thread, which may be the
// device worker.
void MacroPageCommands::onUi(Job work) {
  if (services_.onUiThread) {
    services_.onUiThread(std::move(work));
  } else {
    work();
  }
}

void MacroPageCommands::loadFromSlot(int slot) {
  // Loading from an empty slot does nothing.
  if (context_.session.shared().macros().slots[static_cast<std::size_t>(slot)].empty()) return;
  const std::string path = selectedPath();
  // The path is captured now, so the job addresses the mouse that was selected at the click.
  context_.runCommand([this, path, slot] {
    auto rows = memoryFor(path).loadMacroFromSlot(slot);
    if (!rows) return;
    // The loaded rows move into the interface job; when loading fails, nothing reaches the editor.
    onUi([this, rows = std::move(*rows)]() mutable {
      editor_.load(std::move(rows));
      showEditor();
    });
  });
}

void MacroPageCommands::saveToSlot(int slot) {
  // The editor's rows are copied into the job at the click, so later edits do not change what gets
  // saved.
  takeEditor();
  const std::string path = selectedPath();
  context_.runCommand([this, path, slot, rows = editor_.rows()] {
    macro::MacroMemory memory = memoryFor(path);
    const int size = macro::macroSlotSize(rows);
    int target = slot;
    // When the answer is Defragment, memory is packed (the settings are reread), the packed slot
    // becomes the target and the question is asked again. Only a Write answer writes the macro.
    auto decision = macro::confirmMacroSave(context_.session.shared().macros(), size, target,
                                            context_.prompts, words());
    if (decision == macro::SaveDecision::Defragment) {
      const auto packed =
          memory.defragmentMacroMemory(target, [this] { context_.session.readAllSettings(); });
      if (!packed) return;
      target = *packed;
      decision = macro::confirmMacroSave(context_.session.shared().macros(), size, target,
                                         context_.prompts, words());
    }
    if (decision == macro::SaveDecision::Write) memory.writeMacroToSlot(target, rows);
  });
}

void MacroPageCommands::removeSlot(int slot) {
  // A copy: macros() hands out a snapshot of the table.
  const settings::MacroSlot entry =
      context_.session.shared().macros().slots[static_cast<std::size_t>(slot)];
  if (entry.empty()) return;
  UserPrompts& prompts = uiPrompts();
  // The question text is formatted with the macro's name, and a second text is used as the
  // caption.
  const std::string question = i18n::formatText(words().text("msg_str", 8), entry.name);
  if (!prompts.ask(question, words().text("msg_str", 7), Question::YesNo)) return;
  const std::string path = selectedPath();
  context_.runCommand([this, path, slot] { memoryFor(path).removeMacro(slot); });
}

void MacroPageCommands::renameSlot(int slot, const std::string& name) {
  const settings::MacroSlot entry =
      context_.session.shared().macros().slots[static_cast<std::size_t>(slot)];
  const std::string path = selectedPath();
  // The entry is captured at the click, and its start and end are written back with the new name.
  // The directory is reread only after a successful write.
  context_.runCommand([this, path, slot, entry, name] {
    macro::MacroMemory memory = memoryFor(path);
    if (!memory.writeMacroDirectoryEntry(slot, entry.start, entry.end, name)) return;
    context_.session.readMacroDirectory();
  });
}

void MacroPageCommands::dropLibraryMacro(int libraryIndex, int slot, const std::string& name) {
  const std::string path = selectedPath();
  const std::filesystem::path file = library_.paths[static_cast<std::size_t>(libraryIndex)];
  context_.runCommand([this, path, file, slot, name] {
    macro::MacroMemory memory = memoryFor(path);
    int target = slot;
    auto decision = memory.dropLibraryMacroOnSlot(file, target, context_.prompts);
    if (decision == macro::SaveDecision::Defragment) {
      const auto packed =
          memory.defragmentMacroMemory(target, [this] { context_.session.readAllSettings(); });
      if (!packed) return;
      target = *packed;
      decision = memory.dropLibraryMacroOnSlot(file, target, context_.prompts);
    }
    if (decision != macro::SaveDecision::Write) return;
    // After the write, start and end are read back from the shared table, so the directory entry
    // gets the library name.
    const settings::MacroSlot entry =
        context_.session.shared().macros().slots[static_cast<std::size_t>(target)];
    if (memory.writeMacroDirectoryEntry(target, entry.start, entry.end, name)) {
      context_.session.readMacroDirectory();
    }
  });
}

void MacroPageCommands::rebuildLists() {
  _SKIN_MANAGER& skin = context_.skin;
  // Works on a copy of the table; lastWritten is cleared only in the shared table.
  settings::MacroTable table = context_.session.shared().macros();
  const std::string name = Name(names::kStoredList);
  if (_SKIN_ELEMENT* list = skin.FindElement(name)) {
    list->rows.clear();
    for (const macro::MacroListRow& row : macro::memoryListRows(table, words())) {
      _LIST_ITEM item;
      item.text = row.text;
      item.id = row.id;
      item.value = row.value;
      item.color = row.colour;
      list->rows.push_back(item);
    }
    // The selection is clamped to the new row count; an empty list gives -1.
    list->selectedRow = std::min(list->selectedRow, static_cast<int>(list->rows.size()) - 1);
    pages::ShowProfileMarkers(skin, context_.session.shared().cache());
    skin.RedrawElement(name);
  }
  memoryFor(selectedPath()).updateMemoryInfo();
  showEditorSize();
  // The slot written last is selected once, and then its mark is cleared so later rebuilds do not
  // select it again.
  if (table.lastWritten != settings::kEmptySlot) {
    context_.session.shared().updateMacros(
        [](settings::MacroTable& t) { t.lastWritten = settings::kEmptySlot; });
    skin.SelectRowById(name, table.lastWritten, 1);
  }
}

// Called on the device worker.
void MacroPageCommands::memoryInfo(const std::string& text, double usedFraction) {
  // Element updates are moved onto the interface thread.
  onUi([this, text, usedFraction] {
    context_.skin.SetText(Name(names::kMemoryInfo), text);
    if (_SKIN_ELEMENT* bar = context_.skin.FindElement(Name(names::kMemoryBar))) {
      bar->progress = usedFraction;
      context_.skin.InvalidateElement(bar);
    }
  });
}

void MacroPageCommands::macroListsChanged() {
  // The stored list is rebuilt on the interface thread.
  onUi([this] { rebuildLists(); });
}

// ---------------------------------------------------------------- files

void MacroPageCommands::exportFile() {
  takeEditor();
  UserPrompts& prompts = uiPrompts();
  // The suggested name is "macro_" followed by the session's date text; a cancelled dialog writes
  // nothing.
  const auto file = prompts.chooseFileToSave(FileKind::Macro, "macro_" + context_.session.today());
  if (file) macro::exportMacroFile(*file, editor_.rows());
}

void MacroPageCommands::importFile() {
  UserPrompts& prompts = uiPrompts();
  const auto file = prompts.chooseFileToOpen(FileKind::Macro);
  if (!file) return;
  // When the file cannot be loaded, the editor is left unchanged.
  if (auto rows = macro::loadMacroFileIntoEditor(*file, prompts)) {
    editor_.load(std::move(*rows));
    showEditor();
  }
}

}  // namespace vexmo::app
