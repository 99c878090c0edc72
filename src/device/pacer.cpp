/*
 * PrecisePacer blocks the calling thread until a steady-clock deadline; RecordingPacer only
 * appends each requested duration to a mutex-guarded list, which its readers copy or sum under the
 * same lock. defaultPacer hands out one PrecisePacer shared by the whole process.
 */
#include "device/pacer.h"

#include <thread>

namespace vexmo {

void PrecisePacer::pause(std::chrono::microseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + duration;
  // The kernel's sleep overshoots by tens of microseconds; sleep until shortly
  // before the deadline and spin on the clock for the rest.
  constexpr auto kSpinMargin = std::chrono::microseconds(150);
  // Waits of 150 µs or less skip the sleep and only spin; a 2 ms wait sleeps about 1.85 ms, then
  // yields until the deadline.
  if (duration > kSpinMargin) {
    std::this_thread::sleep_until(deadline - kSpinMargin);
  }
  while (Clock::now() < deadline) {
    std::this_thread::yield();
  }
}

void RecordingPacer::pause(std::chrono::microseconds duration) {
  std::lock_guard lock(mutex_);
  pauses_.push_back(duration);
}

std::vector<std::chrono::microseconds> RecordingPacer::pauses() const {
  std::lock_guard lock(mutex_);
  return pauses_;
}

std::vector<int> RecordingPacer::pausesMs() const {
  std::lock_guard lock(mutex_);
  std::vector<int> out;
  out.reserve(pauses_.size());
  for (auto p : pauses_) {
    // duration_cast truncates toward zero, so a pause of 1999 µs is listed as 1.
    out.push_back(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(p).count()));
  }
  return out;
}

std::chrono::microseconds RecordingPacer::total() const {
  std::lock_guard lock(mutex_);
  std::chrono::microseconds sum{0};
  for (auto p : pauses_) sum += p;
  return sum;
}

void RecordingPacer::clear() {
  std::lock_guard lock(mutex_);
  pauses_.clear();
}

Pacer& defaultPacer() {
  static PrecisePacer pacer;
  return pacer;
}

}  // namespace vexmo
