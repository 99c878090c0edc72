/*
 * Runs posted jobs one at a time, in order, on a single worker thread started by the constructor.
 * The mutex guards the queue and both flags. run() unlocks while a job executes so post() never
 * waits for the mouse, and it wakes waitIdle() when the queue drains or stopping is set.
 */
#include "app/device_queue.h"

#include <utility>

namespace vexmo::app {

// worker_ is the last member, so the mutex, queue and flags exist before the thread starts run().
DeviceQueue::DeviceQueue() : worker_([this] { run(); }) {}

DeviceQueue::~DeviceQueue() {
  shutdown();
}

void DeviceQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DeviceQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  idle_.notify_all();
  // The join is skipped when shutdown runs inside a job on the worker itself, which would
  // otherwise wait on its own thread.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool DeviceQueue::onWorker() const {
  return worker_.get_id() == std::this_thread::get_id();
}

void DeviceQueue::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !running_); });
}

void DeviceQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  running_ = false;
  idle_.notify_all();
}

}  // namespace vexmo::app
