// Backup, restore and reset of the connected mouse.
#include <algorithm>
#include <filesystem>

#include "common/file_bytes.h"
#include "common/file_replacement.h"
#include "device/commands.h"
#include "settings/backup_file.h"
#include "settings/settings_session.h"

namespace vexmo::settings {

namespace {

constexpr int kImageReadStep = 7;
constexpr int kRestorePage = 32;
// A backup file is a short header (88 bytes as the program writes it) and at
// most 64 KB of image; anything larger is not one and is refused unread.
constexpr std::size_t kLargestBackupFile = 0x10000 + 1024;

inline constexpr const char* kErrorText = "error";
inline constexpr const char* kInvalidFormatText = "invalid format !!";
inline constexpr const char* kSizeMismatchText = "memory size doesn't match !!";

// Clears the interaction flag's worker state when an operation ends, on
// every path.
class InteractionGuard {
 public:
  explicit InteractionGuard(SettingsView& view) : view_(view) {}
  ~InteractionGuard() { view_.setInteractionEnabled(true); }
  InteractionGuard(const InteractionGuard&) = delete;
  InteractionGuard& operator=(const InteractionGuard&) = delete;

 private:
  SettingsView& view_;
};

// Whether every exchange of a restore or reset reached the mouse. The mouse
// has no transaction, so a failed write does not stop the sequence; it only
// makes the operation incomplete.
class Completion {
 public:
  void operator()(bool ok) { complete_ = complete_ && ok; }
  bool complete() const { return complete_; }

 private:
  bool complete_ = true;
};

// Reads the whole memory image, 7 bytes at a time while below the device id;
// nothing when a read fails or the size was never learnt. Bytes the reads do
// not reach (within the last four) stay as erased memory.
std::optional<std::vector<std::uint8_t>> readImage(device::gmlib& lib, const std::string& path,
                                                   int memorySize, Progress& progress) {
  if (memorySize <= 0) return std::nullopt;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(memorySize + kImageReadStep), 0xFF);
  for (int a = 0; a < memorySize - kDeviceIdBytes; a += kImageReadStep) {
    device::Report reply{};
    if (!device::readMemory(lib, path, static_cast<std::uint32_t>(a), reply)) return std::nullopt;
    std::copy_n(reply.begin() + 2, kImageReadStep, image.begin() + a);
    progress.set(static_cast<double>(a) / memorySize);
  }
  image.resize(static_cast<std::size_t>(memorySize));
  return image;
}

// Writes a whole memory image back in 32-byte pages, the last page word by
// word leaving the device id and its marker alone. Every write is tried;
// true when all of them went through.
bool writeImage(device::gmlib& lib, const std::string& path, std::span<const std::uint8_t> image,
                Progress& progress) {
  const auto memorySize = static_cast<int>(image.size());
  Completion sent;
  for (int a = 0; a < memorySize - kRestorePage; a += kRestorePage) {
    sent(device::writeMemory32(lib, path, static_cast<std::uint32_t>(a),
                               image.subspan(static_cast<std::size_t>(a), kRestorePage)));
    progress.set(static_cast<double>(a) / memorySize * 0.8 + 0.1);
  }
  for (int k = 0; k < kRestorePage - kDeviceIdBytes; k += 2) {
    const auto at = static_cast<std::size_t>(memorySize - kRestorePage + k);
    sent(device::writeMemoryWord(lib, path, static_cast<std::uint32_t>(at), image[at],
                                 image[at + 1]));
    progress.set(k / 280.0 + 0.9);
  }
  return sent.complete();
}

}  // namespace

bool SettingsSession::backupSettings(UserPrompts& prompts) {
  InteractionGuard interaction(view_);
  const std::string date = today();
  const auto file = prompts.chooseFileToSave(FileKind::Backup, "backup_" + date);
  if (!file) return false;

  // The file is written under a new temporary name and renamed only when the
  // whole image was read and written, so a failed backup never leaves a file
  // that passes for a good one (nor spoils an older backup of the same name).
  FileReplacement out{std::filesystem::path(*file)};
  if (!out) return false;

  const SettingsCache c = shared_.cache();
  progress_.show(0.0);
  auto image = readImage(lib_, path(), c.memorySize, progress_);
  bool saved = false;
  if (image) {
    BackupContents contents;
    contents.date = date;
    contents.memorySize = c.memorySize;
    contents.reportInterval = c.reportInterval;
    contents.wheelRate = c.wheelRate;
    contents.dpiX = c.dpiX;
    contents.dpiY = c.dpiY;
    contents.image = std::move(*image);
    saved = out.commit(serialiseBackup(contents));
  }
  if (!saved) prompts.message(kErrorText);
  lib_.pacer().pauseMs(500);
  progress_.hide();
  return saved;
}

