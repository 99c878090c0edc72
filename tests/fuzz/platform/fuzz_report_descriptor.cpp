// Report descriptors come from whatever device is plugged in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = vexmo::hid::parseReportDescriptor({data, size});
  if (parsed) {
    for (const auto& c : *parsed) {
      // Report ids are 1 to 255, ascending, each once.
      if (!c.reportIds.empty() && c.reportIds[0] == 0) std::abort();
      for (std::size_t i = 1; i < c.reportIds.size(); ++i) {
        if (c.reportIds[i - 1] >= c.reportIds[i]) std::abort();
      }
    }
  }
  return 0;
}
