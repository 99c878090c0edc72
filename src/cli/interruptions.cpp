#include "cli/interruptions.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

namespace vexmo::cli {

namespace {

struct State {
  std::mutex mutex;
  int sequences = 0;  // write sequences running
  int received = 0;   // the first signal that came during one
};

State& state() {
  static State s;
  return s;
}

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Ends the program by `signal` as if it had never been blocked.
[[noreturn]] void endBy(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

// At the end of the outermost sequence: a signal that came during it ends
// the program now, with what it printed so far.
void endIfReceivedLocked() {
  if (state().received == 0) return;
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(128 + state().received);
}

void watch() {
  const sigset_t set = interruptSignals();
  while (true) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    std::lock_guard lock(state().mutex);
    if (state().sequences == 0) endBy(signal);
    if (state().received == 0) {
      state().received = signal;
      static constexpr char kText[] =
          "vexmoctl: interrupted; finishing the operation so the mouse is not left half "
          "written\n";
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    }
  }
}

}  // namespace

void watchInterruptions() {
  const sigset_t set = interruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(watch).detach();
}

WriteSequence::WriteSequence() {
  std::lock_guard lock(state().mutex);
  ++state().sequences;
}

WriteSequence::~WriteSequence() {
  std::lock_guard lock(state().mutex);
  if (--state().sequences == 0) endIfReceivedLocked();
}

QuestionWait::QuestionWait() {
  std::lock_guard lock(state().mutex);
  endIfReceivedLocked();
  sequences_ = std::exchange(state().sequences, 0);
}

QuestionWait::~QuestionWait() {
  std::lock_guard lock(state().mutex);
  state().sequences = sequences_;
}

}  // namespace vexmo::cli
