// The window's message boxes: their captions, buttons and answers, the skin's look,
// and standard buttons in the chosen language (offscreen, answered by a timer).
#include "app/window_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "i18n/language_tables.h"

namespace vexmo::app {
namespace {

// Sets the offscreen platform, then builds the single QApplication on first call; later calls
// return that same object.
QApplication& App() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "window_prompts_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

struct Seen {
  QString title;
  QString text;
  QStringList buttons;
  QString style;
};

// Shows what `show` opens, notes it and presses the button with role `press`.
Seen Answer(const std::function<void()>& show, QMessageBox::StandardButton press) {
  Seen seen;
  // A zero-delay timer first fires inside the modal box's own event loop, so it reads the box
  // while show() is blocked, and the click ends that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.style = box->styleSheet();
    // Ampersands marking mnemonics are removed, so texts compare as shown.
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text().remove('&');
    box->button(press)->click();
  });
  show();
  return seen;
}

TEST(WindowPromptsTest, QuestionsAnswerWithTheButtonPressedUnderTheirCaption) {
  App();
  WindowPrompts prompts(nullptr, "Korvane Vexmo Mouse 1.2");
  bool answer = true;
  Seen seen = Answer(
      [&] { answer = prompts.ask("All setting will lose, continue?", "Reset", Question::YesNo); },
      QMessageBox::No);
  EXPECT_FALSE(answer);
  EXPECT_EQ(seen.title, "Reset");
  EXPECT_EQ(seen.style, DarkBoxStyle());
  EXPECT_EQ(seen.buttons.size(), 2);

  seen = Answer(
      [&] { answer = prompts.ask("Press OK\r\nto upgrade.", "Upgrade", Question::OkCancel); },
      QMessageBox::Ok);
  EXPECT_TRUE(answer);
  // The CR LF pair in the text becomes a plain newline.
  EXPECT_EQ(seen.text, "Press OK\nto upgrade.");

  seen = Answer([&] { prompts.message("error", {}); }, QMessageBox::Ok);
  // With an empty caption, the box takes the title given to WindowPrompts.
  EXPECT_EQ(seen.title, "Korvane Vexmo Mouse 1.2");
}

TEST(WindowPromptsTest, StandardButtonsFollowTheChosenLanguage) {
  QApplication& app = App();
  ASSERT_TRUE(InstallQtTranslations(app, i18n::kLanguageJapanese))
      << "Qt's translations (qt6-translations-l10n) are missing";
  WindowPrompts prompts(nullptr, "Vexmo");
  const Seen seen = Answer([&] { prompts.ask("?", "Q", Question::YesNo); }, QMessageBox::Yes);
  // "はい(Y)": Yes with its mnemonic.
  EXPECT_TRUE(seen.buttons.contains(QString::fromUtf8("はい(Y)")))
      << seen.buttons.join(",").toStdString();
  // Asking for English reports false, as this test expects.
  EXPECT_FALSE(InstallQtTranslations(app, i18n::kLanguageEnglish));
}

TEST(WindowPromptsTest, BackupFilesAreOfferedAsMbf) {
  EXPECT_EQ(FileFilter(FileKind::Backup), "Mouse Backup File (*.mbf)");
  EXPECT_EQ(FileSuffix(FileKind::Backup), "mbf");
}

}  // namespace
}  // namespace vexmo::app
