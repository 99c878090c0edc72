// The macro page's commands against an emulated mouse: recording into the
// editor, the editor's tools, saving into a slot, loading, renaming, removing,
// and macro files; under a private X server, recording what is typed into
// another client. Device jobs run at once.
#include <gtest/gtest.h>
#include <poll.h>

#include <QDeadlineTimer>
#include <fstream>

#include "app/commands/macro_page_commands.h"
#include "e2e/x_session.h"
#include "macro/macro_file.h"
#include "pages/element_names.h"
#include "platform/input/desktop_input.h"
#include "platform/temp_dir.h"
#include "platform/x_test_client.h"
#include "skin/skin_fakes.h"
#include "window_rig.h"

namespace vexmo::app {
namespace {

using Bytes = std::vector<std::uint8_t>;
using macro::KeyInput;
using skin::_SKIN_ELEMENT;
namespace names = pages::names;

// Fixture for the macro page: one emulated mouse in a WindowRig, a MacroPageCommands built on the
// rig's context, and a page clock that moves only when a test adds to `now`, so every recorded
// wait is exact.
class MacroPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin::testing::EnsureGuiApp();
    emu::MouseConfig config;
    config.family = 8;
    config.firmware = 60;
    config.memorySize = 0x4000;
    config.deviceId = 0x2A17;
    rig = std::make_unique<rig::WindowRig>(std::vector<emu::MouseConfig>{config});
    // The macro area runs from 0x0800 to 0x1F00.
    auto registers = rig->mice[0]->registers();
    // With the area starting at 0x0800, this end leaves 0x1F00 - 0x0800 = 0x1700 = 5888 bytes, the
    // capacity the editor's size text reports.
    registers.macroEnd = 0x1F00;
    // The registers were read into a copy, so the new end reaches the mouse only through
    // setRegisters.
    rig->mice[0]->setRegisters(registers);
    rig->refreshDeviceList();
    rig->activate("device 0");
    rig->advance(300);
    MacroPageServices services;
    // The page reads time only through this lambda, which returns the fixture's `now`; tests add
    // to `now` between keys to make waits.
    services.nowMs = [this] { return now; };
    // The pointer is never reported over the stop element.
    services.pointerOverStop = [] { return false; };
    services.progress = rig->progress.get();
    page = std::make_unique<MacroPageCommands>(*rig->context, services);
    // The rig dispatches through its context, so the page's handler is put there for the macro
    // commands below to reach the page.
    rig->context->macroPage = page->handler();
    // Reads the page's files from the temporary folder; the library test writes a file there and
    // calls it again so it is read anew.
    page->setUp(dir.path());
    page->rebuildLists();
  }

  // Throws with the element's name instead of returning null, so a wrong name fails the test with
  // a message rather than a null dereference.
  _SKIN_ELEMENT& E(std::string_view name) {
    _SKIN_ELEMENT* e = rig->element(names::Str(name));
    if (e == nullptr) throw std::runtime_error("no element " + std::string(name));
    return *e;
  }
  Bytes EditorBody() const { return page->editor().body(); }
  std::string TypeText() { return E(names::kMacroTypeName).text; }
  // Sends the key straight to the page's input handler, with the two middle fields zero, so no
  // desktop input source is involved.
  void Key(std::uint8_t make, bool down) { page->input().onKey(KeyInput{make, 0, 0, down}); }
  void Tap(std::uint8_t make) {
    Key(make, true);
    Key(make, false);
  }
  // Selects the memory-list row of `slot`.
  void SelectSlot(int slot) {
    // Every row is scanned and the last row whose value is `slot` wins; with no match the
    // selection stays as it was.
    _SKIN_ELEMENT& list = E(names::kStoredList);
    for (int i = 0; i < list.rowCount(); ++i) {
      if (list.rows[static_cast<std::size_t>(i)].value == slot) list.selectedRow = i;
    }
  }
  settings::MacroSlot Slot(int slot) const {
    return rig->shared.macros().slots[static_cast<std::size_t>(slot)];
  }
  // `end` is inclusive, hence the +1: the range covers the stored body and its closing 0x00.
  Bytes Memory(const settings::MacroSlot& s) const {
    const auto memory = rig->mice[0]->memory();
    return Bytes(memory.begin() + s.start, memory.begin() + s.end + 1);
  }
  // Records F10, `make` pressed and released, F10.
  void Record(std::uint8_t make) {
    // Arms recording; the first hotkey tap starts it and the second ends it. The 300 ms added
    // before the key leave no wait in the body (the saved bytes are 0x04, 0x83 4, 0x84 4), so only
    // gaps between recorded keys become waits.
    rig->activate(names::Str(names::kRecord));
    Tap(macro::kDefaultRecordHotkey);
    now += 300;
    Tap(make);
    Tap(macro::kDefaultRecordHotkey);
  }

