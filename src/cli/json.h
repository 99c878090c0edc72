// The tool's --json output: nlohmann/json documents whose objects keep the
// order their members were added in.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vexmo::cli {

using Json = nlohmann::ordered_json;

// The document as text: two-space indentation, one member per line, a line
// break at the end. Bytes that are not valid UTF-8 (a name read from a mouse
// may hold any) become U+FFFD, so the output is always valid JSON.
std::string dumpJson(const Json& json);

}  // namespace vexmo::cli
