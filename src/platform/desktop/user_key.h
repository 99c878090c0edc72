// The program's per-user key "SOFTWARE\Vexmo Mouse 4". On Linux it is the
// settings file Vexmo/Vexmo Mouse 4.conf in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include <QString>

namespace vexmo::platform {

// Where the key lives.
QString userKeyFile();

enum class UserKey { Existed, Created, Failed };

// Leaves an existing key untouched; otherwise creates it with "LanguageID" = 0.
UserKey ensureUserKey();

}  // namespace vexmo::platform
