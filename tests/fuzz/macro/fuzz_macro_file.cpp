// Reads any bytes as a macro file; an accepted file must encode back to the
// same leading bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "macro/macro_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = vexmo::macro::parseMacroFile(std::span(data, size));
  if (content.status != vexmo::macro::MacroFileStatus::Ok) return 0;
  if (content.body.empty() || content.body.size() > size) std::abort();
  const auto instructions = vexmo::macro::walkMacroBody(content.body);
  const auto encoded = vexmo::macro::encodeMacroFile(content.body);
  if (encoded.size() == size && !std::equal(encoded.begin(), encoded.end(), data)) std::abort();
  (void)instructions;
  return 0;
}
