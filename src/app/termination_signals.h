// SIGTERM and SIGINT as a Qt signal on the interface thread: the handler only
// writes a byte to a pipe that a socket notifier watches, so the program ends
// through its ordinary close path (the running device job finishes first).
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vexmo::app {

class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; at most one object at a time.
  TerminationSignals();
  // Puts the previous handlers back.
  ~TerminationSignals() override;

 Q_SIGNALS:
  void received(int signal);

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vexmo::app
