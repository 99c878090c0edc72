#include "tilt/tilt_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vexmo::tilt {
namespace {

constexpr auto kBound = std::chrono::seconds(30);  // a wait longer than this is a failure

// Records the steps; while held, a step waits for release() before it ends,
// so a test can report tilts while a step is being worked on.
class StepRecorder {
 public:
  void operator()(int direction) {
    std::unique_lock lock(mutex_);
    steps_.push_back(direction);
    changed_.notify_all();
    changed_.wait_for(lock, kBound, [this] { return !held_; });
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` steps have started.
  bool waitForSteps(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return steps_.size() >= count; });
  }
  std::vector<int> steps() {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> steps_;
  bool held_ = false;
};

TEST(TiltEngine, EachReportWakesOneStepInTheDirectionOfItsSign) {
  StepRecorder recorder;
  {
    TiltEngine engine([&](int d) { recorder(d); });
    engine.add(1);
    ASSERT_TRUE(recorder.waitForSteps(1));
    engine.add(-3);
    ASSERT_TRUE(recorder.waitForSteps(2));
    engine.add(0);  // wakes the thread: a step without direction
    ASSERT_TRUE(recorder.waitForSteps(3));
    engine.add(127);
    ASSERT_TRUE(recorder.waitForSteps(4));
  }
  EXPECT_EQ(recorder.steps(), (std::vector<int>{1, -1, 0, 1}));
}

TEST(TiltEngine, TiltsDuringAStepMakeOneStepInTheDirectionOfTheirSum) {
  struct Case {
    std::vector<int> duringStep;
    int expected;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, 1},      // three right tilts: one right step, not three
      {{-1, -1, 1}, -1},   // the sum counts
      {{2, -2}, 0},        // a sum of zero is a step without direction
      {{-100, -100}, -1},  // the size never counts
  };
  for (const Case& c : cases) {
    StepRecorder recorder;
    {
      TiltEngine engine([&](int d) { recorder(d); });
      recorder.hold();
      engine.add(1);
      ASSERT_TRUE(recorder.waitForSteps(1));
      for (int amount : c.duringStep) engine.add(amount);
      recorder.release();
      ASSERT_TRUE(recorder.waitForSteps(2));
    }
    // Stopping joins the thread, so no step can follow unseen.
    EXPECT_EQ(recorder.steps(), (std::vector<int>{1, c.expected}));
  }
}

TEST(TiltEngine, WithoutReportsTheThreadNeverSteps) {
  StepRecorder recorder;
  {
    TiltEngine engine([&](int d) { recorder(d); });
  }
  EXPECT_TRUE(recorder.steps().empty());
}

TEST(TiltEngine, StoppingDuringAStepLetsItFinish) {
  StepRecorder recorder;
  recorder.hold();
  {
    TiltEngine engine([&](int d) { recorder(d); });
    engine.add(-1);
    ASSERT_TRUE(recorder.waitForSteps(1));
    engine.add(1);
    recorder.release();
  }
  const std::vector<int> steps = recorder.steps();
  ASSERT_GE(steps.size(), 1u);
  EXPECT_EQ(steps.front(), -1);
}

TEST(TiltEngine, ReportsFromManyThreadsAreNeverLost) {
  // Reports racing with the take-and-clear: with only right tilts, no step
  // sees a sum that is not to the right.
  StepRecorder recorder;
  std::vector<int> steps;
  {
    TiltEngine engine([&](int d) { recorder(d); });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
      producers.emplace_back([&] {
        for (int i = 0; i < 500; ++i) engine.add(1);
      });
    }
    for (auto& p : producers) p.join();
    ASSERT_TRUE(recorder.waitForSteps(1));
  }
  steps = recorder.steps();
  for (int d : steps) EXPECT_EQ(d, 1);
}

}  // namespace
}  // namespace vexmo::tilt
