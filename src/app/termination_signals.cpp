/*
 * Turns SIGTERM and SIGINT into the received signal through a self-pipe. The handler writes the
 * signal number as one byte, and the notifier drains the read end on the interface thread,
 * emitting each byte. The pipe ends and previous handlers are file-scope, so only one object may
 * exist at a time.
 */
#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace vexmo::app {

namespace {

int pipeEnds[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onSignal(int signal) {
  const char byte = static_cast<char>(signal);
  // Nothing else is async-signal-safe to do here; a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals() {
  // If the pipe cannot be made, no handlers are installed and notifier_ stays null; the destructor
  // uses that to skip restoring anything.
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) Q_EMIT received(byte);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previousTerm);
  ::sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
  if (notifier_ == nullptr) return;
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  ::sigaction(SIGINT, &previousInt, nullptr);
  delete notifier_;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace vexmo::app
