// The four ways a start can go, with two real processes of the program under
// a private X server; every start also rewrites the language choice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>

#include "app/qt_test_support.h"
#include "e2e/x_session.h"
#include "i18n/profile_file.h"
#include "platform/temp_dir.h"

namespace vexmo::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& root = scratch_.path();
    ASSERT_FALSE(root.empty());
    // The program keeps set.ini next to itself: each test runs its own copy.
    std::filesystem::create_directory(root / "program");
    std::filesystem::copy_file(VEXMO_BIN_DIR "/vexmo", program());
    const QProcessEnvironment environment =
        privateUserEnvironment(QProcessEnvironment::systemEnvironment(), root);
    ASSERT_TRUE(x_.start(environment)) << x_.error();
    // A "/hide" start hides to the tray; without one it would show the window.
    ASSERT_TRUE(x_.startTray()) << x_.error();
  }

  void TearDown() override {
    for (auto& process : started_) {
      process->kill();
      process->waitForFinished(kBoundMs);
    }
  }

  std::filesystem::path program() const { return scratch_.path() / "program" / "vexmo"; }
  std::filesystem::path signalFile(const char* name) const {
    return scratch_.path() / "run" / "vexmo" / name;
  }

  QProcess& start(const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(x_.environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QString::fromStdString(program().string()), args);
    EXPECT_TRUE(process->waitForStarted(kBoundMs));
    started_.push_back(std::move(process));
    return *started_.back();
  }

  // A start that is expected to end by itself; its exit status.
  int runToEnd(const QStringList& args) { return runToEnd(args, x_.environment()); }
  int runToEnd(const QStringList& args, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(program().string()), args);
    if (!process.waitForFinished(kBoundMs)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the start did not end";
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // Starts the owner and waits for its window; the window's id.
  std::string startOwner(const QStringList& args = {}) {
    start(args);
    std::vector<std::string> shown;
    EXPECT_TRUE(eventually([&] { return (shown = windows(true)).size() == 1; })) << situation();
    return shown.empty() ? std::string() : shown.front();
  }

  // What the started processes and the display look like, for failure messages.
  std::string situation() const {
    std::string text;
    for (const auto& process : started_) {
      text += "started process: ";
      text += process->state() == QProcess::Running
                  ? std::string("running")
                  : "ended with " + std::to_string(process->exitCode());
      text += '\n';
    }
    return text + "windows:\n" + x_.run("xwininfo", {"-root", "-tree"}).toStdString();
  }

  // The program's main windows (Qt adds an unmapped leader window of its own).
  std::vector<std::string> windows(bool onlyVisible) const {
    return x_.windows("vexmo", "Korvane Vexmo Mouse 1.2", onlyVisible);
  }

  bool visible(const std::string& window) const {
    for (const auto& id : windows(true)) {
      if (id == window) return true;
    }
    return false;
  }

  std::string languageId() const {
    return i18n::readProfileString(scratch_.path() / "program" / "set.ini", "LANG", "id", "<none>");
  }

  QVariant userKeyLanguageId() const {
    const auto file = scratch_.path() / "config" / "Vexmo" / "Vexmo Mouse 4.conf";
    return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat)
        .value("LanguageID");
  }

  hid::test::TempDir scratch_;
  XSession x_;
  std::vector<std::unique_ptr<QProcess>> started_;
};

TEST_F(StartUp, NothingRunningPlainStartOwnsAndShowsTheWindow) {
  const std::string window = startOwner({"/LANGID=1041"});
  EXPECT_EQ(x_.geometry(window), "1005x710");
  EXPECT_EQ(languageId(), "1041");
  EXPECT_EQ(userKeyLanguageId(), QVariant(0));
  EXPECT_TRUE(std::filesystem::exists(signalFile("Vexmo4EventClose.sock")));
  EXPECT_TRUE(std::filesystem::exists(signalFile("Vexmo4RestoreEvent.sock")));
  EXPECT_EQ(started_.front()->state(), QProcess::Running);
}