bool SettingsSession::restoreSettings(UserPrompts& prompts) {
  InteractionGuard interaction(view_);
  const auto file = prompts.chooseFileToOpen(FileKind::Backup);
  if (!file) return false;
  FileRefusal refusal;
  const auto bytes = readFileBytes(*file, kLargestBackupFile, &refusal);
  if (!bytes) {
    if (refusal.tooLarge) prompts.message(refusal.text);
    return false;
  }

  // The whole file is checked before anything reaches the mouse.
  const BackupParse parsed = parseBackup(*bytes);
  if (parsed.error == BackupError::NotABackup) {
    prompts.message(kInvalidFormatText);
    return false;
  }
  const int memorySize = shared_.cache().memorySize;
  if (parsed.memorySize && *parsed.memorySize != memorySize) {
    prompts.message(kSizeMismatchText);
    return false;
  }
  if (parsed.error != BackupError::None) {
    prompts.message(kInvalidFormatText);
    return false;
  }
  const BackupContents& backup = parsed.contents;
  const std::string p = path();
  if (!allowOverwrite("restore")) return false;

  // No other program talks to the mouse until it holds the whole of it again.
  const auto access = lib_.access(p);
  if (!access) return false;
  progress_.show(0.0);
  view_.killTimer(kCommitTimer);

  Completion sent;
  // The report register gets the interval alone, so angle snapping ends up off.
  sent(device::writeReportConfig(lib_, p, static_cast<std::uint8_t>(backup.reportInterval)));
  sent(device::writeWheelRate(lib_, p, static_cast<std::uint8_t>(backup.wheelRate)));
  shared_.update([&](SettingsCache& c) {
    c.reportInterval = backup.reportInterval;
    c.angleSnap = 0;
    c.wheelRate = backup.wheelRate;
  });
  for (int level = 0; level < kDpiLevelCount; ++level) {
    const auto l = static_cast<std::size_t>(level);
    sent(device::writeDpiX(lib_, p, level, static_cast<std::uint8_t>(backup.dpiX[l])));
    sent(device::writeDpiY(lib_, p, level, static_cast<std::uint8_t>(backup.dpiY[l])));
    progress_.set(level * 0.02);
  }

  sent(writeImage(lib_, p, backup.image, progress_));

  progress_.set(1.0);
  sent(device::writeProfile(lib_, p, 1));
  sent(device::writeProfile(lib_, p, 0));
  lib_.pacer().pauseMs(10);
  sent(device::commitSettings(lib_, p));

  progress_.hide();
  forgetSettings();
  readAllSettings();
  return sent.complete();
}

bool SettingsSession::resetSettings(UserPrompts& prompts) {
  InteractionGuard interaction(view_);
  if (!prompts.ask(options_.texts.message(14), options_.texts.message(13))) return false;
  if (!allowOverwrite("reset")) return false;
  const std::string p = path();
  const int dpiStep = shared_.cache().dpiStep;
  const int memorySize = shared_.cache().memorySize;

  // No other program talks to the mouse until it holds the whole of it again.
  const auto access = lib_.access(p);
  if (!access) return false;
  progress_.show(0.0);
  view_.killTimer(kCommitTimer);

  Completion sent;
  sent(device::writeMacroEnd(lib_, p, kDefaultMacroEnd));
  // The marker goes where the mouse says the macro area now ends, but never
  // into the names and the device id at the top (a garbled answer would land
  // there through the mirrored addresses).
  const auto end = device::readMacroEnd(lib_, p);
  sent(end.has_value());
  if (end && *end >= kMacroAreaStart && *end < memorySize - (0x10000 - kProfileNameBase)) {
    sent(device::writeMemoryByte(lib_, p, *end, kMarkerByte));
  }

  for (int profile = 0; profile < kProfileCount; ++profile) {
    for (int id = 0; id < kButtonIdCount; ++id) {
      sent(device::writeButton(lib_, p, profile, id, false, kNoCode));
      progress_.set((profile * 12 + id) / 55.0 * 0.2);
    }
    sent(device::writeMemory(lib_, p, profileNameAddress(profile), encodeProfileName(profile, "")));
  }
  progress_.set(0.2);

  for (int level = 0; level < kDpiLevelCount; ++level) {
    const auto steps = static_cast<std::uint8_t>(defaultDpiSteps(level, dpiStep));
    sent(device::writeDpiX(lib_, p, level, steps));
    sent(device::writeDpiY(lib_, p, level, steps));
    progress_.set(0.2 + level * 0.025);
  }
  progress_.set(0.3);

  const std::vector<std::uint8_t> erased(32, 0xFF);
  for (int a = 0; a < kMacroDirectorySize; a += 32) {
    if (!device::writeMemory32(lib_, p, static_cast<std::uint32_t>(a), erased)) {
      sent(false);
      prompts.message(kErrorText);
      break;
    }
    progress_.set(0.3 + a / 2048.0);
  }

  sent(device::writeDpiIndex(lib_, p, kDefaultDpiIndex));
  sent(device::writeProfile(lib_, p, 1));
  sent(device::writeProfile(lib_, p, 0));
  sent(device::writeReportConfig(lib_, p, kDefaultReportInterval));
  sent(device::writeWheelRate(lib_, p, kDefaultWheelRate));

  shared_.update([](SettingsCache& c) { c.angleSnap = 0; });
  view_.showAngleSnap(false, shared_.cache().angleSnapSupported);

  sent(device::commitSettings(lib_, p));
  progress_.set(1.0);
  progress_.hide();

  forgetSettings();
  readAllSettings();
  return sent.complete();
}

