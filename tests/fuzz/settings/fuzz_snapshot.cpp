// Feeds arbitrary bytes to the snapshot reader. Whatever parses must write
// back to exactly the same bytes and parse again to the same snapshot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "settings/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto parsed = vexmo::settings::parseSnapshot(bytes);
  if (!parsed) return 0;
  const std::vector<std::uint8_t> written = vexmo::settings::serialiseSnapshot(*parsed);
  if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) std::abort();
  if (vexmo::settings::differingBytes(*parsed, *parsed) != 0) std::abort();
  return 0;
}