TEST_F(StartUp, NothingRunningCloseQuitsAtOnceShowingNothing) {
  // With no usable display: a start that tried to show anything would fail.
  QProcessEnvironment noDisplay = x_.environment();
  noDisplay.insert("DISPLAY", ":none");
  EXPECT_EQ(runToEnd({"/close", "/langid=2052"}, noDisplay), 0);
  EXPECT_EQ(languageId(), "2052");
  // A value that would add lines to set.ini is not written at all.
  EXPECT_EQ(runToEnd({"/close", "/langid=7\n[SET]\nrecord_key=1"}, noDisplay), 0);
  EXPECT_EQ(languageId(), "2052");
  EXPECT_FALSE(i18n::ProfileFile::load(scratch_.path() / "program" / "set.ini")->hasSection("SET"));
  EXPECT_FALSE(std::filesystem::exists(signalFile("Vexmo4EventClose.sock")));
  EXPECT_FALSE(std::filesystem::exists(signalFile("Vexmo4RestoreEvent.lock")));
  EXPECT_TRUE(windows(false).empty());
}

TEST_F(StartUp, RunningPlainStartRestoresTheWindowAndQuits) {
  const std::string window = startOwner();
  x_.run("xdotool", {"windowminimize", QString::fromStdString(window)});
  ASSERT_TRUE(eventually([&] { return !visible(window); }));

  EXPECT_EQ(runToEnd({"/langid=1028"}), 0);
  EXPECT_EQ(languageId(), "1028");
  EXPECT_TRUE(eventually([&] { return visible(window) && x_.activeWindow() == window; }))
      << situation();
  EXPECT_EQ(windows(false), std::vector<std::string>{window});
  EXPECT_EQ(started_.front()->state(), QProcess::Running);
}

TEST_F(StartUp, RunningCloseEndsTheOwnerAndQuits) {
  startOwner();
  EXPECT_EQ(runToEnd({"/close", "/langid=1042"}), 0);
  EXPECT_EQ(languageId(), "1042");
  QProcess& owner = *started_.front();
  ASSERT_TRUE(owner.waitForFinished(kBoundMs));
  EXPECT_EQ(owner.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(owner.exitCode(), 0);
  EXPECT_TRUE(windows(false).empty());
  EXPECT_FALSE(std::filesystem::exists(signalFile("Vexmo4EventClose.sock")));
}

TEST_F(StartUp, HiddenStartStaysHiddenUntilASecondStart) {
  start({"/hide"});
  // Listening means set up: from here on the window could have shown itself.
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists(signalFile("Vexmo4RestoreEvent.sock"));
  })) << situation();
  // Not even created, so never shown, not for a single frame.
  EXPECT_TRUE(windows(false).empty());

  EXPECT_EQ(runToEnd({"/langid= 1041"}), 0);
  EXPECT_EQ(languageId(), "");
  EXPECT_TRUE(eventually([&] { return windows(true).size() == 1; })) << situation();
}

TEST_F(StartUp, AKilledOwnerDoesNotBlockTheNextStart) {
  startOwner();
  QProcess& killed = *started_.front();
  killed.kill();  // SIGKILL: no clean-up at all
  ASSERT_TRUE(killed.waitForFinished(kBoundMs));
  ASSERT_TRUE(std::filesystem::exists(signalFile("Vexmo4RestoreEvent.sock")));

  // Nothing runs any more: "/close" has nothing to close.
  EXPECT_EQ(runToEnd({"/close", "/langid=abc"}), 0);
  EXPECT_EQ(languageId(), "abc");

  // The next start owns the program, and a later one reaches it.
  startOwner();
  EXPECT_EQ(runToEnd({"/close"}), 0);
  EXPECT_TRUE(started_.back()->waitForFinished(kBoundMs));
}

TEST_F(StartUp, TheUserKeyIsCreatedOnceAndThenLeftAlone) {
  EXPECT_EQ(runToEnd({"/close"}), 0);
  EXPECT_EQ(userKeyLanguageId(), QVariant(0));
  const auto file = scratch_.path() / "config" / "Vexmo" / "Vexmo Mouse 4.conf";
  QSettings(QString::fromStdString(file.string()), QSettings::IniFormat)
      .setValue("LanguageID", 1041);
  startOwner();
  EXPECT_EQ(userKeyLanguageId(), QVariant(1041));
}

TEST_F(StartUp, AnHidOptionWithoutASourceEndsTheStartBeforeAnythingElse) {
  EXPECT_EQ(runToEnd({"/langid=1041", "--hid"}), 2);
  EXPECT_EQ(languageId(), "<none>");
  EXPECT_FALSE(std::filesystem::exists(signalFile("Vexmo4EventClose.lock")));
  EXPECT_EQ(runToEnd({"/close", "--hid", "emulator"}), 0);
}

}  // namespace
}  // namespace vexmo::test
