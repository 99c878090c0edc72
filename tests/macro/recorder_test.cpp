// Recording scripted input with a fake clock into the macro editor.
#include "macro/recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "macro/key_scan_table.h"
#include "platform/keynames/key_names.h"
#include "platform/temp_dir.h"

namespace vexmo::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The clock is set by hand through now, and overStop marks the pointer as over the stop control.
// The fake counts change notifications and keeps the index of each inserted row.
class FakeHost final : public RecorderHost {
 public:
  std::uint64_t nowMs() override { return now; }
  bool pointerOverStop() override { return overStop; }
  void recorderChanged() override { ++changes; }
  void rowInserted(int row) override { inserted.push_back(row); }

  std::uint64_t now = 1000;
  bool overStop = false;
  int changes = 0;
  std::vector<int> inserted;
};

// KeyInput fields go in the order make, prefix, vk, down, which differs from the parameter order.
KeyInput key(std::uint8_t make, bool down, std::uint8_t prefix = 0, std::uint8_t vk = 0) {
  return {make, prefix, vk, down};
}

class Recording : public ::testing::Test {
 protected:
  // Starts a recording and presses and releases the hotkey once.
  void startRecording() {
    // Recording begins only once the hotkey has been both pressed and released. The ASSERT ends
    // the test otherwise.
    recorder.startRecording();
    recorder.onKey(key(kDefaultRecordHotkey, true));
    recorder.onKey(key(kDefaultRecordHotkey, false));
    ASSERT_TRUE(recorder.started());
  }
  // The recorded body after the mode byte.
  Bytes recorded() const {
    // The body has to hold at least the mode byte, which this drops.
    const Bytes body = editor.body();
    return {body.begin() + 1, body.end()};
  }
  // With heldMs at 0, press and release share one instant, so no wait separates them.
  void tap(std::uint8_t make, std::uint64_t heldMs = 0) {
    recorder.onKey(key(make, true));
    host.now += heldMs;
    recorder.onKey(key(make, false));
  }

  MacroEditor editor;
  FakeHost host;
  MacroRecorder recorder{editor, host, kDefaultRecordHotkey};
};

TEST_F(Recording, WaitsBetweenEvents) {
  struct Case {
    std::uint64_t pauseMs;
    bool recordPauses;
    Bytes wait;
  };
  // 300 ms becomes 0x89 with 0x012C stored little-endian. 40 fits in one byte after 0x88. 70000 is
  // clamped to 0xFFFF. With pauses off, or with no pause at all, no wait is recorded. Make codes
  // 0x1E and 0x30 map to usages 4 and 5.
  for (const Case& c :
       {Case{300, true, {0x89, 0x2C, 0x01}}, Case{40, true, {0x88, 0x28}},
        Case{70000, true, {0x89, 0xFF, 0xFF}}, Case{300, false, {}}, Case{0, true, {}}}) {
    // Each case resets the editor and stops the recorder so that it starts fresh.
    editor.reset();
    recorder.setRecordPauses(c.recordPauses);
    startRecording();
    host.now += 5000;  // the first event has no wait before it
    tap(0x1E);         // A
    host.now += c.pauseMs;
    tap(0x30);  // B
    Bytes expected{0x83, 4, 0x84, 4};
    expected.insert(expected.end(), c.wait.begin(), c.wait.end());
    expected.insert(expected.end(), {0x83, 5, 0x84, 5});
    EXPECT_EQ(recorded(), expected) << c.pauseMs;
    recorder.stopRecording();
  }
}

TEST_F(Recording, HeldKeyGivesOnePressAndOneRelease) {
  startRecording();
  // Further downs without a release count as auto-repeat and are dropped.
  for (int i = 0; i < 5; ++i) recorder.onKey(key(0x1E, true));
  recorder.onKey(key(0x1E, false));
  EXPECT_EQ(recorded(), (Bytes{0x83, 4, 0x84, 4}));
}

