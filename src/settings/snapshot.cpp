/*
 * Writes and reads snapshot files and keeps them on disk. A file holds the signature, the version,
 * the device id, the time saved, the reason, the settings block, the image size, the image and a
 * CRC-32 of everything before it, with every integer little-endian. parseSnapshot checks the
 * signature, the shortest length, the version and the checksum before it decodes the body, then
 * checks every range and refuses bytes left over. SnapshotStore puts the files in one folder per
 * device id, makes any missing folders private to the user, and names files by zero-padded time
 * and sequence so that name order is time order. It prunes the oldest files after each save.
 */
#include "settings/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/crc32.h"
#include "i18n/utf.h"

namespace vexmo::settings {
namespace {

constexpr char kSignature[8] = {'V', 'E', 'X', 'M', 'O', 'S', 'N', 'P'};
constexpr std::size_t kLongestReason = 64;
constexpr std::size_t kLongestName = 64;  // bytes of UTF-8
// Marks a mouse without a wheel rate. Real rates fit in one byte, so this value cannot be taken
// for one; the parser accepts only 0-255 or this value.
constexpr std::uint16_t kNoWheelRate = 0xFFFF;
constexpr int kSmallestImage = 64;
constexpr int kLargestImage = 0x10000;
constexpr const char* kExtension = ".vxsnap";

// Appends little-endian values: u16(0x1234) appends 0x34 then 0x12. u16 keeps only the low 16 bits
// of its argument.
class Writer {
 public:
  void u8(int value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
  void u16(int value) {
    u8(value & 0xFF);
    u8((value >> 8) & 0xFF);
  }
  void u32(std::uint32_t value) {
    u16(static_cast<int>(value & 0xFFFF));
    u16(static_cast<int>(value >> 16));
  }
  void u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value));
    u32(static_cast<std::uint32_t>(value >> 32));
  }
  void raw(std::span<const std::uint8_t> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  // One length byte, then at most `limit` bytes of the string. The limits here are 64, so the
  // length always fits the byte.
  void text(const std::string& value, std::size_t limit) {
    const std::size_t n = std::min(value.size(), limit);
    u8(static_cast<int>(n));
    bytes.insert(bytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n));
  }

  std::vector<std::uint8_t> bytes;
};

