/*
 * Works out the folder for shipped files, the folder for the user's files, and the file paths
 * inside them. dataPaths chooses the layout once, from the executable's folder and the
 * environment. The DataPaths methods only join names, except macroLibraryFolder, which checks the
 * disk, and prepareUserFolder, which creates folders. prepareUserFolder has to succeed before a
 * file is written into userFolder.
 */
#include "platform/desktop/data_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/desktop/program_folder.h"

namespace vexmo::platform {
namespace {

constexpr const char* kMacroLibraryFile = "macro library.ini";

bool isAbsolute(const char* value) {
  return value != nullptr && value[0] == '/';
}

std::filesystem::path userConfigFolder(const char* xdgConfigHome, const char* home) {
  // Relative values of XDG_CONFIG_HOME are invalid and ignored.
  if (isAbsolute(xdgConfigHome)) return std::filesystem::path(xdgConfigHome) / "Vexmo";
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".config" / "Vexmo";
  }
  // An empty result makes prepareUserFolder fail with its HOME message.
  return {};
}

}  // namespace

std::filesystem::path DataPaths::settingsFile() const {
  return userFolder / "set.ini";
}

std::filesystem::path DataPaths::languageFile() const {
  return dataFolder / "language.ini";
}

std::filesystem::path DataPaths::macroLibraryFolder() const {
  std::error_code error;
  // The error_code overload turns a failed check into false, so any error falls back to the data
  // folder.
  return std::filesystem::is_regular_file(userFolder / kMacroLibraryFile, error) ? userFolder
                                                                                 : dataFolder;
}

std::filesystem::path DataPaths::tiltRoutesFile() const {
  return dataFolder / "tilt-routes.ini";
}

std::filesystem::path DataPaths::tiltRoutesOverridesFile() const {
  return userFolder / "tilt-routes.ini";
}

bool DataPaths::prepareUserFolder(std::string* error) const {
  if (userFolder.empty()) {
    if (error != nullptr) *error = "no folder for the user's files (HOME is not set)";
    return false;
  }
  // Missing folders from the innermost existing one down, each made private.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  // Walks up from userFolder, collecting folders that do not exist and stopping at the first that
  // does. For example, if /home/u/.config exists, only /home/u/.config/Vexmo is collected.
  for (auto dir = userFolder; !dir.empty() && !std::filesystem::exists(dir, ec);
       dir = dir.parent_path()) {
    missing.push_back(dir);
    // At the root, parent_path returns the same path, so this ends the loop.
    if (dir == dir.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Folders are created outermost first. EEXIST is accepted, which covers a folder created
    // between the check and mkdir.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      if (error != nullptr) *error = "cannot create " + it->string() + ": " + std::strerror(errno);
      return false;
    }
  }
  // Catches a userFolder that exists but is not a folder.
  if (!std::filesystem::is_directory(userFolder, ec)) {
    if (error != nullptr) *error = userFolder.string() + " is not a folder";
    return false;
  }
  return true;
}

DataPaths dataPaths(const std::filesystem::path& programFolder, const char* xdgConfigHome,
                    const char* home) {
  // An executable in /usr/bin looks for /usr/share/vexmo. Only when that is a folder is the
  // installed layout used.
  const auto shared = programFolder.parent_path() / "share" / "vexmo";
  std::error_code error;
  if (std::filesystem::is_directory(shared, error)) {
    return {shared, userConfigFolder(xdgConfigHome, home), true};
  }
  // Otherwise both folders are the program folder, and installed stays false.
  return {programFolder, programFolder, false};
}

DataPaths dataPaths(const char* argv0) {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset. In that case the home from the effective user's password entry
  // is used, or none if there is no entry.
  if (home == nullptr || home[0] == '\0') {
    const passwd* entry = ::getpwuid(::geteuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return dataPaths(programFolder(argv0), std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace vexmo::platform
