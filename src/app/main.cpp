#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/vexmo_driver_app.h"
#include "common/version.h"

namespace {

QtMessageHandler qtMessages = nullptr;

// Without a display Qt ends the process with a core dump: say it in one line
// and end with status 1 instead. Other messages go on as before.
void displayMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string_view category = context.category ? context.category : "";
  if (type == QtFatalMsg) {
    std::fputs(vexmo::app::kNoDisplayText, stderr);
    std::_Exit(1);
  }
  // The platform plugin's own complaints come just before the fatal message.
  if ((category == "qt.qpa.xcb" && text.contains(QStringLiteral("could not connect"))) ||
      (category == "qt.qpa.plugin" && text.contains(QStringLiteral("Could not load")))) {
    return;
  }
  qtMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help") {
      std::fputs(vexmo::app::programHelp().c_str(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(vexmo::versionText("vexmo").c_str(), stdout);
      return 0;
    }
  }
  qtMessages = qInstallMessageHandler(displayMessages);
  vexmo::app::CVexmoDriverApp app(argc, argv);
  return app.InitInstance();
}
