/*
 * Finds a runtime folder that only the user can reach. privateRuntimeFolder first tries a
 * predictable folder: under $XDG_RUNTIME_DIR when that directory is the user's own and closed to
 * others, else under tmpRoot. It creates that folder or tightens its mode. When that fails, it
 * reuses the folder named in a record file, and only then makes a fresh mkdtemp folder and records
 * it. Helpers report failures through an optional error string.
 */
#include "platform/desktop/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_bytes.h"
#include "common/file_replacement.h"
#include "platform/desktop/user_key.h"

namespace vexmo::platform {
namespace {

// Always returns false, so callers can write return fail(...); a null error drops the message.
bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

// A usable runtime directory of the user: absolute, a directory, the user's own
// and closed to group and others.
bool isUsersPrivateDirectory(const char* dir) {
  // A relative or missing value is rejected; stat follows links, so a link to such a directory
  // also passes.
  if (dir == nullptr || dir[0] != '/') {
    return false;
  }
  struct stat st {};
  if (::stat(dir, &st) != 0) {
    return false;
  }
  // Mode 0700 passes; 0750 or 0755 fail on the group and other bits.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool makePrivateDirectory(const std::filesystem::path& dir, std::string* error) {
  // An existing entry is not an error here: the checks below decide whether it can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(error, "cannot create " + dir.string() + ": " + std::strerror(errno));
  }
  // Open without following a link, then check and fix what was opened, so the
  // checks and the change apply to the same directory.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return fail(error, dir.string() + " is not a directory: " + std::strerror(errno));
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    fail(error, "cannot inspect " + dir.string() + ": " + std::strerror(errno));
  } else if (st.st_uid != ::geteuid()) {
    ok = fail(error, dir.string() + " belongs to another user");
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    ok = fail(error, "cannot make " + dir.string() + " private: " + std::strerror(errno));
  }
  ::close(fd);
  return ok;
}

// The folder `recordFile` names when it is still the user's own: a real
// directory (not a link), the user's, closed to everyone else.
std::optional<std::filesystem::path> recordedFolder(const std::filesystem::path& recordFile) {
  // Reads at most 4096 bytes; a missing, empty or relative record names no folder.
  const auto text = readFileText(recordFile, 4096);
  if (!text || text->empty() || text->front() != '/') {
    return std::nullopt;
  }
  // Only the first line counts; a record without a newline is used whole.
  const std::filesystem::path dir = text->substr(0, text->find('\n'));
  struct stat st {};
  // lstat does not follow links, so a link left in the recorded place is refused.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return dir;
}

bool writeRecord(const std::filesystem::path& recordFile, const std::filesystem::path& dir,
                 std::string* error) {
  std::error_code ignored;
  std::filesystem::create_directories(recordFile.parent_path(), ignored);
  const std::string line = dir.string() + "\n";
  FileReplacement out(recordFile);
  if (!out || !out.commit(std::vector<std::uint8_t>(line.begin(), line.end()))) {
    return fail(error, "cannot record it in " + recordFile.string());
  }
  return true;
}

// A new folder of the user's own under `tmpRoot`, recorded in `recordFile`.
std::optional<std::filesystem::path> unforeseeableFolder(const std::filesystem::path& tmpRoot,
                                                         const std::filesystem::path& recordFile,
                                                         std::string* error) {
  // mkdtemp replaces the six X's with random characters and creates the directory with mode 0700,
  // e.g. /tmp/vexmo-1000-k3Fq9Z for uid 1000, so nobody can have made it beforehand.
  std::string pattern = (tmpRoot / ("vexmo-" + std::to_string(::geteuid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    fail(error, "cannot create a folder in " + tmpRoot.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  const std::filesystem::path made = pattern;
  if (!writeRecord(recordFile, made, error)) {
    ::rmdir(made.c_str());
    return std::nullopt;
  }
  // Two starts at the same moment: the record that stayed decides.
  const auto kept = recordedFolder(recordFile);
  if (kept != made) ::rmdir(made.c_str());
  if (!kept) fail(error, recordFile.string() + " changed while it was written");
  return kept;
}

}  // namespace

std::optional<std::filesystem::path> privateRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& tmpRoot,
                                                          const std::filesystem::path& recordFile,
                                                          std::string* error, std::string* notice) {
  // E.g. tmpRoot /tmp and uid 1000 give /tmp/vexmo-1000, a name any user could take first.
  const std::filesystem::path dir = isUsersPrivateDirectory(xdgRuntimeDir)
                                        ? std::filesystem::path(xdgRuntimeDir) / "vexmo"
                                        : tmpRoot / ("vexmo-" + std::to_string(::geteuid()));
  std::string why;
  if (makePrivateDirectory(dir, &why)) {
    return dir;
  }
  // A folder recorded by an earlier start is reused, and no notice is set.
  if (auto recorded = recordedFolder(recordFile)) {
    return recorded;
  }
  std::string problem;
  const auto made = unforeseeableFolder(tmpRoot, recordFile, &problem);
  if (!made) {
    fail(error, why + "; no other private folder either: " + problem);
    return std::nullopt;
  }
  if (notice != nullptr) {
    *notice = why + "; using " + made->string() + " instead";
  }
  return made;
}

std::optional<std::filesystem::path> privateRuntimeFolder(std::string* error, std::string* notice) {
  // The record lives in the folder of the per-user key file, so each user has their own.
  const std::filesystem::path keyFolder = QFileInfo(userKeyFile()).absolutePath().toStdString();
  return privateRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", keyFolder / "runtime-folder",
                              error, notice);
}

}  // namespace vexmo::platform
