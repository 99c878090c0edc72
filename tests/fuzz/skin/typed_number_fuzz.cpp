// Any typed text reads as a bounded number, and plain short numbers read exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skin/typed_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long long value = vexmo::skin::ParseTypedInteger(text);
  if (value > vexmo::skin::kTypedIntegerLimit || value < -vexmo::skin::kTypedIntegerLimit) {
    std::abort();
  }
  const bool shortDigits = !text.empty() && text.size() <= 9 &&
                           text.find_first_not_of("0123456789") == std::string::npos;
  if (shortDigits && value != std::stoll(text)) std::abort();
  return 0;
}
