// The device queue runs jobs in order on one worker; the bridge brings the
// worker's calls back to the interface thread, blocks the worker on a
// question until the answer comes, and keeps the interaction flag off while
// a command job is queued or running.
#include "app/window_bridge.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "app/qt_test_support.h"

namespace vexmo::app {
namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new vexmo::test::QtCoreEnvironment);

TEST(DeviceQueue, RunsJobsInOrderOnOneWorkerAndFinishesTheRunningOneAtShutdown) {
  DeviceQueue queue;
  std::vector<int> order;  // written by the worker only
  std::atomic<bool> started{false}, release{false};
  std::thread::id workerId;
  queue.post([&] {
    workerId = std::this_thread::get_id();
    EXPECT_TRUE(queue.onWorker());
    order.push_back(1);
  });
  queue.post([&] { order.push_back(2); });
  queue.waitIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(queue.onWorker());

  queue.post([&] {
    started = true;
    while (!release) std::this_thread::yield();
    order.push_back(3);
  });
  queue.post([&] { order.push_back(4); });  // dropped: not started at shutdown
  while (!started) std::this_thread::yield();
  std::thread releaser([&] {
    QThread::msleep(20);
    release = true;
  });
  queue.shutdown();
  releaser.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  queue.post([&] { order.push_back(5); });  // ignored after shutdown
  EXPECT_EQ(order.size(), 3u);
}

// Records on which thread each call arrived.
class UiTargets final : public settings::SettingsView, public UserPrompts {
 public:
  void showProfileName(int profile, const std::string& text) override {
    onUi.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    names.push_back(std::to_string(profile) + text);
  }
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string& n) override {
    return std::filesystem::path(n + ".mbf");
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return {}; }
  bool ask(std::string_view text, std::string_view, Question) override {
    questions.emplace_back(text);
    return answer;
  }
  void message(std::string_view text, std::string_view) override { messages.emplace_back(text); }

  bool answer = true;
  std::vector<bool> onUi;
  std::vector<std::string> names, questions, messages;
};

TEST(WindowBridge, WorkerCallsArriveOnTheInterfaceThreadAndQuestionsWaitForTheAnswer) {
  DeviceQueue queue;
  WindowBridge bridge(queue);
  UiTargets ui;
  std::vector<bool> interaction;
  std::vector<std::pair<int, int>> timers;
  WindowBridge::Targets targets;
  targets.settings = &ui;
  targets.prompts = &ui;
  targets.armTimer = [&](int id, int ms) { timers.emplace_back(id, ms); };
  targets.setInteraction = [&](bool on) { interaction.push_back(on); };
  bridge.setTargets(std::move(targets));

  std::atomic<int> answers{0};
  std::optional<std::filesystem::path> chosen;
  bridge.runCommand([&] {
    bridge.showProfileName(2, "Work");
    if (bridge.ask("Sure?", "Caption", Question::YesNo)) ++answers;
    chosen = bridge.chooseFileToSave(FileKind::Backup, "backup_x");
    bridge.message("done", "");
    bridge.scheduleRedetect(std::chrono::milliseconds(1300));
  });
  EXPECT_EQ(interaction, std::vector<bool>{false});  // off at once, on the interface thread
  ASSERT_TRUE(vexmo::test::eventually([&] { return interaction.size() == 2; }));
  queue.waitIdle();
  EXPECT_EQ(interaction, (std::vector<bool>{false, true}));
  EXPECT_EQ(ui.names, std::vector<std::string>{"2Work"});
  EXPECT_EQ(ui.onUi, std::vector<bool>{true});
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(chosen, std::filesystem::path("backup_x.mbf"));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"done"});
  EXPECT_EQ(timers, (std::vector<std::pair<int, int>>{{kRedetectTimer, 1300}}));
}

TEST(WindowBridge, AClosedBridgeAnswersNoSoTheWorkerCanFinish) {
  DeviceQueue queue;
  WindowBridge bridge(queue);
  UiTargets ui;
  WindowBridge::Targets targets;
  targets.prompts = &ui;
  bridge.setTargets(std::move(targets));
  std::atomic<int> result{-1};
  bridge.runJob([&] { result = bridge.ask("Sure?", "", Question::OkCancel) ? 1 : 0; });
  // The interface thread never runs its events: the question waits until the
  // bridge is closed at shutdown.
  QThread::msleep(50);
  EXPECT_EQ(result, -1);
  bridge.close();
  queue.waitIdle();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ui.questions.empty());
}

}  // namespace
}  // namespace vexmo::app
