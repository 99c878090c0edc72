#include "platform/desktop/user_key.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vexmo::platform {

QString userKeyFile() {
  // Resolved on every call (QSettings' own default paths are fixed for the
  // life of the process).
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Vexmo/Vexmo Mouse 4.conf");
}

UserKey ensureUserKey() {
  const QString file = userKeyFile();
  if (QFileInfo::exists(file)) {
    return UserKey::Existed;
  }
  QSettings key(file, QSettings::IniFormat);
  key.setValue(QStringLiteral("LanguageID"), 0);
  key.sync();
  return key.status() == QSettings::NoError && QFileInfo::exists(file) ? UserKey::Created
                                                                       : UserKey::Failed;
}

}  // namespace vexmo::platform
