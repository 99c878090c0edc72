// Where the program reads the files it ships and writes the files the user
// changes.
//
// Two layouts:
// - Run from the build tree (or any folder that holds its files), everything
//   stays next to the executable, as the build places it: the program reads
//   and writes set.ini there, as the Windows program does in its own folder.
// - Installed (<prefix>/bin/vexmo with <prefix>/share/vexmo beside it), the
//   program folder is read-only. Shipped data is read from <prefix>/share/vexmo;
//   what the user writes lives in the user's config folder, beside the
//   per-user key (user_key.h):
//   $XDG_CONFIG_HOME/Vexmo when that variable holds an absolute path, else
//   $HOME/.config/Vexmo (HOME from the password database when unset). The
//   folder is created, private to the user, on the first write.
//
// Lookup order, per file (docs/install.md):
//   set.ini            the user folder, for reading and writing
//   language.ini       the data folder
//   macro library.ini  the user folder when the user keeps a changed copy
//                      there, else the data folder; the macro files it names
//                      are relative to the folder it was read from
//   tilt-routes.ini    the data folder's defaults, then the user folder's
//                      overrides
#pragma once

#include <filesystem>
#include <string>

namespace vexmo::platform {

struct DataPaths {
  std::filesystem::path dataFolder;  // shipped, read-only files
  std::filesystem::path userFolder;  // files the user writes
  bool installed = false;

  std::filesystem::path settingsFile() const;  // set.ini
  std::filesystem::path languageFile() const;  // language.ini
  // The folder whose "macro library.ini" is read.
  std::filesystem::path macroLibraryFolder() const;
  std::filesystem::path tiltRoutesFile() const;           // shipped defaults
  std::filesystem::path tiltRoutesOverridesFile() const;  // the user's overrides

  // Creates the user folder, and any missing parent, with mode 0700 before a
  // file is written into it. False (with the reason in `error` when given)
  // when it is missing and cannot be created.
  bool prepareUserFolder(std::string* error = nullptr) const;
};

// The layout for an executable in `programFolder`, with the environment's
// XDG_CONFIG_HOME and HOME (either may be null).
DataPaths dataPaths(const std::filesystem::path& programFolder, const char* xdgConfigHome,
                    const char* home);

// The layout of the running executable (programFolder(argv0)) and this
// process's environment.
DataPaths dataPaths(const char* argv0);

}  // namespace vexmo::platform
