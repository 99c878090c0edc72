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
// taken away from it.
//
// When that folder cannot be had (another user made it first, a link or a file
// is in its place), the user gets one nobody can take first: created by
// mkdtemp as <tmpRoot>/vexmo-<uid>-XXXXXX and its path written to
// `recordFile` (in the user's own config folder), where every later start of
// the user finds it again. `notice` then says once, when the folder is made,
// why and which one is used. On failure returns nothing and, when `error` is
// given, says why.
std::optional<std::filesystem::path> privateRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& tmpRoot,
                                                          const std::filesystem::path& recordFile,
                                                          std::string* error = nullptr,
                                                          std::string* notice = nullptr);

// The same with $XDG_RUNTIME_DIR, /tmp and "runtime-folder" beside the
// per-user key (user_key.h).
std::optional<std::filesystem::path> privateRuntimeFolder(std::string* error = nullptr,
                                                          std::string* notice = nullptr);

}  // namespace vexmo::platform
