/*
 * Drives the settings page for one selected mouse. connect() takes a new connection tag, forgets
 * the cache and reads every setting through device commands, storing each result in SharedSettings
 * under its lock before the view shows it. Immediate writes update the cache and send one command;
 * deferred workers send a cached value and arm the commit timer, and commitWorker sends the
 * commit. Mouse notifications change the cache only when they carry the current tag.
 */
#include "settings/settings_session.h"

#include <algorithm>
#include <ctime>
#include <type_traits>
#include <variant>

#include "device/commands.h"
#include "i18n/utf.h"

namespace vexmo::settings {

namespace {

// Formats today's local date as yyyy-MM-dd; the ten characters and terminator fit the 16-byte
// buffer.
std::string localDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

DpiShown dpiShown(const SettingsCache& c) {
  DpiShown shown;
  const auto active = static_cast<std::size_t>(c.dpiIndex);
  shown.level = c.dpiIndex;
  shown.step = c.dpiStep;
  shown.minimum = c.dpiStep;
  // Converts step counts to DPI: with a 100-DPI step and 32 steps the range is 100 to 3200, and 16
  // steps show as 1600.
  shown.maximum = c.maxSteps * c.dpiStep;
  shown.x = c.dpiX[active] * c.dpiStep;
  shown.y = c.dpiY[active] * c.dpiStep;
  for (std::size_t l = 0; l < kDpiLevelCount; ++l) {
    shown.xTexts[l] = dpiXText(c.dpiX[l], c.dpiStep);
    shown.yTexts[l] = dpiYText(c.dpiY[l], c.dpiStep);
  }
  return shown;
}

SettingsSession::SettingsSession(device::gmlib& lib, SharedSettings& shared, SettingsView& view,
                                 Progress& progress, SessionOptions options)
    : lib_(lib), shared_(shared), view_(view), progress_(progress), options_(std::move(options)) {}

std::string SettingsSession::today() const {
  // An injected date source, when the options give one, replaces the local clock.
  return options_.today ? options_.today() : localDate();
}

// ---- Connection -------------------------------------------------------------

void SettingsSession::selectMouse(const std::string& path, int memorySize,
                                  const std::string& familyKey) {
  // Size and family key go to the shared cache and the path to the session's own state, each under
  // its own lock.
  shared_.update([&](SettingsCache& c) {
    c.memorySize = memorySize;
    c.familyKey = familyKey;
  });
  std::lock_guard lock(stateLock_);
  selectedPath_ = path;
}

void SettingsSession::clearSelection() {
  std::lock_guard lock(stateLock_);
  selectedPath_.clear();
}

std::string SettingsSession::selectedPath() const {
  return path();
}

std::string SettingsSession::path() const {
  std::lock_guard lock(stateLock_);
  return selectedPath_;
}

std::uint8_t SettingsSession::connectionTag() const {
  std::lock_guard lock(stateLock_);
  return connectionTag_;
}

void SettingsSession::connect() {
  std::uint8_t tag = 0;
  {
    std::lock_guard lock(stateLock_);
    // Tags run 2 to 255 and wrap: after 255, (255 + 1) % 256 is 0, which is raised to 2, so 0 and
    // 1 are never used.
    connectionTag_ = static_cast<std::uint8_t>((connectionTag_ + 1) % 256);
    if (connectionTag_ < 2) connectionTag_ = 2;
    tag = connectionTag_;
  }
  // The tag, the probe and the full read form one sequence: what connect
  // writes back comes from what it read with no other program in between.
  const auto access = lib_.access(path());
  device::setTag(lib_, path(), tag);
  // Forgetting first makes the full read fetch every profile and DPI level again and redisplay
  // them.
  forgetSettings();
  readAllSettings();
  view_.showPage(kControlPanelPage);
  view_.setInteractionEnabled(true);
}

void SettingsSession::forgetSettings() {
  shared_.update([](SettingsCache& c) { c.forget(); });
}

// ---- The full read ----------------------------------------------------------

void SettingsSession::readAllSettings() {
  const std::string p = path();
  const auto access = lib_.access(p);
  // Without access nothing is read and the progress bar is never shown.
  if (!access) return;
  progress_.showIfHidden();

  if (auto id = lib_.probeMemory(p)) shared_.update([&](SettingsCache& c) { c.deviceId = *id; });
  // A mouse selected before its first probe learns its size here.
  if (auto entry = lib_.findDevice(p); entry && entry->memorySize > 0) {
    shared_.update([&](SettingsCache& c) {
      if (c.memorySize == 0) c.memorySize = entry->memorySize;
    });
  }

  if (auto end = device::readMacroEnd(lib_, p)) {
    const int memorySize = shared_.cache().memorySize;
    std::uint16_t macroEnd = *end;
    // An unknown size (no probe answered) gives no limit to lower it to.
    const bool outside = memorySize > 0x100 && macroEnd > memorySize;
    if (outside) macroEnd = static_cast<std::uint16_t>(memorySize - 0x100);
    shared_.update([&](SettingsCache& c) { c.macroEnd = macroEnd; });
    if (outside) {
      device::writeMacroEnd(lib_, p, macroEnd);
      device::commitSettings(lib_, p);
    }
  }

  // The active profile is read before the buttons so that readButtons labels that profile.
  if (auto profile = device::readProfile(lib_, p)) {
    shared_.update([&](SettingsCache& c) { c.activeProfile = *profile; });
    view_.showActiveProfile(*profile);
  }

  // The directory precedes the buttons so macro names can label them, and readDpi must precede
  // decoding the report register because it sets angleSnapSupported.
  readMacroDirectory();
  readButtons();
  readDpi();

  const auto reportConfig = device::readReportConfig(lib_, p);
  if (reportConfig) {
    shared_.update([&](SettingsCache& c) {
      // Angle snap is kept only when the limits from readDpi say the mouse supports it.
      c.angleSnap = c.angleSnapSupported ? decodeReportConfig(*reportConfig).angleSnap : 0;
    });
  }

  if (hasWheelRate(shared_.cache().familyKey)) {
    if (auto rate = device::readWheelRate(lib_, p)) {
      shared_.update([&](SettingsCache& c) { c.wheelRate = *rate; });
    }
    view_.showWheelRate(shared_.cache().wheelRate, true);
  } else {
    view_.showWheelRate(shared_.cache().wheelRate, false);
  }

  {
    const SettingsCache c = shared_.cache();
    view_.showAngleSnap(c.angleSnap != 0, c.angleSnapSupported);
  }

  // The interval is decoded from the same reply as the angle snap; a failed read keeps the cached
  // interval.
  if (reportConfig) {
    shared_.update(
        [&](SettingsCache& c) { c.reportInterval = decodeReportConfig(*reportConfig).interval; });
  }
  const int interval = shared_.cache().reportInterval;
  view_.showReportRate(interval, reportRateText(interval));

  for (int profile = 0; profile < kProfileCount; ++profile) {
    std::string name;
    if (readProfileName(p, profile, name)) {
      shared_.update(
          [&](SettingsCache& c) { c.profileNames[static_cast<std::size_t>(profile)] = name; });
    }
    const std::string stored = shared_.cache().profileNames[static_cast<std::size_t>(profile)];
    view_.showProfileName(profile, profileDisplayName(profile, stored, options_.texts));
    // Names fill the last tenth of the bar: profile 4 reaches 5 / 50 + 0.9 = 1.0 after the
    // directory's 0.9.
    progress_.set((profile + 1) / 50.0 + 0.9);
  }

  view_.macroListsChanged();
  progress_.hide();
}

bool SettingsSession::readProfileName(const std::string& p, int profile, std::string& name) {
  std::array<std::uint8_t, kProfileNameReadBytes> bytes{};
  const std::uint16_t slot = profileNameAddress(profile);
  // Four reads, each contributing reply bytes 2 to 5, fill the 16-byte image; any failed read
  // returns false and leaves `name` untouched.
  for (int part = 0; part < 4; ++part) {
    device::Report reply{};
    if (!device::readMemory(lib_, p, static_cast<std::uint16_t>(slot + 4 * part), reply)) {
      return false;
    }
    std::copy_n(reply.begin() + 2, 4, bytes.begin() + 4 * part);
  }
  name = decodeProfileName(bytes);
  return true;
}

void SettingsSession::readMacroDirectory() {
  const std::string p = path();
  MacroTable table;
  // The area runs from 0x0800 to the macro end: the default end 0x1F00 gives 0x1700 = 5888 bytes,
  // all free until entries are counted.
  table.total = shared_.cache().macroEnd - kMacroAreaStart;
  table.free = table.total;
  table.lastWritten = shared_.macros().lastWritten;

  for (int k = 0; k < kMacroSlotCount; ++k) {
    // The directory fills the first 90 percent of the bar: slot 63 sets 64 / 64 × 0.9 = 0.9.
    if (progress_.visible()) progress_.set((k + 1) / 64.0 * 0.9);
    const auto entry = static_cast<std::uint32_t>(32 * k);
    device::Report reply{};
    if (!device::readMemory(lib_, p, entry, reply)) {
      table.complete = false;
      // A failed read stops the scan, leaving every later slot empty in the stored table.
      break;
    }
    // A start of 0xFFFF marks an empty slot, which keeps its default empty entry.
    if (reply[2] == 0xFF && reply[3] == 0xFF) continue;
    MacroSlot slot;
    // Start and inclusive end come little-endian from reply bytes 2-3 and 4-5.
    slot.start = static_cast<std::uint16_t>(reply[2] | (reply[3] << 8));
    slot.end = static_cast<std::uint16_t>(reply[4] | (reply[5] << 8));

    // A damaged entry is never read at its start.
    const bool sound = table.fits(slot);
    device::Report first{};
    if (sound && !device::readMemory(lib_, p, slot.start, first)) {
      table.complete = false;
      break;
    }
    // A damaged entry's start is never read, so its mode comes from the value-initialised reply.
    slot.mode = first[2];

    std::array<std::uint8_t, 28> nameBytes{};
    bool complete = true;
    for (int part = 0; part < 4 && complete; ++part) {
      device::Report chunk{};
      // The 28 name bytes are read as four 7-byte parts at entry + 4, 11, 18 and 25; erased 0xFF
      // bytes become zeros.
      complete =
          device::readMemory(lib_, p, entry + 4 + 7 * static_cast<std::uint32_t>(part), chunk);
      for (int i = 0; i < 7; ++i) {
        const std::uint8_t b = chunk[static_cast<std::size_t>(2 + i)];
        nameBytes[static_cast<std::size_t>(7 * part + i)] = b == 0xFF ? 0 : b;
      }
    }
    if (!complete) {
      table.complete = false;
      break;
    }
    std::u16string units;
    for (std::size_t i = 0; i + 1 < nameBytes.size(); i += 2) {
      const auto unit = static_cast<char16_t>(nameBytes[i] | (nameBytes[i + 1] << 8));
      if (unit == 0) break;
      units.push_back(unit);
    }
    if (units.starts_with(u"_@")) units.erase(0, 2);
    slot.name = i18n::utf16ToUtf8(units);
    // Only entries inside the area take room; entries whose sizes add up past the area drive free
    // below zero, which addsUp reports.
    if (sound) table.free -= slot.size();
    table.slots[static_cast<std::size_t>(k)] = std::move(slot);
  }

  // The whole table replaces the shared one in one locked step, so readers never see it
  // half-built.
  shared_.updateMacros([&](MacroTable& t) { t = std::move(table); });
  view_.macroListsChanged();
}

// ---- Buttons ----------------------------------------------------------------

void SettingsSession::readButtons() {
  const std::string p = path();
  for (int profile = 0; profile < kProfileCount; ++profile) {
    if (shared_.cache().profileLoaded[static_cast<std::size_t>(profile)]) continue;
    for (int position = 0; position < kPositionCount; ++position) {
      // Button ids differ from position order (position 3 is id 4, position 6 is id 10), so each
      // read goes through kPositions.
      const auto read = device::readButton(lib_, p, profile,
                                           kPositions[static_cast<std::size_t>(position)].buttonId);
      shared_.update([&](SettingsCache& c) {
        c.setButton(profile, position, buttonFromMouse(read.status, read.code));
      });
    }
    shared_.update(
        [&](SettingsCache& c) { c.profileLoaded[static_cast<std::size_t>(profile)] = true; });
  }
  showButtons(shared_.cache().activeProfile);
}

void SettingsSession::showButtons(int profile) {
  const SettingsCache c = shared_.cache();
  const std::vector<MacroName> macros = shared_.macros().names();
  const auto buttons = c.profileButtons(profile);
  const std::optional<int> guarded = leftClickGuard(buttons);
  std::array<ButtonLabel, kPositionCount> labels;
  for (int position = 0; position < kPositionCount; ++position) {
    const ButtonSetting b = buttons[static_cast<std::size_t>(position)];
    labels[static_cast<std::size_t>(position)] = {buttonLabel(position, b, macros, options_.texts),
                                                  b.code, guarded != position};
  }
  int selected = 0;
  {
    std::lock_guard lock(stateLock_);
    // A selection on the guarded position moves to the next one, wrapping: guarded 10 moves it to
    // 0; with no guarded position it stays.
    if (guarded == selectedPosition_) selectedPosition_ = (selectedPosition_ + 1) % kPositionCount;
    selected = selectedPosition_;
  }
  view_.showButtons(labels, selected);
}

void SettingsSession::selectPosition(int position) {
  if (position < 0 || position >= kPositionCount) return;
  std::lock_guard lock(stateLock_);
  selectedPosition_ = position;
}

int SettingsSession::selectedPosition() const {
  std::lock_guard lock(stateLock_);
  return selectedPosition_;
}

// Returns true once per change of the active profile, and after forget() because shownProfile is
// then -1.
bool SettingsSession::takeProfileToShow() {
  return shared_.update([](SettingsCache& c) {
    if (c.activeProfile == c.shownProfile) return false;
    c.shownProfile = c.activeProfile;
    return true;
  });
}

// ---- DPI ------------------------------------------------------------------------

void SettingsSession::readDpi() {
  const std::string p = path();
  // Limits from the library set the step count, DPI step and angle-snap support; without them the
  // previous values stay.
  if (auto limits = lib_.deviceLimits(p)) {
    shared_.update([&](SettingsCache& c) {
      c.maxSteps = limits->maxSteps;
      c.dpiStep = limits->dpiStep;
      c.angleSnapSupported = limits->angleSnap;
    });
  }
  if (auto index = device::readDpiIndex(lib_, p)) {
    shared_.update([&](SettingsCache& c) { c.dpiIndex = *index; });
  }
  for (int level = 0; level < kDpiLevelCount; ++level) {
    const auto l = static_cast<std::size_t>(level);
    if (shared_.cache().dpiLoaded[l]) continue;
    // The level is marked loaded before its read, so a failed read is not retried until forget()
    // clears the mark.
    shared_.update([&](SettingsCache& c) { c.dpiLoaded[l] = true; });
    if (auto values = device::readDpiLevel(lib_, p, level)) {
      shared_.update([&](SettingsCache& c) {
        c.dpiX[l] = values->x;
        c.dpiY[l] = dpiYFromMouse(values->x, values->y);
      });
    }
  }
  showDpi();
}

void SettingsSession::showDpi() {
  // The snapshot is taken before the shown index is updated; the view is told only when the active
  // level differs from the one last shown.
  const SettingsCache c = shared_.cache();
  const bool changed = shared_.update([](SettingsCache& s) {
    if (s.dpiIndex == s.shownDpiIndex) return false;
    s.shownDpiIndex = s.dpiIndex;
    return true;
  });
  if (!changed) return;
  view_.showDpi(dpiShown(c));
}

// ---- Deferred writers ------------------------------------------------------------

void SettingsSession::writeDpiXWorker(int level) {
  if (level < 0 || level >= kDpiLevelCount) return;
  const SettingsCache c = shared_.cache();
  device::writeDpiX(lib_, path(), level,
                    static_cast<std::uint8_t>(c.dpiX[static_cast<std::size_t>(level)]));
  // Each deferred writer sends the cached value now and arms the commit timer, so commitSettings
  // comes later from commitWorker rather than after every write.
  view_.armTimer(kCommitTimer, kCommitDelayMs);
}

void SettingsSession::writeDpiYWorker(int level) {
  if (level < 0 || level >= kDpiLevelCount) return;
  const SettingsCache c = shared_.cache();
  device::writeDpiY(lib_, path(), level,
                    static_cast<std::uint8_t>(c.dpiY[static_cast<std::size_t>(level)]));
  view_.armTimer(kCommitTimer, kCommitDelayMs);
}

void SettingsSession::writeReportConfigWorker() {
  const std::uint8_t value = shared_.update([](SettingsCache& c) {
    // Unsupported angle snap is cleared in the cache too, inside the same lock as the encoding.
    if (!c.angleSnapSupported) c.angleSnap = 0;
    return encodeReportConfig(c.angleSnap, c.reportInterval, c.angleSnapSupported);
  });
  device::writeReportConfig(lib_, path(), value);
  view_.armTimer(kCommitTimer, kCommitDelayMs);
}

void SettingsSession::writeWheelRateWorker() {
  const int rate = shared_.cache().wheelRate;
  device::writeWheelRate(lib_, path(), static_cast<std::uint8_t>(rate));
  view_.armTimer(kCommitTimer, kCommitDelayMs);
}

void SettingsSession::commitWorker() {
  device::commitSettings(lib_, path());
}

// ---- Immediate writes ------------------------------------------------------------

void SettingsSession::chooseProfile(int profile) {
  if (profile < 0 || profile >= kProfileCount) return;
  // The profile switch is written at once, and the show-buttons timer is armed instead of
  // relabelling here.
  shared_.update([&](SettingsCache& c) { c.activeProfile = profile; });
  device::writeProfile(lib_, path(), profile);
  view_.armTimer(kShowButtonsTimer, kShowButtonsDelayMs);
}

void SettingsSession::chooseDpiLevel(int level) {
  if (level < 0 || level >= kDpiLevelCount) return;
  shared_.update([&](SettingsCache& c) { c.dpiIndex = level; });
  device::writeDpiIndex(lib_, path(), level);
  showDpi();
}

void SettingsSession::assignButton(int position, int listIndex) {
  if (position < 0 || position >= kPositionCount || listIndex < 0 ||
      listIndex >= static_cast<int>(kFunctionTable.size())) {
    return;
  }
  const ButtonSetting setting = assignFunction(position, listIndex);
  // The active profile is read and written under one lock, so the command targets the profile the
  // setting was stored in.
  const int profile = shared_.update([&](SettingsCache& c) {
    c.setButton(c.activeProfile, position, setting);
    return c.activeProfile;
  });
  device::writeButton(lib_, path(), profile,
                      kPositions[static_cast<std::size_t>(position)].buttonId, setting.assigned(),
                      setting.code);
  showButtons(profile);
}

std::string SettingsSession::renameProfile(int profile, std::string_view name) {
  if (profile < 0 || profile >= kProfileCount) return {};
  const std::string limited = limitProfileName(profile, name);
  const bool changed = shared_.update([&](SettingsCache& c) {
    auto& stored = c.profileNames[static_cast<std::size_t>(profile)];
    // An unchanged name sends no write, but the display is still refreshed and the limited name
    // returned for the editor.
    if (stored == limited) return false;
    stored = limited;
    return true;
  });
  if (changed) {
    const std::vector<std::uint8_t> bytes = encodeProfileName(profile, limited);
    device::writeMemory(lib_, path(), profileNameAddress(profile), bytes);
  }
  view_.showProfileName(profile, profileDisplayName(profile, limited, options_.texts));
  return limited;
}

// ---- Notifications -----------------------------------------------------------------

void SettingsSession::onNotification(const device::Notification& event) {
  // Tilt steps are ignored before the tag check; other events must carry the current connection
  // tag.
  if (std::holds_alternative<device::TiltStep>(event)) return;
  if (!device::notificationApplies(event, connectionTag())) return;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, device::ProfileSwitched>) {
          if (e.profile < 0 || e.profile >= kProfileCount) return;
          shared_.update([&](SettingsCache& c) { c.activeProfile = e.profile; });
          view_.showActiveProfile(e.profile);
          view_.armTimer(kShowButtonsTimer, kShowButtonsDelayMs);
        } else if constexpr (std::is_same_v<E, device::DpiLevelSwitched>) {
          if (e.level < 0 || e.level >= kDpiLevelCount) return;
          shared_.update([&](SettingsCache& c) {
            c.dpiIndex = e.level;
            // A switch without both values changes only the level; with them the level's values
            // are replaced and shownDpiIndex = -1 forces showDpi to redraw.
            if (e.x && e.y) {
              const auto l = static_cast<std::size_t>(e.level);
              c.dpiX[l] = *e.x;
              c.dpiY[l] = dpiYFromMouse(*e.x, *e.y);
              c.shownDpiIndex = -1;
            }
          });
          showDpi();
        } else if constexpr (std::is_same_v<E, device::DpiWheelState>) {
          if (e.level < 0 || e.level >= kDpiLevelCount) return;
          shared_.update([&](SettingsCache& c) {
            const auto l = static_cast<std::size_t>(e.level);
            c.dpiX[l] = e.x;
            c.dpiY[l] = dpiYFromMouse(e.x, e.y);
            c.dpiIndex = e.level;
            c.shownDpiIndex = -1;
            // A wheel-state event replaces that level's values, the active level and the wheel
            // rate together, and shows the rate as enabled.
            c.wheelRate = e.wheelRate;
          });
          view_.showWheelRate(e.wheelRate, true);
          showDpi();
        }
      },
      event);
}

}  // namespace vexmo::settings
