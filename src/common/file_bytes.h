// Reading a whole file (or its first `limit` bytes) into memory, for the
// readers of backup, macro, library, profile, emulator and sysfs files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vexmo {

// The file's bytes, at most `limit` of them; nothing when it cannot be opened
// or a read fails.
template <class Bytes>
std::optional<Bytes> readFileAs(const std::filesystem::path& path,
                                std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes;
  char buffer[4096];
  while (bytes.size() < limit) {
    const auto wanted = static_cast<std::streamsize>(std::min(sizeof buffer, limit - bytes.size()));
    in.read(buffer, wanted);
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (in.gcount() < wanted) break;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

inline std::optional<std::vector<std::uint8_t>> readFileBytes(
    const std::filesystem::path& path,
    std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  return readFileAs<std::vector<std::uint8_t>>(path, limit);
}

inline std::optional<std::string> readFileText(const std::filesystem::path& path) {
  return readFileAs<std::string>(path);
}

}  // namespace vexmo
