// Snapshots: the whole of a mouse (its memory and every setting the full read
// gets) in a file of our own, saved before an operation overwrites what the
// user made, and written back on request. Format: docs/snapshot-format.md.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/settings_model.h"

namespace vexmo::settings {

inline constexpr std::uint16_t kSnapshotVersion = 1;
// Snapshots kept per device id; saving one more drops the oldest.
inline constexpr std::size_t kSnapshotsKept = 20;
// The largest file a snapshot can be: the header, the settings and 64 KB.
inline constexpr std::size_t kLargestSnapshotFile = 0x10000 + 1024;

struct Snapshot {
  std::uint16_t deviceId = 0;
  std::int64_t savedAt = 0;  // seconds since 1970-01-01 UTC
  std::string reason;        // what was about to run ("reset"), printable ASCII
  std::uint16_t macroEnd = kDefaultMacroEnd;
  int activeProfile = 0;                   // 0-4
  int dpiIndex = 0;                        // 0-3
  int reportInterval = 1;                  // 1-8 ms
  int angleSnap = 0;                       // 0-7
  std::optional<int> wheelRate;            // 0-255, none on a mouse without it
  std::array<int, kDpiLevelCount> dpiX{};  // steps, 0-255
  std::array<int, kDpiLevelCount> dpiY{};
  std::array<std::array<ButtonSetting, kPositionCount>, kProfileCount> buttons{};
  std::array<std::string, kProfileCount> profileNames;  // UTF-8, as read (also in the image)
  std::vector<std::uint8_t> image;                      // the whole memory, 64 bytes to 64 KB

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

std::vector<std::uint8_t> serialiseSnapshot(const Snapshot& snapshot);
// The snapshot in `bytes`, or nothing with the reason in `error`: a wrong
// signature, another version, a bad checksum, a value out of range, or a
// file that ends early or goes on after its checksum.
std::optional<Snapshot> parseSnapshot(std::span<const std::uint8_t> bytes,
                                      std::string* error = nullptr);

// How many bytes of what the mouse holds differ between two snapshots: the
// settings as the file stores them, and the memory images (of equal size;
// otherwise every byte of the larger counts).
int differingBytes(const Snapshot& a, const Snapshot& b);

// The snapshot files of the mice, one folder per device id ("5e10"), under
// `folder` (the user's state folder, …/Vexmo/snapshots).
class SnapshotStore {
 public:
  explicit SnapshotStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Writes `snapshot` as a new file (private to the user, never over another
  // file) and drops the oldest beyond kSnapshotsKept. The file's path, or
  // nothing with the reason in `error`.
  std::optional<std::filesystem::path> save(const Snapshot& snapshot, std::string* error);
  // The files of one mouse, newest first.
  std::vector<std::filesystem::path> list(std::uint16_t deviceId) const;

  // The user's snapshot folder: $XDG_STATE_HOME/Vexmo/snapshots when that is
  // an absolute path, else $HOME/.local/state/Vexmo/snapshots; empty when
  // neither is set.
  static std::filesystem::path userFolder(const char* xdgStateHome, const char* home);

 private:
  std::filesystem::path deviceFolder(std::uint16_t deviceId) const;

  std::filesystem::path folder_;
};

}  // namespace vexmo::settings
