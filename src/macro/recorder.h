// Macro recording: keys, mouse buttons, wheel notches, media keys and the
// pauses between them go into the macro editor while a recording runs, or a
// single action goes in after the selected row (a capture). Also captures
// the key that starts and stops recordings. Input arrives through the
// InputSink operations, the clock through the host, on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "macro/macro_editor.h"
#include "macro/macro_text.h"
#include "macro/make_code.h"

namespace vexmo::macro {

enum class RecordingMode : int {
  Idle = 0,
  Recording = 1,
  KeyPress = 2,
  KeyRelease = 3,
  ButtonPress = 4,
  ButtonRelease = 5,
  Wheel = 6,
  Hotkey = 10,
};

// F10.
inline constexpr std::uint8_t kDefaultRecordHotkey = 68;

// The hotkey of the settings file ("set.ini", [SET] record_key); the default
// when the file, the key or a usable value (1-255) is missing.
std::uint8_t recordHotkeyFromSettings(const std::filesystem::path& settingsFile);

// What the recorder needs from the window.
class RecorderHost {
 public:
  // Milliseconds of a steady clock.
  virtual std::uint64_t nowMs() = 0;
  // Whether the pointer is over one of the Stop elements ("icon tool stop",
  // "bt_mstop"): a click there ends the recording and is not recorded.
  virtual bool pointerOverStop() = 0;
  // The mode, "started" or the hotkey changed: the window enables its
  // elements again when the mode is Idle (a recording stopped by the hotkey,
  // a capture that completed), updates the record and stop buttons and the
  // prompt, and repaints.
  virtual void recorderChanged() = 0;
  // A row went into the editor at `row` and is selected: the window scrolls
  // it into view and repaints the list.
  virtual void rowInserted(int row) = 0;

 protected:
  ~RecorderHost() = default;
};

class MacroRecorder final : public InputSink {
 public:
  MacroRecorder(MacroEditor& editor, RecorderHost& host, std::uint8_t hotkey);

  // A recording that waits for the hotkey to start.
  void startRecording();
  // Ends a recording (the Stop elements, the hotkey's second release).
  void stopRecording();
  // Waits for one action (KeyPress to Wheel) or for the new hotkey (Hotkey).
  void startCapture(RecordingMode mode);

  void onKey(const KeyInput& key) override;
  void onMouse(const MouseInput& mouse) override;
  void onConsumerKey(const ConsumerKeyInput& key) override;

  RecordingMode mode() const { return mode_; }
  bool started() const { return started_; }
  std::uint8_t hotkey() const { return hotkey_; }
  // The option "Record the duration or intervals" ("record check"); on at
  // start.
  bool recordPauses() const { return recordPauses_; }
  void setRecordPauses(bool on) { recordPauses_ = on; }

 private:
  bool capturing() const;
  void complete();
  void recordPause(std::uint64_t now);
  void insert(const MacroInstruction& instruction);

  MacroEditor& editor_;
  RecorderHost& host_;
  std::uint8_t hotkey_;
  RecordingMode mode_ = RecordingMode::Idle;
  bool started_ = false;
  bool recordPauses_ = true;
  bool swallowLeftRelease_ = false;
  std::optional<std::uint64_t> lastEventMs_;
  std::array<bool, 256> keyDown_{};
  std::set<std::uint16_t> consumerDown_;
};

}  // namespace vexmo::macro
