// The folder of the running executable: where the program keeps set.ini,
// language.ini and its macro library.
#pragma once

#include <filesystem>

namespace vexmo::platform {

// The folder of the running executable, from /proc/self/exe; when that cannot
// be read, the folder of `argv0` made absolute.
std::filesystem::path programFolder(const char* argv0);

}  // namespace vexmo::platform
