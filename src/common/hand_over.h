#pragma once

#include <mutex>
#include <utility>

namespace vexmo {

// A call queued to another thread (Qt's event queue, for one) crosses under the
// queue's own locks. Where those locks are out of the thread sanitizer's sight
// (Qt is not built with it), the hand-over is invisible to it, and the receiving
// thread's first read of what the sender built looks like a race. Queueing
// through `queueHandedOver` orders the two through a standard mutex as well:
// everything the sender wrote before queueing is then visibly complete where
// the call runs.
inline std::mutex& handOverLock() {
  static std::mutex lock;
  return lock;
}

// Hands `call` to `queue`, which queues what it is given on another thread and
// returns without waiting for it to run.
template <class Queue, class Call>
void queueHandedOver(Queue&& queue, Call call) {
  std::lock_guard lock(handOverLock());
  queue([call = std::move(call)]() mutable {
    { std::lock_guard taken(handOverLock()); }
    call();
  });
}

}  // namespace vexmo
