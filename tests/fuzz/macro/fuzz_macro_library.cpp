// Parses any bytes as a macro library file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "macro/macro_library.h"

// Any category entry that carries a file name aborts the run; every entry's file, empty or not, is
// then joined onto a fixed program folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entries = vexmo::macro::parseMacroLibrary(std::span(data, size));
  for (const auto& entry : entries) {
    if (entry.kind == vexmo::macro::LibraryLine::Kind::Category && !entry.file.empty())
      std::abort();
    (void)vexmo::macro::libraryMacroPath("/program", entry.file);
  }
  return 0;
}
