// The program's copy of the connected mouse's settings, and the macro slot
// table beside it. Both are shared between the interface thread and one
// worker at a time, so they live behind SharedSettings' lock: readers take
// snapshot copies, writers change them inside update().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_model.h"

namespace vexmo::settings {

struct SettingsCache {
  std::array<std::array<std::uint8_t, kPositionCount>, kProfileCount> buttonStatus{};
  std::array<std::array<std::uint16_t, kPositionCount>, kProfileCount> buttonCode{};
  std::array<bool, kProfileCount> profileLoaded{};
  std::array<int, kDpiLevelCount> dpiX{};
  std::array<int, kDpiLevelCount> dpiY{};
  std::array<bool, kDpiLevelCount> dpiLoaded{};
  int dpiIndex = 0;
  int shownDpiIndex = -1;  // -1 forces a refresh
  int activeProfile = 0;
  int shownProfile = -1;  // -1 forces a reload
  int reportInterval = kDefaultReportInterval;
  int angleSnap = 0;
  bool angleSnapSupported = false;
  int wheelRate = kDefaultWheelRate;
  int maxSteps = 32;
  int dpiStep = kDefaultDpiStep;
  int memorySize = 0;
  std::uint16_t macroEnd = kDefaultMacroEnd;
  std::array<std::string, kProfileCount> profileNames;
  std::string familyKey;
  std::uint16_t deviceId = 0;

  SettingsCache() {
    for (auto& row : buttonCode) row.fill(kNoCode);
  }

  ButtonSetting button(int profile, int position) const {
    const auto p = static_cast<std::size_t>(profile);
    const auto b = static_cast<std::size_t>(position);
    return {buttonStatus[p][b], buttonCode[p][b]};
  }
  void setButton(int profile, int position, ButtonSetting setting) {
    const auto p = static_cast<std::size_t>(profile);
    const auto b = static_cast<std::size_t>(position);
    buttonStatus[p][b] = setting.status;
    buttonCode[p][b] = setting.code;
  }
  std::array<ButtonSetting, kPositionCount> profileButtons(int profile) const {
    std::array<ButtonSetting, kPositionCount> out;
    for (int b = 0; b < kPositionCount; ++b) out[static_cast<std::size_t>(b)] = button(profile, b);
    return out;
  }

  // Invalidates what was read (the connection changed): nothing shown, no
  // profile and no DPI level loaded.
  void forget() {
    shownProfile = -1;
    shownDpiIndex = -1;
    profileLoaded.fill(false);
    dpiLoaded.fill(false);
  }
};

inline constexpr int kMacroSlotCount = 64;
inline constexpr std::uint16_t kEmptySlot = 0xFFFF;

// One directory entry as the program keeps it.
struct MacroSlot {
  std::string name;
  std::uint16_t start = kEmptySlot;
  std::uint16_t end = kEmptySlot;  // inclusive: the address of the end byte
  std::array<std::uint8_t, kProfileCount> usedInProfile{};
  std::uint8_t mode = 0;  // the macro's first byte

  bool empty() const { return start == kEmptySlot; }
  int size() const { return empty() ? 0 : end - start + 1; }
};

struct MacroTable {
  std::array<MacroSlot, kMacroSlotCount> slots;
  int total = 0;  // macro end - 0x0800
  int free = 0;   // the area less the sound entries (see fits)
  // False when an exchange failed while the directory was read: the entries
  // after it are unknown, so nothing may be placed, moved or removed.
  bool complete = true;
  std::uint16_t lastWritten = kEmptySlot;

  // Free bytes as a user is shown them: never below zero.
  int freeBytes() const { return std::max(free, 0); }
  // Whether an entry lies within the macro area (start up to its end byte).
  // One that does not is damaged: it takes no room, is never read as a
  // macro, and only its removal clears it.
  bool fits(const MacroSlot& s) const {
    return s.empty() ||
           (s.start >= kMacroAreaStart && s.start <= s.end && s.end < kMacroAreaStart + total);
  }
  // False when the directory does not add up: an entry outside the macro
  // area, or entries that take more room than the area has.
  bool addsUp() const {
    return free >= 0 &&
           std::all_of(slots.begin(), slots.end(), [this](const MacroSlot& s) { return fits(s); });
  }

  // Start address and name of every occupied slot, for button labels.
  std::vector<MacroName> names() const {
    std::vector<MacroName> out;
    for (const MacroSlot& s : slots) {
      if (!s.empty()) out.push_back({s.start, s.name});
    }
    return out;
  }
};

class SharedSettings {
 public:
  SettingsCache cache() const {
    std::lock_guard lock(mutex_);
    return cache_;
  }
  MacroTable macros() const {
    std::lock_guard lock(mutex_);
    return macros_;
  }

  // Runs `f` on the cache under the lock and returns its result.
  template <class F>
  decltype(auto) update(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(cache_);
  }
  template <class F>
  decltype(auto) updateMacros(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(macros_);
  }
  // Runs `f` on both under one lock.
  template <class F>
  decltype(auto) updateBoth(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(cache_, macros_);
  }

 private:
  mutable std::mutex mutex_;
  SettingsCache cache_;
  MacroTable macros_;
};

}  // namespace vexmo::settings