TEST_F(Recording, KeyCodesGoThroughTheScanTable) {
  recorder.setRecordPauses(false);
  startRecording();
  // E0 with 0x1D gives usage 228. The E1 Pause sequence gives 72, and its 0x45 second part is
  // swallowed, unlike the plain 0x45 (Num Lock, 83). E0 0x1C gives 88. Make 0x70 has no usage and
  // adds nothing.
  recorder.onKey(key(0x1D, true, kKeyPrefixE0));  // Right Ctrl
  recorder.onKey(key(0x1D, true, kKeyPrefixE1, kVirtualKeyPause));
  recorder.onKey(key(0x45, true, 0, kVirtualKeyPausePart));  // the rest of Pause
  recorder.onKey(key(0x45, true));                           // Num Lock
  recorder.onKey(key(0x1C, true, kKeyPrefixE0));             // keypad Enter
  recorder.onKey(key(0x70, true));                           // outside the table
  EXPECT_EQ(recorded(), (Bytes{0x83, 228, 0x83, 72, 0x83, 83, 0x83, 88}));
}

TEST_F(Recording, NothingBeforeTheHotkeyAndTheHotkeyStops) {
  recorder.startRecording();
  tap(0x1E);
  recorder.onMouse({kRightDown, 0});
  EXPECT_EQ(recorded(), Bytes{});
  recorder.onKey(key(kDefaultRecordHotkey, true));
  recorder.onKey(key(kDefaultRecordHotkey, false));
  tap(0x1E);
  recorder.onKey(key(kDefaultRecordHotkey, true));
  // The hotkey press alone does not stop recording. Its release does.
  EXPECT_EQ(recorder.mode(), RecordingMode::Recording);
  recorder.onKey(key(kDefaultRecordHotkey, false));
  EXPECT_EQ(recorder.mode(), RecordingMode::Idle);
  tap(0x1E);
  EXPECT_EQ(recorded(), (Bytes{0x83, 4, 0x84, 4}));
}

TEST_F(Recording, MouseButtonsWheelAndStop) {
  recorder.setRecordPauses(false);
  recorder.startRecording();
  // The release of the click that started the recording is not recorded.
  recorder.onMouse({kLeftUp, 0});
  recorder.onKey(key(kDefaultRecordHotkey, true));
  recorder.onKey(key(kDefaultRecordHotkey, false));
  // Pure movement records nothing.
  recorder.onMouse({0, 0});  // movement
  recorder.onMouse({kLeftDown, 0});
  recorder.onMouse({kLeftUp, 0});
  // Down bytes are 0x20 plus button bits and up bytes are 0x40 plus bits: Right|B5 gives 0x32 and
  // Middle|B4 gives 0x4C.
  recorder.onMouse({kRightDown | kButton5Down, 0});
  recorder.onMouse({kMiddleUp | kButton4Up, 0});
  // The delta divided by 120 becomes the count: 120 gives 0x61, -120 gives 0x7F, 60 gives 0x60 and
  // 240 gives 0x62.
  recorder.onMouse({kWheel, 120});
  recorder.onMouse({kWheel, -120});
  recorder.onMouse({kWheel, 60});
  recorder.onMouse({kWheel, 240});
  // Clicks made while the pointer is over the stop control are not recorded.
  host.overStop = true;
  recorder.onMouse({kLeftDown, 0});
  recorder.onMouse({kLeftUp, 0});
  EXPECT_EQ(recorded(), (Bytes{0x21, 0x41, 0x32, 0x4C, 0x61, 0x7F, 0x60, 0x62}));
}

TEST_F(Recording, MediaKeysBecomeConsumerKeys) {
  recorder.setRecordPauses(false);
  startRecording();
  recorder.onConsumerKey({0xE9, true});
  recorder.onConsumerKey({0xE9, true});  // auto-repeat
  recorder.onConsumerKey({0xE9, false});
  recorder.onConsumerKey({0x223, true});
  // 0x85 is followed by the usage as two little-endian bytes. A release is stored as usage 0, and
  // the repeated press is dropped.
  EXPECT_EQ(recorded(), (Bytes{0x85, 0xE9, 0x00, 0x85, 0x00, 0x00, 0x85, 0x23, 0x02}));
}

