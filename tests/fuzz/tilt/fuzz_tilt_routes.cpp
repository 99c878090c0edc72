// Reads arbitrary bytes as a tilt route table and checks what the table
// holds: lower-case names only, and a lookup by any of them finds its entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ascii_case.h"
#include "tilt/desktop_route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vexmo::tilt::RouteTable;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const RouteTable table = RouteTable::parse(bytes);
  for (const auto& [name, route] : table.entries()) {
    if (name.empty() || vexmo::lowerAscii(name) != name) std::abort();
    if (table.routeFor("", name) != route || table.routeFor(name, "") != route) std::abort();
  }
  // The user's copy replaces entries, never drops one.
  RouteTable merged = table;
  merged.overrideWith(RouteTable::parse(bytes.substr(size / 2)));
  if (merged.entries().size() < table.entries().size()) std::abort();
  return 0;
}
