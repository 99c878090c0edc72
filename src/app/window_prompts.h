// The window's questions, messages and file dialogs, on the interface thread (the
// bridge brings the device worker's calls here). The boxes wear the skin's dark
// theme; their standard buttons speak the chosen language through Qt's own
// translations.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "common/user_prompts.h"

class QCoreApplication;

namespace vexmo::app {

class WindowPrompts final : public UserPrompts {
 public:
  // `parent`: the main window (boxes are centred on it); `title`: the caption of a
  // box whose caption is empty.
  WindowPrompts(QWidget* parent, std::string title);

  std::optional<std::filesystem::path> chooseFileToSave(FileKind kind,
                                                        const std::string& proposedName) override;
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind kind) override;
  bool ask(std::string_view text, std::string_view caption, Question buttons) override;
  void message(std::string_view text, std::string_view caption) override;

 private:
  QString Caption(std::string_view caption) const;

  QWidget* parent_;
  std::string title_;
};

// Qt's name filter of a file kind ("Mouse Backup File (*.mbf)") and its suffix.
QString FileFilter(FileKind kind);
QString FileSuffix(FileKind kind);

// The style sheet that gives message boxes the skin's look.
QString DarkBoxStyle();

// Loads Qt's own translations for the Windows language id (Japanese, Chinese,
// Korean and the other shipped languages) into `app`; false when none applies or
// none is installed.
bool InstallQtTranslations(QCoreApplication& app, int languageId);

}  // namespace vexmo::app
