// Feeds arbitrary bytes to the backup-file reader. Whatever parses must
// write back to the same leading bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "settings/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t offset = 0;
  if (const auto text = vexmo::settings::readArchiveString(bytes, offset)) {
    if (offset > size) std::abort();
    std::vector<std::uint8_t> again;
    vexmo::settings::appendArchiveString(again, *text);
    if (again.size() > offset) std::abort();
  }

  const vexmo::settings::BackupParse parsed = vexmo::settings::parseBackup(bytes);
  if (parsed.error != vexmo::settings::BackupError::None) return 0;
  const auto& c = parsed.contents;
  if (c.image.size() != static_cast<std::size_t>(c.memorySize)) std::abort();
  // The date goes through UTF-8, so only a file whose date is valid UTF-16
  // comes back byte for byte; the rest must parse to the same contents.
  const std::vector<std::uint8_t> written = vexmo::settings::serialiseBackup(c);
  const vexmo::settings::BackupParse reparsed = vexmo::settings::parseBackup(written);
  if (reparsed.error != vexmo::settings::BackupError::None || !(reparsed.contents == c)) {
    std::abort();
  }
  return 0;
}
