/*
 * Finds the running executable's folder from the /proc/self/exe link, or from argv0 made absolute
 * when that link cannot be read.
 */
#include "platform/desktop/program_folder.h"

#include <system_error>

namespace vexmo::platform {

std::filesystem::path programFolder(const char* argv0) {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    executable = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", error);
  }
  return executable.parent_path();
}

}  // namespace vexmo::platform
