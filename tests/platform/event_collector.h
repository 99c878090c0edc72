// Collects the events a backend delivers, for tests that wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace vexmo::hid::test {

class EventCollector {
 public:
  EventSink sink() {
    return [this](const Event& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    };
  }
  // The first `count` events; fewer only when they never come (a hung
  // backend must not hang the suite).
  std::vector<Event> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace vexmo::hid::test

namespace vexmo::hid {
inline bool operator==(const Event& a, const Event& b) {
  return a.kind == b.kind && a.path == b.path && a.report == b.report;
}
}  // namespace vexmo::hid
