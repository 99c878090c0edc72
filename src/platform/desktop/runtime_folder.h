// The user's private folder for the program's runtime files (the
// single-instance locks and sockets).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexmo::platform {

// <xdgRuntimeDir>/vexmo when `xdgRuntimeDir` names a directory that belongs to
// the user and is closed to everyone else; otherwise <tmpRoot>/vexmo-<uid>.
// The folder is created with mode 0700 when missing. An existing one must be a
// real directory (not a link) owned by the user; group and other access is
// taken away from it. On failure returns nothing and, when `error` is given,
// says why.
std::optional<std::filesystem::path> privateRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& tmpRoot,
                                                          std::string* error = nullptr);

// The same with $XDG_RUNTIME_DIR and /tmp.
std::optional<std::filesystem::path> privateRuntimeFolder(std::string* error = nullptr);

}  // namespace vexmo::platform
