/*
 * Looks up a part name's family in kChipTable, returns programming parameters only for family 2,
 * and gives each family's busy waits.
 */
#include "isp/chip_table.h"

namespace vexmo::isp {

std::optional<int> chipFamily(std::string_view nameWithSpace) {
  for (const ChipEntry& chip : kChipTable) {
    // The comparison is exact and includes the trailing space, so a name without that space
    // matches nothing.
    if (chip.name == nameWithSpace) return chip.family;
  }
  return std::nullopt;
}

const ChipParameters* chipParameters(int family) {
  return family == 2 ? &kSn8f2288 : nullptr;
}

FamilyWaits familyWaits(int family) {
  constexpr int kExtraMs = 4;
  int eraseStep = 17;
  // Every family's erase step is its base value plus 4 ms: families 1 and 4 get 15 ms, families 2
  // and 5 get 34 ms, and all others get 21 ms. The block wait is always 4 ms.
  if (family == 1 || family == 4) eraseStep = 11;
  if (family == 2 || family == 5) eraseStep = 30;
  return {eraseStep + kExtraMs, kExtraMs};
}

}  // namespace vexmo::isp
