// The macro page's commands: recording and captures, the editor and its
// tools, the stored macros (load, save, rename, remove), macro files and the
// library. The window creates one MacroPageCommands next to the dispatcher's
// context, hands handler() to CommandContext::macroPage, feeds the desktop's
// input to input(), and calls rebuildLists() when the slot table changed. The
// recording prompt is drawn by the window painter from CommandContext::overlay,
// which the page keeps up to date.
//
// Threads: everything here runs on the UI thread except the device jobs given
// to runCommand; those report back through MacroPageServices::onUiThread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/commands/command_context.h"
#include "macro/macro_editor.h"
#include "macro/macro_library.h"
#include "macro/macro_memory.h"
#include "macro/recorder.h"

namespace vexmo::app {

struct MacroPageServices {
  // Milliseconds of a steady clock.
  std::function<std::uint64_t()> nowMs;
  // Whether the pointer is over "icon tool stop" or "bt_mstop".
  std::function<bool()> pointerOverStop;
  // Runs `work` on the UI thread (called from device jobs).
  std::function<void(Job work)> onUiThread;
  // The progress overlay of the macro memory operations.
  settings::Progress* progress = nullptr;
  // The recording hotkey at start (set.ini).
  std::uint8_t hotkey = macro::kDefaultRecordHotkey;
  // Runs on the device worker before a macro write, removal or defragmentation
  // changes the mouse (the window saves a snapshot); false stops the operation.
  std::function<bool(std::string_view operation)> beforeOverwrite;
};

class MacroPageCommands final : private macro::RecorderHost, private macro::MacroMemoryView {
 public:
  MacroPageCommands(CommandContext& context, MacroPageServices services);
  MacroPageCommands(const MacroPageCommands&) = delete;
  MacroPageCommands& operator=(const MacroPageCommands&) = delete;

  // For CommandContext::macroPage.
  SkinEventHandler handler();
  bool handle(int commandId, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other,
              skin::SkinEvent event);

  // Where the desktop input (or the window's own key and mouse events) goes.
  macro::InputSink& input() { return recorder_; }
  const macro::MacroRecorder& recorder() const { return recorder_; }
  const macro::MacroEditor& editor() const { return editor_; }

  // Set-up: a new editor, and the library list from `programFolder`.
  void setUp(const std::filesystem::path& programFolder);
  // The slot table changed: "list macro 2" with its marks, the memory gauge,
  // the row of the slot written last selected with its name editor open.
  void rebuildLists();

 private:
  // The texts of the window's language.
  const i18n::LanguageTables& words() const;
  // RecorderHost
  std::uint64_t nowMs() override;
  bool pointerOverStop() override;
  void recorderChanged() override;
  void rowInserted(int row) override;
  // MacroMemoryView (called on the device worker)
  void memoryInfo(const std::string& text, double usedFraction) override;
  void macroListsChanged() override;

  bool activate(int command);
  bool drop(int command, skin::_SKIN_ELEMENT* element, skin::_SKIN_ELEMENT* other);
  // The editor rows as the list holds them (the toolkit edits them in place:
  // the Delete key, a wait's value box, the mode row).
  void takeEditor();
  void showEditor();
  void openWaitValueBox();
  void showEditorSize();
  void loadFromSlot(int slot);
  void saveToSlot(int slot);
  void removeSlot(int slot);
  void renameSlot(int slot, const std::string& name);
  void dropLibraryMacro(int libraryIndex, int slot, const std::string& name);
  void exportFile();
  void importFile();
  std::optional<int> slotOfSelectedRow(const skin::_SKIN_ELEMENT* list) const;
  std::string selectedPath() const;
  macro::MacroMemory memoryFor(const std::string& path);
  void onUi(Job work);
  // The questions the page asks itself, on the UI thread.
  UserPrompts& uiPrompts();

  CommandContext& context_;
  MacroPageServices services_;
  macro::MacroEditor editor_;
  macro::MacroRecorder recorder_;
  macro::MacroLibrary library_;
  settings::Progress noProgress_;
};

}  // namespace vexmo::app