// The failure is sticky: once a read runs short, every later read returns 0 or nothing. The parser
// can therefore decode every field and test ok() once.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - at_; }
  std::size_t at() const { return at_; }

  int u8() {
    if (!need(1)) return 0;
    return bytes_[at_++];
  }
  // The low byte is read in its own statement because the evaluation order of the operands of `|`
  // is unspecified. Reading both in one expression could swap the bytes.
  int u16() {
    const int low = u8();
    return low | u8() << 8;
  }
  std::uint32_t u32() {
    const auto low = static_cast<std::uint32_t>(u16());
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }
  std::uint64_t u64() {
    const std::uint64_t low = u32();
    return low | static_cast<std::uint64_t>(u32()) << 32;
  }
  std::span<const std::uint8_t> raw(std::size_t n) {
    if (!need(n)) return {};
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  // A length byte above `limit` fails the reader and consumes nothing more. The oversized length
  // is therefore never used to move through the data.
  std::string text(std::size_t limit) {
    const auto n = static_cast<std::size_t>(u8());
    if (n > limit) ok_ = false;
    const auto data = raw(ok_ ? n : 0);
    return std::string(data.begin(), data.end());
  }
  // Marks the read as failed unless `condition` holds.
  void check(bool condition) { ok_ = ok_ && condition; }

 private:
  bool need(std::size_t n) {
    ok_ = ok_ && left() >= n;
    return ok_;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The settings as the file stores them (also what differingBytes compares).
std::vector<std::uint8_t> settingsBlock(const Snapshot& s) {
  Writer w;
  w.u16(s.macroEnd);
  w.u8(s.activeProfile);
  w.u8(s.dpiIndex);
  w.u8(s.reportInterval);
  w.u8(s.angleSnap);
  w.u16(s.wheelRate ? *s.wheelRate : kNoWheelRate);
  for (int level = 0; level < kDpiLevelCount; ++level) {
    w.u8(s.dpiX[static_cast<std::size_t>(level)]);
    w.u8(s.dpiY[static_cast<std::size_t>(level)]);
  }
  for (const auto& profile : s.buttons) {
    for (const ButtonSetting& b : profile) {
      w.u8(b.status);
      w.u16(b.code);
    }
  }
  for (const std::string& name : s.profileNames) w.text(name, kLongestName);
  return std::move(w.bytes);
}

bool printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Bytes past the shorter span each count as one difference. Example: spans of 4 and 6 bytes with
// one mismatch in the first 4 give 2 + 1 = 3.
int countDifferences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  int count = static_cast<int>(std::max(a.size(), b.size()) - common);
  for (std::size_t i = 0; i < common; ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

std::vector<std::uint8_t> serialiseSnapshot(const Snapshot& snapshot) {
  Writer w;
  w.raw(std::span(reinterpret_cast<const std::uint8_t*>(kSignature), sizeof kSignature));
  w.u16(kSnapshotVersion);
  w.u16(snapshot.deviceId);
  w.u64(static_cast<std::uint64_t>(snapshot.savedAt));
  w.text(snapshot.reason, kLongestReason);
  w.raw(settingsBlock(snapshot));
  w.u32(static_cast<std::uint32_t>(snapshot.image.size()));
  w.raw(snapshot.image);
  // The checksum covers the signature and everything written so far. It is the last 4 bytes of the
  // file.
  w.u32(crc32(w.bytes));
  return std::move(w.bytes);
}

std::optional<Snapshot> parseSnapshot(std::span<const std::uint8_t> bytes, std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<Snapshot> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (bytes.size() < sizeof kSignature ||
      std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return fail("not a snapshot");
  }
  // At least the signature, the version and the checksum must be present, so that the version
  // read, last(4) and the body's subspan stay in range.
  if (bytes.size() < sizeof kSignature + 2 + 4) return fail("the snapshot ends early");
  Reader r(bytes.subspan(sizeof kSignature));
  // The version is checked before the checksum, so a file of another version reports that instead
  // of a checksum mismatch.
  if (r.u16() != kSnapshotVersion) return fail("a snapshot of another version");
  const auto body = bytes.first(bytes.size() - 4);
  const auto stored = Reader(bytes.last(4)).u32();
  if (crc32(body) != stored) return fail("the snapshot's checksum does not match");

  // This reader spans only the body, without the checksum. Any bytes it has not consumed at the
  // end therefore sit between the image and the checksum.
  Reader in(body.subspan(sizeof kSignature + 2));
  Snapshot s;
  s.deviceId = static_cast<std::uint16_t>(in.u16());
  s.savedAt = static_cast<std::int64_t>(in.u64());
  s.reason = in.text(kLongestReason);
  in.check(printable(s.reason));
  s.macroEnd = static_cast<std::uint16_t>(in.u16());
  s.activeProfile = in.u8();
  s.dpiIndex = in.u8();
  s.reportInterval = in.u8();
  s.angleSnap = in.u8();
  in.check(s.activeProfile < kProfileCount && s.dpiIndex < kDpiLevelCount &&
           s.reportInterval >= 1 && s.reportInterval <= 8 && s.angleSnap <= 7);
  const int wheel = in.u16();
  in.check(wheel <= 0xFF || wheel == kNoWheelRate);
  if (wheel != kNoWheelRate) s.wheelRate = wheel;
  for (int level = 0; level < kDpiLevelCount; ++level) {
    s.dpiX[static_cast<std::size_t>(level)] = in.u8();
    s.dpiY[static_cast<std::size_t>(level)] = in.u8();
  }
  for (auto& profile : s.buttons) {
    for (ButtonSetting& b : profile) {
      b.status = static_cast<std::uint8_t>(in.u8());
      b.code = static_cast<std::uint16_t>(in.u16());
    }
  }
  for (std::string& name : s.profileNames) {
    name = in.text(kLongestName);
    in.check(i18n::toValidUtf8(name) == name);
  }
  const auto size = in.u32();
  in.check(size >= kSmallestImage && size <= kLargestImage);
  // The range checks fail before the image read, so a bad size is reported as out of range and is
  // never used to read.
  if (!in.ok()) return fail("the snapshot holds a value out of range");
  const auto image = in.raw(size);
  if (!in.ok()) return fail("the snapshot ends early");
  if (in.left() != 0) return fail("the snapshot goes on after its end");
  s.image.assign(image.begin(), image.end());
  return s;
}

int differingBytes(const Snapshot& a, const Snapshot& b) {
  return countDifferences(settingsBlock(a), settingsBlock(b)) + countDifferences(a.image, b.image);
}

// A relative XDG_STATE_HOME is ignored and HOME is used instead. When HOME is empty the empty path
// is returned, and save refuses it.
std::filesystem::path SnapshotStore::userFolder(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
    return std::filesystem::path(xdgStateHome) / "Vexmo" / "snapshots";
  }
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "state" / "Vexmo" / "snapshots";
  }
  return {};
}

std::filesystem::path SnapshotStore::deviceFolder(std::uint16_t deviceId) const {
  char name[8];
  // Four lowercase hex digits, zero-padded: id 0x5e10 gives "5e10".
  std::snprintf(name, sizeof name, "%04x", deviceId);
  return folder_ / name;
}

std::vector<std::filesystem::path> SnapshotStore::list(std::uint16_t deviceId) const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A missing or unreadable folder sets `error` and yields an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(deviceFolder(deviceId), error)) {
    if (entry.path().extension() == kExtension && entry.is_regular_file(error)) {
      files.push_back(entry.path());
    }
  }
  // The names start with the time and a sequence number of fixed width.
  std::sort(files.begin(), files.end(), std::greater<>());
  return files;
}