  // Temporary folder that setUp reads and the export tests write into.
  hid::test::TempDir dir;
  std::unique_ptr<rig::WindowRig> rig;
  std::unique_ptr<MacroPageCommands> page;
  std::uint64_t now = 5000;
};

TEST_F(MacroPageTest, NewEditorAndModeCycle) {
  EXPECT_EQ(EditorBody(), Bytes{0x04});
  // The size counts the body plus one closing byte: one byte of mode gives 2, against the
  // 5888-byte area.
  EXPECT_EQ(E(names::kEditorSize).text, "2 / 5888 B");
  EXPECT_EQ(E(names::kEditorList).rows.size(), 1u);
  EXPECT_EQ(TypeText(), "Execute one time");
  std::vector<std::string> seen;
  // Each activation moves to the next mode; three steps come back to "Execute one time".
  for (int i = 0; i < 3; ++i) {
    rig->activate(names::Str(names::kMacroType));
    seen.push_back(TypeText());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Firekey mode", "Loop mode", "Execute one time"}));
}

TEST_F(MacroPageTest, RecordingFillsTheEditorAndGivesInteractionBack) {
  rig->activate(names::Str(names::kRecord));
  // While recording, interaction is off and only the stop element, marked always active, stays
  // usable.
  EXPECT_EQ(rig->skin.interactionEnabled, 0);
  EXPECT_EQ(E(names::kStop).visible, 1);
  EXPECT_EQ(E(names::kStop).alwaysActive, 1);
  const skin::OverlayState& overlay = rig->painter.overlay;
  EXPECT_EQ(overlay.recordingMode, skin::RecordingMode::Recording);
  // Arming shows the overlay with the hotkey's name, but nothing runs until the hotkey is tapped.
  EXPECT_FALSE(overlay.recordingRunning);
  EXPECT_EQ(overlay.hotKeyName, "F10");
  Tap(macro::kDefaultRecordHotkey);
  EXPECT_TRUE(overlay.recordingRunning);
  Tap(0x1E);
  now += 300;
  Tap(0x30);
  Tap(macro::kDefaultRecordHotkey);
  // The 300 ms between the two keys become 0x89 followed by 300 = 0x012C written low byte first
  // (0x2C, 0x01).
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 4, 0x84, 4, 0x89, 0x2C, 0x01, 0x83, 5, 0x84, 5}));
  // 12 bytes of body plus the closing byte give 13.
  EXPECT_EQ(E(names::kEditorSize).text, "13 / 5888 B");
  EXPECT_EQ(E(names::kEditorList).rows.size(), 6u);
  // Rows are mode, press, release, wait, press, release at offsets 0, 1, 3, 5, 8 and 10, the wait
  // taking three bytes.
  EXPECT_EQ(E(names::kEditorList).rows[5].offset, 10);
  EXPECT_EQ(rig->skin.interactionEnabled, 1);
  EXPECT_EQ(E(names::kStop).visible, 0);
  EXPECT_EQ(E(names::kRecord).visible, 1);
  EXPECT_EQ(overlay.recordingMode, skin::RecordingMode::Off);
}

TEST_F(MacroPageTest, ToolDroppedOnTheEditorCapturesAfterTheDropRow) {
  Record(0x1E);  // rows: mode, press A, release A
  _SKIN_ELEMENT& editor = E(names::kEditorList);
  editor.selectedRow = 1;  // the drop row
  // Row 1 is the press of A; the tool's capture goes in after it.
  _SKIN_ELEMENT& keyDownTool = *rig->element("icon tool 1");
  rig->dispatch(keyDownTool.commandId, &keyDownTool, &editor, skin::SE_DROP);
  // Dropping the key-down tool starts a one-key capture and turns interaction off until it ends.
  EXPECT_EQ(page->recorder().mode(), macro::RecordingMode::KeyPress);
  EXPECT_EQ(rig->skin.interactionEnabled, 0);
  Tap(0x30);
  // Only the press of the tapped key is inserted, between the press and release of A, and the
  // selection moves to the new row.
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 4, 0x83, 5, 0x84, 4}));
  EXPECT_EQ(editor.selectedRow, 2);
  EXPECT_EQ(rig->skin.interactionEnabled, 1);
}

