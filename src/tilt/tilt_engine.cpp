#include "tilt/tilt_engine.h"

#include <utility>

namespace vexmo::tilt {

TiltEngine::TiltEngine(Step step) : step_(std::move(step)), thread_([this] { run(); }) {}

TiltEngine::~TiltEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TiltEngine::add(int amount) {
  std::uint64_t old = accumulator_.load(std::memory_order_relaxed);
  std::uint64_t next = 0;
  do {
    const std::uint64_t reports = (old >> 32) + ((old >> 32) != 0xFFFFFFFFu ? 1 : 0);
    const std::uint32_t sum = static_cast<std::uint32_t>(old) + static_cast<std::uint32_t>(amount);
    next = (reports << 32) | sum;
  } while (!accumulator_.compare_exchange_weak(old, next, std::memory_order_relaxed));
  // Taking the lock after the change and before the wake-up: the thread
  // either saw the change before it went to sleep or is asleep by now.
  { std::lock_guard lock(mutex_); }
  wake_.notify_one();
}

void TiltEngine::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock,
                 [this] { return stopping_ || accumulator_.load(std::memory_order_relaxed) != 0; });
      if (stopping_) return;
    }
    // A report that lands after the exchange makes the next step.
    const std::uint64_t taken = accumulator_.exchange(0, std::memory_order_relaxed);
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(taken));
    step_(sum > 0 ? 1 : sum < 0 ? -1 : 0);
  }
}

}  // namespace vexmo::tilt
