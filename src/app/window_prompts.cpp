/*
 * Supplies the window's own file choosers and message boxes, plus helpers for file filters,
 * suffixes and Qt's translations. WindowPrompts runs each dialog modally with exec() on the
 * calling thread, parented to the given widget, after turning the UTF-8, CRLF-separated texts into
 * Qt strings; an empty caption falls back to the title given at construction.
 */
#include "app/window_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "i18n/language_tables.h"

namespace vexmo::app {

namespace {

QString FromUtf8(std::string_view text) {
  // The length comes from the view, since a string_view need not end in a terminator.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The language files of the texts say "\r\n"; Qt boxes want "\n".
QString BoxText(std::string_view text) {
  QString s = FromUtf8(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

std::optional<std::filesystem::path> Chosen(const QString& file) {
  // An empty name, as from a cancelled choice, means no file.
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

}  // namespace

QString FileFilter(FileKind kind) {
  switch (kind) {
    case FileKind::Backup:
      return QStringLiteral("Mouse Backup File (*.mbf)");
    case FileKind::Macro:
      return QStringLiteral("Macro File (*.mf)");
    case FileKind::Firmware:
      return QStringLiteral("Firmware (*.bin)");
  }
  // A value outside the enum's three kinds gets an empty filter.
  return {};
}

QString FileSuffix(FileKind kind) {
  switch (kind) {
    case FileKind::Backup:
      return QStringLiteral("mbf");
    case FileKind::Macro:
      return QStringLiteral("mf");
    case FileKind::Firmware:
      return QStringLiteral("bin");
  }
  return {};
}

QString DarkBoxStyle() {
  return QStringLiteral(
      "QMessageBox { background-color: #24262a; }"
      "QMessageBox QLabel { color: #e8e8e8; font-size: 14px; }"
      "QMessageBox QPushButton { color: #ffffff; background-color: #55585e;"
      "  border: 1px solid #1a1a1a; border-radius: 2px; padding: 5px 18px; min-width: 72px; }"
      "QMessageBox QPushButton:hover { background-color: #6a6d74; }"
      "QMessageBox QPushButton:pressed { background-color: #e06a00; }"
      "QMessageBox QPushButton:default { border: 1px solid #e06a00; }");
}

bool InstallQtTranslations(QCoreApplication& app, int languageId) {
  const char* locale = nullptr;
  switch (languageId) {
    case i18n::kLanguageJapanese:
      locale = "ja";
      break;
    case i18n::kLanguageKorean:
      locale = "ko";
      break;
    case i18n::kLanguageSimplifiedChinese:
      locale = "zh_CN";
      break;
    case i18n::kLanguageTraditionalChinese:
      locale = "zh_TW";
      break;
    case i18n::kLanguageGerman:
      locale = "de";
      break;
    case i18n::kLanguageFrench:
      locale = "fr";
      break;
    case i18n::kLanguageSpanish:
      locale = "es";
      break;
    // Any other id installs nothing and returns false, leaving Qt's own strings untranslated.
    default:
      return false;
  }
  // Parented to the application, which then owns it; e.g. Japanese loads qtbase_ja from Qt's
  // translations folder, and a failed load deletes the translator again.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(locale),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

WindowPrompts::WindowPrompts(QWidget* parent, std::string title)
    : parent_(parent), title_(std::move(title)) {}

QString WindowPrompts::Caption(std::string_view caption) const {
  return FromUtf8(caption.empty() ? std::string_view(title_) : caption);
}

std::optional<std::filesystem::path> WindowPrompts::chooseFileToSave(
    FileKind kind, const std::string& proposedName) {
  QFileDialog dialog(parent_, QString(), QString::fromStdString(proposedName), FileFilter(kind));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The suffix is appended when the user types a name without one, e.g. "backup" becomes
  // "backup.mbf" for a backup; AnyFile accepts a name that does not exist yet.
  dialog.setDefaultSuffix(FileSuffix(kind));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().front());
}

std::optional<std::filesystem::path> WindowPrompts::chooseFileToOpen(FileKind kind) {
  QFileDialog dialog(parent_, QString(), QString(), FileFilter(kind));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFile accepts only a file that is already there.
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().front());
}

bool WindowPrompts::ask(std::string_view text, std::string_view caption, Question buttons) {
  const bool yesNo = buttons == Question::YesNo;
  QMessageBox box(
      QMessageBox::Question, Caption(caption), BoxText(text),
      yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setStyleSheet(DarkBoxStyle());
  const int answer = box.exec();
  // Each button set maps its positive button to true; any other answer, No or Cancel among them,
  // gives false.
  return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

void WindowPrompts::message(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, Caption(caption), BoxText(text), QMessageBox::Ok, parent_);
  box.setStyleSheet(DarkBoxStyle());
  // Blocks until the box is dismissed; there is nothing to return.
  box.exec();
}

}  // namespace vexmo::app