TEST_F(MacroPageTest, SaveIntoAnEmptySlotThenLoadRenameAndRemove) {
  Record(0x1E);
  SelectSlot(3);
  rig->activate(names::Str(names::kSaveMacro));
  EXPECT_TRUE(rig->prompts.questions.empty());  // an empty slot: no overwrite question
  const settings::MacroSlot stored = Slot(3);
  ASSERT_FALSE(stored.empty());
  // A slot saved without a name gets "Unknown 01".
  EXPECT_EQ(stored.name, "Unknown 01");
  // The slot's memory holds the editor body followed by 0x00.
  EXPECT_EQ(Memory(stored), (Bytes{0x04, 0x83, 4, 0x84, 4, 0x00}));
  // The new row is selected in the memory list.
  _SKIN_ELEMENT& list = E(names::kStoredList);
  EXPECT_EQ(list.rows[static_cast<std::size_t>(list.selectedRow)].text, "Unknown 01");
  EXPECT_EQ(list.rows.size(), 64u);

  // Saving again asks to overwrite, with the slot's name.
  rig->activate(names::Str(names::kSaveMacro));
  // The slot is filled now, so the second save asks one question naming the slot.
  ASSERT_EQ(rig->prompts.questions.size(), 1u);
  EXPECT_NE(rig->prompts.questions[0].first.find("Unknown 01"), std::string::npos);

  rig->activate(names::Str(names::kClearMacro));
  EXPECT_EQ(EditorBody(), Bytes{0x04});
  SelectSlot(3);
  rig->activate(names::Str(names::kLoadMacro));
  // Loading gives back the body without the closing 0x00.
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 4, 0x84, 4}));

  SelectSlot(3);
  // The row text carries a "_#" prefix; the stored name is "Test" without it.
  list.rows[static_cast<std::size_t>(list.selectedRow)].text = "_#Test";
  rig->dispatch(list.commandId, &list, nullptr, skin::SE_EDITED);
  EXPECT_EQ(Slot(3).name, "Test");

  SelectSlot(3);
  // Deleting asks a question that names the slot, and the slot ends empty.
  rig->dispatch(list.commandId, &list, nullptr, skin::SE_DELETE);
  EXPECT_NE(rig->prompts.questions.back().first.find("Test"), std::string::npos);
  EXPECT_TRUE(Slot(3).empty());
  EXPECT_EQ(list.rows[0].text, "_#-- Empty --");
}

TEST_F(MacroPageTest, ExportAndImportAMacroFile) {
  Record(0x30);
  const auto file = dir.path() / "b.mf";
  rig->prompts.saveAs = file;
  rig->activate(names::Str(names::kExport));
  EXPECT_EQ(rig->prompts.proposedNames.back(), "macro_2026-12-12");
  // The exported file reads back to the editor body.
  EXPECT_EQ(macro::readMacroFile(file).body, (Bytes{0x04, 0x83, 5, 0x84, 5}));

  rig->activate(names::Str(names::kClearMacro));
  rig->prompts.open = file;
  rig->activate(names::Str(names::kImport));
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 5, 0x84, 5}));

  // A bad file changes nothing.
  const auto bad = dir.path() / "bad.mf";
  std::ofstream(bad, std::ios::binary) << "not a macro";
  rig->prompts.open = bad;
  rig->activate(names::Str(names::kImport));
  // Importing a file not in the macro format shows this message and leaves the editor as it was.
  EXPECT_EQ(rig->prompts.messages.back().first, "invalid format !!");
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 5, 0x84, 5}));
}

TEST_F(MacroPageTest, EditorRowsMoveAndGoToTheBin) {
  Record(0x1E);  // mode, press A, release A
  _SKIN_ELEMENT& editor = E(names::kEditorList);
  // clickedRow is the row dragged (the press) and selectedRow the row dropped on (the release);
  // the press moves after the release and the selection stays at 2.
  rig->skin.clickedRow = 1;
  editor.selectedRow = 2;
  rig->dispatch(editor.commandId, &editor, &editor, skin::SE_DROP);
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x84, 4, 0x83, 4}));
  EXPECT_EQ(editor.selectedRow, 2);
  // Dropping on the delete tool removes the selected row, here the press now at row 2.
  rig->dispatch(editor.commandId, &editor, &E(names::kToolDelete), skin::SE_DROP);
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x84, 4}));
  editor.selectedRow = 0;
  // Row 0 is the mode row: the same drop leaves the body unchanged.
  rig->dispatch(editor.commandId, &editor, &E(names::kToolDelete), skin::SE_DROP);
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x84, 4}));
}

