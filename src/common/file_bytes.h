// Reading a whole file into memory, for the readers of backup, macro,
// library, profile, emulator and sysfs files. Every read has a limit fitting
// its format: a larger file (or one that never ends, like /dev/zero) is
// refused after limit + 1 bytes, never read into memory whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vexmo {

// "FILE is larger than LIMIT bytes".
inline std::string fileTooLargeText(const std::filesystem::path& path, std::size_t limit) {
  return path.string() + " is larger than " + std::to_string(limit) + " bytes";
}

// Why a whole-file read gave nothing.
struct FileRefusal {
  bool tooLarge = false;  // otherwise it could not be opened or read
  std::string text;       // "cannot read FILE", or fileTooLargeText
};

// The file's bytes when there are at most `limit` of them; nothing (and why,
// when `refusal` is given) when it cannot be opened, a read fails or it is
// larger.
template <class Bytes>
std::optional<Bytes> readFileAs(const std::filesystem::path& path, std::size_t limit,
                                FileRefusal* refusal = nullptr) {
  const auto refuse = [&](bool tooLarge, std::string text) -> std::optional<Bytes> {
    if (refusal) *refusal = {tooLarge, std::move(text)};
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(false, "cannot read " + path.string());
  Bytes bytes;
  char buffer[4096];
  while (bytes.size() <= limit) {
    const auto wanted =
        static_cast<std::streamsize>(std::min(sizeof buffer, limit + 1 - bytes.size()));
    in.read(buffer, wanted);
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (in.gcount() < wanted) break;
  }
  if (in.bad()) return refuse(false, "cannot read " + path.string());
  if (bytes.size() > limit) return refuse(true, fileTooLargeText(path, limit));
  return bytes;
}

inline std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                              std::size_t limit,
                                                              FileRefusal* refusal = nullptr) {
  return readFileAs<std::vector<std::uint8_t>>(path, limit, refusal);
}

inline std::optional<std::string> readFileText(const std::filesystem::path& path, std::size_t limit,
                                               FileRefusal* refusal = nullptr) {
  return readFileAs<std::string>(path, limit, refusal);
}

}  // namespace vexmo