std::optional<std::filesystem::path> SnapshotStore::save(const Snapshot& snapshot,
                                                         std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::filesystem::path> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  if (folder_.empty()) return fail("no folder for snapshots (HOME is not set)");
  const std::filesystem::path folder = deviceFolder(snapshot.deviceId);
  // Each missing folder is made private to the user.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  // Walks up from the device folder, collecting each folder that does not exist until one does.
  // The root check stops the walk at the top of the path.
  for (auto dir = folder; !dir.empty() && !std::filesystem::exists(dir, ec);
       dir = dir.parent_path()) {
    missing.push_back(dir);
    if (dir == dir.parent_path()) break;
  }
  // Creates the folders from the outermost down. Only the folders made here get owner-only
  // permissions; existing ones are left as they are.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::filesystem::create_directory(*it, ec);
    if (ec) return fail("cannot create " + it->string() + ": " + ec.message());
    std::filesystem::permissions(*it, std::filesystem::perms::owner_all, ec);
  }

  const std::vector<std::uint8_t> bytes = serialiseSnapshot(snapshot);
  // A new name for every file: the time, then the first free number.
  char stamp[32];
  // Twelve zero-padded digits keep lexical order equal to time order, which list's descending sort
  // relies on.
  std::snprintf(stamp, sizeof stamp, "%012lld", static_cast<long long>(snapshot.savedAt));
  for (int sequence = 0; sequence < 1000; ++sequence) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03d%s", stamp, sequence, kExtension);
    const std::filesystem::path file = folder / name;
    // "x": never over an existing file, nor through a link planted there.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wbx"),
                                                        &std::fclose);
    // A name that exists, even as a dangling link, moves on to the next sequence number. Any other
    // open failure stops the save.
    if (!out && std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
    if (!out) return fail("cannot write " + file.string() + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() &&
                         std::fflush(out.get()) == 0;
    // errno is taken before fclose, which may overwrite it.
    const int writeError = errno;
    // A short write, a failed flush or a failed close removes the partial file.
    if (std::fclose(out.release()) != 0 || !written) {
      std::filesystem::remove(file, ec);
      return fail("cannot write " + file.string() + ": " + std::strerror(writeError));
    }
    // list returns newest first, so every file from index kSnapshotsKept on is older than the ones
    // kept. Removal errors are ignored.
    const auto files = list(snapshot.deviceId);
    for (std::size_t i = kSnapshotsKept; i < files.size(); ++i)
      std::filesystem::remove(files[i], ec);
    return file;
  }
  return fail("cannot write a snapshot in " + folder.string() + ": too many at one time");
}

}  // namespace vexmo::settings
