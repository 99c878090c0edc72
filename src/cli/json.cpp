/*
 * Turns the tool's --json documents into the text it prints.
 */
#include "cli/json.h"

namespace vexmo::cli {

std::string dumpJson(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vexmo::cli
