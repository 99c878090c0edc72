// The tilt thread: the input routing adds the tilt amounts the mouse reports
// to an accumulator; the thread sleeps until a report arrives, takes the
// whole sum and clears it in one atomic exchange, and runs one step in the
// direction of its sign. Tilts that arrive while a step runs add up and make
// one more step in the direction of their sum; a report with amount 0 wakes
// the thread too (a step without direction).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vexmo::tilt {

class TiltEngine {
 public:
  // Runs one step; `direction` is -1 (left), +1 (right) or 0.
  using Step = std::function<void(int direction)>;

  // Starts the thread.
  explicit TiltEngine(Step step);
  // Stops the thread: a step that runs finishes, the sum not yet taken is
  // dropped.
  ~TiltEngine();
  TiltEngine(const TiltEngine&) = delete;
  TiltEngine& operator=(const TiltEngine&) = delete;

  // Adds one reported amount and wakes the thread. Safe from any thread; never
  // waits for a step.
  void add(int amount);

 private:
  void run();

  const Step step_;
  // The accumulator: the number of reports since the thread last took it in
  // the high half, the sum of their amounts (two's complement, wrapping) in
  // the low half. One word, so a report is counted and added at once and the
  // thread takes both with one exchange: a report is never taken without its
  // amount, nor woken for after its amount was taken.
  std::atomic<std::uint64_t> accumulator_{0};
  std::mutex mutex_;  // orders the wait against add's wake-up
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above is ready
};

}  // namespace vexmo::tilt