TEST_F(MacroPageTest, LibraryMacroIntoTheEditorAndOntoASlot) {
  const auto body = macro::encodeMacroFile(Bytes{0x04, 0x83, 6, 0x84, 6});
  std::ofstream(dir.path() / "copy.mf", std::ios::binary)
      .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  std::string library;
  // Each character is followed by a zero byte, so the ini file is 16-bit little-endian text
  // without a byte-order mark.
  for (const char c : std::string("cat=Keys\r\nstr=Copy keys\r\nfile=copy.mf\r\n")) {
    library += c;
    library += '\0';
  }
  std::ofstream(dir.path() / "macro library.ini", std::ios::binary) << library;
  // Reads the folder again so the new library file is listed.
  page->setUp(dir.path());

  _SKIN_ELEMENT& list = E(names::kLibraryList);
  ASSERT_FALSE(list.rows.empty());
  // Toggles group 0 of the library list; the row search below expects "Copy keys" among the listed
  // rows.
  rig->skin.ToggleGroup(&list, 0);
  for (int i = 0; i < list.rowCount(); ++i) {
    if (list.rows[static_cast<std::size_t>(i)].text == "Copy keys") list.selectedRow = i;
  }
  ASSERT_EQ(list.rows[static_cast<std::size_t>(list.selectedRow)].text, "Copy keys");

  // After dropping a library row onto the editor, the editor holds the file's body.
  rig->dispatch(list.commandId, &list, &E(names::kEditorList), skin::SE_DROP);
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 6, 0x84, 6}));

  SelectSlot(5);
  // Dropping onto the memory list stores the macro in the selected slot under the library entry's
  // name, with the closing 0x00.
  rig->dispatch(list.commandId, &list, &E(names::kStoredList), skin::SE_DROP);
  const settings::MacroSlot stored = Slot(5);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.name, "Copy keys");
  EXPECT_EQ(Memory(stored), (Bytes{0x04, 0x83, 6, 0x84, 6, 0x00}));
}

// Keys typed by XTest into another client's window while the hotkey runs a
// recording, saved into a slot of the mouse, exported and imported into
// another slot.
TEST_F(MacroPageTest, RecordFromTheDesktopSaveExportAndImport) {
  test::XSession session;
  ASSERT_TRUE(session.start(QProcessEnvironment::systemEnvironment())) << session.error();
  const std::string display = session.environment().value("DISPLAY").toStdString();
  test::XTestClients clients;
  ASSERT_TRUE(clients.open(display, test::kBoundMs));
  const auto input = platform::createDesktopInput({display, "", "x11"});
  ASSERT_TRUE(input->available()) << input->reason();

  rig->activate(names::Str(names::kRecord));
  // XTest sends these X key codes to another client; the comments name the keys, and A and Num
  // Lock come out as 4 and 83 in the body.
  clients.key(76);  // F10: starts
  clients.key(38);  // A
  clients.key(77);  // Num Lock
  clients.key(76);  // F10: stops
  clients.sync();
  const QDeadlineTimer deadline(test::kBoundMs);
  // Reads the desktop input until the second F10 returns the recorder to idle: each turn waits up
  // to 100 ms for the input's descriptor to be readable, then passes pending events to the page;
  // the deadline bounds the loop.
  while (page->recorder().mode() != macro::RecordingMode::Idle && !deadline.hasExpired()) {
    pollfd fd{input->fileDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, 100);
    input->processPending(page->input());
  }
  ASSERT_EQ(page->recorder().mode(), macro::RecordingMode::Idle);
  // The page's clock stands still: no waits.
  EXPECT_EQ(EditorBody(), (Bytes{0x04, 0x83, 4, 0x84, 4, 0x83, 83, 0x84, 83}));

  // Save into slot 0, export, clear, import and save into slot 7: the round trip through the file
  // keeps the bytes.
  SelectSlot(0);
  rig->activate(names::Str(names::kSaveMacro));
  const settings::MacroSlot first = Slot(0);
  ASSERT_FALSE(first.empty());
  Bytes withEnd = EditorBody();
  withEnd.push_back(0x00);
  EXPECT_EQ(Memory(first), withEnd);

  const auto file = dir.path() / "recorded.mf";
  rig->prompts.saveAs = file;
  rig->activate(names::Str(names::kExport));
  rig->activate(names::Str(names::kClearMacro));
  rig->prompts.open = file;
  rig->activate(names::Str(names::kImport));
  SelectSlot(7);
  rig->activate(names::Str(names::kSaveMacro));
  EXPECT_EQ(Memory(Slot(7)), withEnd);
}

}  // namespace
}  // namespace vexmo::app
