/*
 * Turns input events into macro instructions for the editor. In Recording mode, nothing is taken
 * until the first release of the hotkey sets started_; after that, each key, consumer key, button
 * and wheel change is appended, with waits between events, until the second hotkey release stops
 * it. The capture modes insert one matching instruction after the selected row and return to Idle.
 * keyDown_ and consumerDown_ track held keys so that auto-repeat presses are dropped.
 * swallowLeftRelease_ drops one left-button release when it is the next input.
 */
#include "macro/recorder.h"

#include <algorithm>

#include "i18n/profile_file.h"
#include "macro/key_scan_table.h"

namespace vexmo::macro {
namespace {

// A longer gap is clipped to the largest 16-bit wait; a gap of 70000 ms is recorded as 65535.
constexpr std::uint64_t kLongestWait = 65535;

// Builds an instruction from a brace list of bytes, opcode first, then operands in the order the
// mouse reads them.
MacroInstruction instruction(std::initializer_list<std::uint8_t> bytes) {
  return makeMacroInstruction(std::span(bytes.begin(), bytes.size()));
}

// The code a hotkey is kept as: the make code without prefix, so that both
// Ctrl keys (and both Alt keys) act as one; Pause, whose make code is that
// of Ctrl, keeps its table code.
std::uint8_t hotkeyCode(const KeyInput& key) {
  return key.virtualKey == kVirtualKeyPause ? static_cast<std::uint8_t>(kPauseKeyCode)
                                            : key.makeCode;
}

}  // namespace

// The default also serves as the fallback text, so a missing key parses to 68; a value of 0, a
// negative one or 300 falls back to 68 as well.
std::uint8_t recordHotkeyFromSettings(const std::filesystem::path& settingsFile) {
  const int value = i18n::profileInt(i18n::readProfileString(settingsFile, "SET", "record_key",
                                                             std::to_string(kDefaultRecordHotkey)));
  return value >= 1 && value <= 255 ? static_cast<std::uint8_t>(value) : kDefaultRecordHotkey;
}

MacroRecorder::MacroRecorder(MacroEditor& editor, RecorderHost& host, std::uint8_t hotkey)
    : editor_(editor), host_(host), hotkey_(hotkey) {}

// Clearing lastEventMs_ means the first event after the start gets no wait in front of it;
// swallowLeftRelease_ drops a left release only if it arrives before any other input.
void MacroRecorder::startRecording() {
  keyDown_.fill(false);
  consumerDown_.clear();
  lastEventMs_.reset();
  mode_ = RecordingMode::Recording;
  started_ = false;
  swallowLeftRelease_ = true;
  host_.recorderChanged();
}

void MacroRecorder::stopRecording() {
  mode_ = RecordingMode::Idle;
  host_.recorderChanged();
}

void MacroRecorder::startCapture(RecordingMode mode) {
  // A key released while nobody listened must not count as held.
  keyDown_.fill(false);
  consumerDown_.clear();
  mode_ = mode;
  // Only the button captures arm the drop of the next left release; key, wheel and hotkey captures
  // keep its current value.
  if (mode == RecordingMode::ButtonPress || mode == RecordingMode::ButtonRelease) {
    swallowLeftRelease_ = true;
  }
  host_.recorderChanged();
}

bool MacroRecorder::capturing() const {
  return mode_ != RecordingMode::Idle && mode_ != RecordingMode::Recording;
}

void MacroRecorder::complete() {
  mode_ = RecordingMode::Idle;
  host_.recorderChanged();
}

// The clock moves on every call, even in captures or with the option off, so a wait always
// measures from the previous event. For example, events at 1000 and 1250 ms insert a 250 ms wait,
// and equal or earlier times insert none.
void MacroRecorder::recordPause(std::uint64_t now) {
  if (mode_ == RecordingMode::Recording && recordPauses_ && lastEventMs_ && now > *lastEventMs_) {
    const auto ms = std::min(now - *lastEventMs_, kLongestWait);
    insert(encodeMacroWait(static_cast<std::uint16_t>(ms)));
  }
  lastEventMs_ = now;
}

// A recording always appends at the end, and a capture goes after the selected row; the host then
// gets the row to scroll to.
void MacroRecorder::insert(const MacroInstruction& instruction) {
  const int row = mode_ == RecordingMode::Recording ? editor_.append(instruction)
                                                    : editor_.insertAfterSelection(instruction);
  host_.rowInserted(row);
}

void MacroRecorder::onKey(const KeyInput& key) {
  if (mode_ == RecordingMode::Idle) return;
  const std::uint64_t now = host_.nowMs();
  // Any key clears the pending left-release drop, including the hotkey and keys ignored before the
  // start.
  swallowLeftRelease_ = false;

  // Only the hotkey's release counts, and the hotkey itself is never recorded: the first release
  // arms the recording and the second ends it.
  if (mode_ == RecordingMode::Recording && hotkeyCode(key) == hotkey_) {
    if (key.down) return;
    if (!started_) {
      started_ = true;
      host_.recorderChanged();
    } else {
      stopRecording();
    }
    return;
  }
  if (mode_ == RecordingMode::Recording && !started_) return;
  // Hotkey capture takes the next press, stored through hotkeyCode so it compares the same way the
  // recording check does.
  if (mode_ == RecordingMode::Hotkey) {
    if (!key.down) return;
    hotkey_ = hotkeyCode(key);
    complete();
    return;
  }

  const int usage = usageForScanCode(keyCode(key));
  // Usage 0 means the scan table has no entry for the code, so the key is dropped along with the
  // skipped second half of Pause.
  if (isPauseKeyPart(key) || usage == 0) return;
  auto& down = keyDown_[static_cast<std::size_t>(usage)];
  bool completes = false;
  // A release is recorded even if its key was not marked down, such as a key held when the
  // recording started, since startRecording clears keyDown_.
  if (!key.down) {
    down = false;
    completes = mode_ == RecordingMode::KeyRelease;
  } else {
    if (down) return;  // auto-repeat
    down = true;
    completes = mode_ == RecordingMode::KeyPress;
  }
  // Runs before a capture knows whether the event matches, so a non-matching event still moves the
  // pause clock.
  recordPause(now);
  if (mode_ == RecordingMode::Recording || completes) {
    insert(instruction({key.down ? kOpKeyPress : kOpKeyRelease, static_cast<std::uint8_t>(usage)}));
  }
  if (completes) complete();
}

void MacroRecorder::onConsumerKey(const ConsumerKeyInput& key) {
  if (mode_ == RecordingMode::Idle || mode_ == RecordingMode::Hotkey) return;
  if (mode_ == RecordingMode::Recording && !started_) return;
  if (key.usage == 0) return;
  const std::uint64_t now = host_.nowMs();
  swallowLeftRelease_ = false;

  bool completes = false;
  if (!key.down) {
    consumerDown_.erase(key.usage);
    completes = mode_ == RecordingMode::KeyRelease;
  } else {
    // insert reports false when the usage is already held, which marks the event as auto-repeat.
    if (!consumerDown_.insert(key.usage).second) return;  // auto-repeat
    completes = mode_ == RecordingMode::KeyPress;
  }
  recordPause(now);
  if (mode_ == RecordingMode::Recording || completes) {
    // The mouse lets go of a consumer key on usage 0.
    const std::uint16_t usage = key.down ? key.usage : 0;
    // The usage goes low byte first, so 0x0192 becomes 0x92, 0x01, and renderMacroInstruction
    // reads it back from bits 8-23 as 0x0192.
    insert(instruction({kOpConsumerKey, static_cast<std::uint8_t>(usage & 0xFF),
                        static_cast<std::uint8_t>(usage >> 8)}));
  }
  if (completes) complete();
}

void MacroRecorder::onMouse(const MouseInput& mouse) {
  if (mode_ == RecordingMode::Idle || mode_ == RecordingMode::Hotkey) return;
  if (mode_ == RecordingMode::Recording && !started_) return;
  const std::uint64_t now = host_.nowMs();
  // Every flag in one event folds into at most one press, one release and one wheel instruction;
  // left and right going down together give kOpButtonsPress | 0x03.
  std::uint8_t press = kOpButtonsPress;
  std::uint8_t release = kOpButtonsRelease;
  const std::uint16_t flags = mouse.buttonFlags;

  if ((flags & kLeftDown) != 0) {
    // A left press or release over a Stop element drops the whole event, including any other
    // buttons that changed with it.
    if (host_.pointerOverStop()) return;
    press |= 0x01;
  }
  if ((flags & kLeftUp) != 0) {
    if (swallowLeftRelease_) {
      swallowLeftRelease_ = false;
      return;
    }
    if (host_.pointerOverStop()) return;
    release |= 0x01;
  }
  struct Button {
    std::uint16_t down, up;
    std::uint8_t bit;
  };
  for (const Button& b :
       {Button{kRightDown, kRightUp, 0x02}, Button{kMiddleDown, kMiddleUp, 0x04},
        Button{kButton4Down, kButton4Up, 0x08}, Button{kButton5Down, kButton5Up, 0x10}}) {
    if ((flags & b.down) != 0) press |= b.bit;
    if ((flags & b.up) != 0) release |= b.bit;
  }
  swallowLeftRelease_ = false;
  const bool wheel = (flags & kWheel) != 0;
  // An event with no button change and no wheel returns here without touching the pause clock.
  if (press == kOpButtonsPress && release == kOpButtonsRelease && !wheel) return;

  recordPause(now);
  const bool recording = mode_ == RecordingMode::Recording;
  bool completes = false;
  // In a capture, only the matching kind is inserted and completes it; a release-only event during
  // a ButtonPress capture inserts nothing and keeps waiting.
  if (press != kOpButtonsPress && (recording || mode_ == RecordingMode::ButtonPress)) {
    insert(instruction({press}));
    completes = !recording;
  }
  if (release != kOpButtonsRelease && (recording || mode_ == RecordingMode::ButtonRelease)) {
    insert(instruction({release}));
    completes = !recording;
  }
  if (wheel && (recording || mode_ == RecordingMode::Wheel)) {
    // Integer division truncates toward zero, so a delta of 60 gives a wheel instruction with
    // count 0, and -240 gives -2, stored as 0x1E in five bits.
    const int notches = mouse.wheelDelta / kWheelNotch;  // toward zero
    insert(instruction({static_cast<std::uint8_t>(kOpWheel | (notches & 0x1F))}));
    completes = !recording;
  }
  if (completes) complete();
}

}  // namespace vexmo::macro
