// Test rig for the settings session: one emulated mouse behind the emulator
// backend, a recording pacer, a gmlib, and a view that records what it is
// told to show.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/commands.h"
#include "device/device_list.h"
#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "settings/settings_session.h"

namespace vexmo::settings::testing {

using Bytes = std::vector<std::uint8_t>;

// Records each call from the session instead of drawing anything. Every callback takes the mutex,
// so concurrent callbacks do not interleave their writes.
class RecordingView final : public SettingsView {
 public:
  void showActiveProfile(int profile) override {
    std::lock_guard lock(mutex_);
    activeProfiles.push_back(profile);
  }
  void showProfileName(int profile, const std::string& text) override {
    std::lock_guard lock(mutex_);
    profileNames[profile] = text;
  }
  // Keeps only the latest labels but every selected position, so a test can see the order of
  // selections.
  void showButtons(const std::array<ButtonLabel, kPositionCount>& shown, int selected) override {
    std::lock_guard lock(mutex_);
    labels = shown;
    selectedPositions.push_back(selected);
  }
  void showDpi(const DpiShown& shown) override {
    std::lock_guard lock(mutex_);
    dpi = shown;
  }
  void showReportRate(int interval, const std::string& text) override {
    std::lock_guard lock(mutex_);
    reportRate = {interval, text};
  }
  void showWheelRate(int rate, bool supported) override {
    std::lock_guard lock(mutex_);
    wheelRate = {rate, supported};
  }
  void showAngleSnap(bool on, bool supported) override {
    std::lock_guard lock(mutex_);
    angleSnap = {on, supported};
  }
  void showPage(int page) override {
    std::lock_guard lock(mutex_);
    pages.push_back(page);
  }
  void armTimer(int timerId, int milliseconds) override {
    std::lock_guard lock(mutex_);
    timers.push_back({timerId, milliseconds});
  }
  void killTimer(int timerId) override {
    std::lock_guard lock(mutex_);
    // A stop goes into the same list with delay -1, keeping arms and stops in call order.
    timers.push_back({timerId, -1});
  }
  void setInteractionEnabled(bool enabled) override {
    std::lock_guard lock(mutex_);
    interaction.push_back(enabled);
  }

  std::vector<int> activeProfiles;
  std::map<int, std::string> profileNames;
  std::array<ButtonLabel, kPositionCount> labels{};
  std::vector<int> selectedPositions;
  DpiShown dpi;
  std::pair<int, std::string> reportRate;
  std::pair<int, bool> wheelRate{-1, false};
  std::pair<bool, bool> angleSnap{false, false};
  std::vector<int> pages;
  std::vector<std::pair<int, int>> timers;  // (timer, delay), delay -1 when stopped
  std::vector<bool> interaction;

 private:
  mutable std::mutex mutex_;
};

// Answers every prompt from fields the test sets beforehand and records what it was asked.
class ScriptedDialogs final : public UserPrompts {
 public:
  std::optional<std::filesystem::path> saveAs;
  std::optional<std::filesystem::path> open;
  bool answer = true;
  std::vector<std::string> proposedNames;
  std::vector<std::pair<std::string, std::string>> questions;
  std::vector<std::string> messages;

  std::optional<std::filesystem::path> chooseFileToSave(FileKind,
                                                        const std::string& proposed) override {
    proposedNames.push_back(proposed);
    // Returns whatever saveAs holds, which is empty unless the test set it, after noting the
    // proposed name.
    return saveAs;
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return open; }
  bool ask(std::string_view text, std::string_view caption, Question) override {
    questions.emplace_back(text, caption);
    // The kind of question is ignored, and every question gets the same scripted answer.
    return answer;
  }
  // Only the text is kept; the caption is dropped.
  void message(std::string_view text, std::string_view) override { messages.emplace_back(text); }
};

class RecordingProgress final : public ProgressSink {
 public:
  void progressShown(bool visible) override {
    std::lock_guard lock(mutex_);
    shown.push_back(visible);
  }
  void progressChanged(double fraction) override {
    std::lock_guard lock(mutex_);
    fractions.push_back(fraction);
  }
  std::vector<bool> shown;
  std::vector<double> fractions;

 private:
  std::mutex mutex_;
};

inline emu::MouseConfig mouseConfig(int memorySize = 0x4000, int family = 8, int sensorClass = 1,
                                    int dpiStep = 100) {
  // Builds an emulated mouse description with a fixed device id. The defaults give 0x4000 = 16 KB
  // of memory, family 8, sensor class 1 and a DPI step of 100.
  emu::MouseConfig config;
  config.memorySize = memorySize;
  config.family = family;
  config.sensorClass = sensorClass;
  config.dpiStep = dpiStep;
  config.deviceId = 0xBEEF;
  return config;
}

struct Rig {
  explicit Rig(emu::MouseConfig config = mouseConfig())
      : mouse(emu::EmulatedMouse::create(config)) {
    // The mouse is made in the initialiser list, so it exists before the body adds it to the
    // backend and builds the gmlib and the session on top of it.
    backend.addMouse(mouse);
    lib = std::make_unique<device::gmlib>(backend, pacer);
    session = std::make_unique<SettingsSession>(*lib, shared, view, progress, options());
    // Selecting the mouse passes the same memory size and family the emulated mouse was built
    // with.
    session->selectMouse(mouse->vendorPath(), config.memorySize,
                         device::familyImageKey(config.family));
    // Clears the trace so requests() shows only what the test itself causes, not the selection
    // above.
    mouse->clearTrace();
  }

  static SessionOptions options() {
    SessionOptions o;
    o.today = [] { return std::string("2026-12-12"); };
    return o;
  }

  // Requests the mouse received since the last clear, report id first.
  std::vector<Bytes> requests() const { return mouse->requests(); }
  void clear() { mouse->clearTrace(); }

  // Members are declared so that each exists before anything built from it: backend and pacer
  // before lib, progressSink before progress, and session last. Because session is last, it is
  // destroyed first, while lib, view and progress are still alive.
  emu::EmulatorBackend backend;
  RecordingPacer pacer;
  std::shared_ptr<emu::EmulatedMouse> mouse;
  std::unique_ptr<device::gmlib> lib;
  SharedSettings shared;
  RecordingView view;
  RecordingProgress progressSink;
  Progress progress{&progressSink};
  std::unique_ptr<SettingsSession> session;
};

inline Bytes bytes(const device::Request& r) {
  return Bytes(r.bytes.begin(), r.bytes.end());
}

// How many requests carry command `command` with sub-command `sub`.
inline int countOf(const std::vector<Bytes>& requests, std::uint8_t command, std::uint8_t sub) {
  int n = 0;
  // Byte 0 is the report id, so the command is at byte 1 and the sub-command at byte 2. Each
  // request must therefore hold at least three bytes.
  for (const Bytes& r : requests) n += (r[1] == command && r[2] == sub) ? 1 : 0;
  return n;
}

}  // namespace vexmo::settings::testing
