// Loads any bytes as the key scan table and looks every usage up.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "macro/key_scan_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexmo::macro::KeyScanTable table;
  table.load(std::span(data, size));
  for (int usage = -1; usage <= 256; ++usage) {
    const auto code = table.scanCode(usage);
    if (code != 0 && table.scanCode(table.usageForScanCode(code)) != code) std::abort();
  }
  return 0;
}