TEST_F(Recording, CapturesGoAfterTheSelectionAndEnd) {
  // Row 0 holds the mode, so these waits become rows 1 and 2. Each capture is inserted after the
  // selected row 1, which pushes earlier captures down.
  editor.append(makeMacroInstruction(Bytes{0x88, 0x05}));
  editor.append(makeMacroInstruction(Bytes{0x88, 0x06}));
  struct Case {
    RecordingMode mode;
    std::function<void()> act;
    Bytes instruction;
  };
  const std::vector<Case> cases{
      {RecordingMode::KeyPress, [&] { tap(0x1E); }, {0x83, 4}},
      {RecordingMode::KeyRelease, [&] { tap(0x1E); }, {0x84, 4}},
      // The left release of the click on the tool is swallowed.
      {RecordingMode::ButtonRelease,
       [&] {
         recorder.onMouse({kLeftUp, 0});
         recorder.onMouse({kRightDown, 0});
         recorder.onMouse({kRightUp, 0});
       },
       {0x42}},
      {RecordingMode::ButtonPress,
       [&] {
         recorder.onMouse({kMiddleDown, 0});
       },
       {0x24}},
      {RecordingMode::Wheel,
       [&] {
         recorder.onMouse({kWheel, -120});
       },
       {0x7F}},
      {RecordingMode::KeyPress,
       [&] {
         recorder.onConsumerKey({0xE2, true});
       },
       {0x85, 0xE2, 0}},
  };
  for (const Case& c : cases) {
    editor.select(1);
    recorder.startCapture(c.mode);
    c.act();
    // A capture takes a single instruction and then returns to Idle.
    EXPECT_EQ(recorder.mode(), RecordingMode::Idle) << static_cast<int>(c.mode);
    const auto& row = editor.rows()[2];
    EXPECT_EQ(Bytes(row.bytes.begin(), row.bytes.begin() + row.length), c.instruction)
        << static_cast<int>(c.mode);
    EXPECT_EQ(editor.selected(), 2);
    EXPECT_EQ(editor.rows()[1].bytes[1], 0x05);  // the row it went after
  }
  // The same key captured twice: the release seen in between was not
  // recorded, but the second press is no repeat.
  recorder.startCapture(RecordingMode::KeyPress);
  recorder.onKey(key(0x20, true));
  recorder.startCapture(RecordingMode::KeyPress);
  recorder.onKey(key(0x20, true));
  EXPECT_EQ(recorder.mode(), RecordingMode::Idle);
}

TEST_F(Recording, HotkeyCaptureStoresTheMakeCode) {
  recorder.startCapture(RecordingMode::Hotkey);
  // Hotkey capture ignores mouse events and key releases.
  recorder.onMouse({kLeftDown, 0});
  recorder.onKey(key(0x1D, false, kKeyPrefixE0));
  EXPECT_EQ(recorder.mode(), RecordingMode::Hotkey);
  recorder.onKey(key(0x1D, true, kKeyPrefixE0));  // Right Ctrl
  EXPECT_EQ(recorder.mode(), RecordingMode::Idle);
  // The E0 prefix is not kept, so the stored make code 0x1D also matches Left Ctrl. No editor row
  // is added.
  EXPECT_EQ(recorder.hotkey(), 0x1D);
  EXPECT_EQ(editor.rows().size(), 1u);
  // Left Ctrl now starts and stops recordings too.
  recorder.startRecording();
  recorder.onKey(key(0x1D, true));
  recorder.onKey(key(0x1D, false));
  EXPECT_TRUE(recorder.started());
}

TEST_F(Recording, TheHotkeyIsNamedForThePrompt) {
  const auto hotkeyName = [&] {
    return keyNameForUsage(usageForScanCode(recorder.hotkey()), platform::keyNameText);
  };
  EXPECT_EQ(hotkeyName(), "F10");
  recorder.startCapture(RecordingMode::Hotkey);
  recorder.onKey(key(0x1D, true, kKeyPrefixE1, kVirtualKeyPause));
  // The Pause sequence is stored as a code whose reverse lookup gives the Pause usage.
  EXPECT_EQ(hotkeyName(), "Pause");
}

TEST(RecordHotkeySetting, ReadFromTheSetSection) {
  hid::test::TempDir dir;
  const auto file = dir.path() / "set.ini";
  // A missing file gives the default 68.
  EXPECT_EQ(recordHotkeyFromSettings(file), 68);
  // Section and key names match regardless of case. Values 0 and 300 fall back to 68, and keys
  // outside [SET] are ignored.
  for (const auto& [text, hotkey] :
       {std::pair{"[SET]\r\nrecord_key=29\r\n", 29}, std::pair{"[set]\r\nRECORD_KEY=87\r\n", 87},
        std::pair{"[SET]\r\nrecord_key=0\r\n", 68}, std::pair{"[SET]\r\nrecord_key=300\r\n", 68},
        std::pair{"[LANG]\r\nid=1033\r\n", 68}}) {
    // Binary mode writes the CR LF pairs unchanged, and truncation makes each case replace the
    // last.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(recordHotkeyFromSettings(file), hotkey) << text;
  }
}

}  // namespace
}  // namespace vexmo::macro
