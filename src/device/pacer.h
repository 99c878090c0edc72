// Every pause of the device traffic (the transport's handshake, the ISP
// library's waits) goes through a Pacer, so tests can record the pauses
// instead of sleeping them.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace vexmo {

class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual void pause(std::chrono::microseconds duration) = 0;
  void pauseMs(int ms) { pause(std::chrono::milliseconds(ms)); }
};

// Sleeps precisely: a coarse sleep for most of the wait, then a short spin
// on the steady clock for the rest.
class PrecisePacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds duration) override;
};

// Records every pause and returns at once. Thread-safe.
class RecordingPacer final : public Pacer {
 public:
  void pause(std::chrono::microseconds duration) override;
  std::vector<std::chrono::microseconds> pauses() const;
  std::vector<int> pausesMs() const;  // each pause in whole milliseconds
  std::chrono::microseconds total() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::microseconds> pauses_;
};

// The process-wide pacer used when none is given.
Pacer& defaultPacer();

}  // namespace vexmo
