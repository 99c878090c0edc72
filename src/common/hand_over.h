#pragma once

#include <mutex>

namespace vexmo {

// A call queued to another thread (Qt's event queue, for one) crosses under the
// queue's own locks. Where those locks are out of the thread sanitizer's sight
// (Qt is not built with it), the hand-over is invisible to it, and the receiving
// thread's first read of what the sender built looks like a race. Queueing
// under `queueHandedOver` and starting the queued call with `takeHandOver`
// orders the two through a standard mutex as well: everything the sender wrote
// before queueing is then visibly complete where the call runs.
inline std::mutex& handOverLock() {
  static std::mutex lock;
  return lock;
}

// Runs `queue`, which queues a call and must not wait for it to run.
template <class Queue>
void queueHandedOver(Queue&& queue) {
  std::lock_guard lock(handOverLock());
  queue();
}

// The first step of a call queued by `queueHandedOver`, on the thread it runs on.
inline void takeHandOver() {
  std::lock_guard lock(handOverLock());
}

}  // namespace vexmo
