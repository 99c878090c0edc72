// The window's one device worker: every exchange with the mouse that the
// window starts (connect, deferred writes, the commit, profile changes,
// re-detection, the list refresh, whole-mouse and macro operations) runs here
// as a job, in the order the jobs were posted. The interface thread only
// posts; it never waits for the mouse.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vexmo::app {

class DeviceQueue {
 public:
  DeviceQueue();
  ~DeviceQueue();
  DeviceQueue(const DeviceQueue&) = delete;
  DeviceQueue& operator=(const DeviceQueue&) = delete;

  // Queues `job` behind the ones already posted. Ignored after shutdown().
  void post(std::function<void()> job);
  // Ends the worker: the running job finishes (no write to the mouse is cut
  // in half), the jobs not started yet are dropped. Idempotent.
  void shutdown();
  // True on the worker thread (jobs may assert it).
  bool onWorker() const;
  // Blocks until every posted job has run (tests, and the measurement tools).
  void waitIdle();

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  bool running_ = false;                    // a job is running; guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::thread worker_;
};

}  // namespace vexmo::app