bool SettingsSession::allowOverwrite(std::string_view operation) const {
  return !options_.beforeOverwrite || options_.beforeOverwrite(operation);
}

std::optional<Snapshot> SettingsSession::takeSnapshot(std::string reason, std::int64_t savedAt) {
  const std::string p = path();
  const auto access = lib_.access(p);
  if (!access) return std::nullopt;
  const SettingsCache c = shared_.cache();
  Snapshot s;
  s.deviceId = c.deviceId;
  s.savedAt = savedAt;
  s.reason = std::move(reason);
  s.macroEnd = c.macroEnd;
  s.activeProfile = std::clamp(c.activeProfile, 0, kProfileCount - 1);
  s.dpiIndex = std::clamp(c.dpiIndex, 0, kDpiLevelCount - 1);
  s.reportInterval = std::clamp(c.reportInterval, 1, 8);
  s.angleSnap = std::clamp(c.angleSnap, 0, 7);
  if (hasWheelRate(c.familyKey)) s.wheelRate = std::clamp(c.wheelRate, 0, 0xFF);
  for (int level = 0; level < kDpiLevelCount; ++level) {
    const auto l = static_cast<std::size_t>(level);
    s.dpiX[l] = std::clamp(c.dpiX[l], 0, 0xFF);
    s.dpiY[l] = std::clamp(c.dpiY[l], 0, 0xFF);
  }
  for (int profile = 0; profile < kProfileCount; ++profile) {
    s.buttons[static_cast<std::size_t>(profile)] = c.profileButtons(profile);
  }
  s.profileNames = c.profileNames;
  progress_.show(0.0);
  auto image = readImage(lib_, p, c.memorySize, progress_);
  progress_.hide();
  if (!image) return std::nullopt;
  s.image = std::move(*image);
  return s;
}

std::optional<int> SettingsSession::restoreSnapshot(const Snapshot& snapshot) {
  InteractionGuard interaction(view_);
  const std::string p = path();
  if (static_cast<int>(snapshot.image.size()) != shared_.cache().memorySize) return std::nullopt;
  const auto access = lib_.access(p);
  if (!access || !allowOverwrite("snapshot restore")) return std::nullopt;
  const bool angleSnapSupported = shared_.cache().angleSnapSupported;

  progress_.show(0.0);
  view_.killTimer(kCommitTimer);
  // The memory first (macros, names), then the settings that point into it.
  writeImage(lib_, p, snapshot.image, progress_);
  device::writeMacroEnd(lib_, p, snapshot.macroEnd);
  for (int profile = 0; profile < kProfileCount; ++profile) {
    for (int position = 0; position < kPositionCount; ++position) {
      const ButtonSetting b =
          snapshot.buttons[static_cast<std::size_t>(profile)][static_cast<std::size_t>(position)];
      device::writeButton(lib_, p, profile, kPositions[static_cast<std::size_t>(position)].buttonId,
                          b.assigned(), b.code);
    }
  }
  for (int level = 0; level < kDpiLevelCount; ++level) {
    const auto l = static_cast<std::size_t>(level);
    device::writeDpiX(lib_, p, level, static_cast<std::uint8_t>(snapshot.dpiX[l]));
    device::writeDpiY(lib_, p, level, static_cast<std::uint8_t>(snapshot.dpiY[l]));
  }
  device::writeDpiIndex(lib_, p, snapshot.dpiIndex);
  device::writeReportConfig(
      lib_, p, encodeReportConfig(snapshot.angleSnap, snapshot.reportInterval, angleSnapSupported));
  if (snapshot.wheelRate) {
    device::writeWheelRate(lib_, p, static_cast<std::uint8_t>(*snapshot.wheelRate));
  }
  // Another profile first, so the mouse loads the active one's buttons anew.
  device::writeProfile(lib_, p, snapshot.activeProfile == 0 ? 1 : 0);
  device::writeProfile(lib_, p, snapshot.activeProfile);
  lib_.pacer().pauseMs(10);
  device::commitSettings(lib_, p);
  progress_.hide();

  // Whatever went wrong on the way shows in what the mouse holds now.
  forgetSettings();
  readAllSettings();
  const auto after = takeSnapshot(snapshot.reason, snapshot.savedAt);
  if (!after) return std::nullopt;
  return differingBytes(snapshot, *after);
}

}  // namespace vexmo::settings
