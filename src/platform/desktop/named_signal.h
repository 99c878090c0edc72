// A signal named for one user's logon, with pulse semantics: one process owns
// it and, while it listens, is woken by every pulse; a pulse sent while nobody
// listens is lost and nothing of it stays behind.
//
// On disk a signal is a lock file and a socket in the user's private runtime
// folder, both named after the part of the signal's name past its last
// backslash: "Local\Vexmo4EventClose" -> Vexmo4EventClose.lock and
// Vexmo4EventClose.sock. The owner holds an exclusive flock on the lock file,
// which the kernel drops when the owner dies, so a crashed owner never blocks
// the next one; the next owner removes the dead socket before it listens.
// A pulse is a connection to the socket; the owner accepts it only from a
// process of its own user.
#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace vexmo::platform {

class NamedSignal : public QObject {
  Q_OBJECT

 public:
  enum class State {
    Owned,          // this object holds the signal
    HeldElsewhere,  // another process holds it: pulse() reaches that process
    Unavailable,    // the signal could not be set up (see error())
  };

  // Takes the signal `name` in `folder` (a private folder of the user, see
  // privateRuntimeFolder()) if no other process holds it. An empty folder gives
  // an Unavailable signal.
  NamedSignal(std::string_view name, const std::filesystem::path& folder,
              QObject* parent = nullptr);
  ~NamedSignal() override;

  NamedSignal(const NamedSignal&) = delete;
  NamedSignal& operator=(const NamedSignal&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& socketPath() const { return socketPath_; }

  // Owner only: starts listening. From then on every pulse emits pulsed() on
  // this object's thread, through its event loop.
  bool listen();

  // Wakes the process that holds the signal, if it listens. Returns false when
  // no listening owner was reached. Never blocks.
  bool pulse();

 Q_SIGNALS:
  void pulsed();

 private:
  void acceptPending();

  State state_ = State::Unavailable;
  std::string error_;
  std::filesystem::path lockPath_;
  std::filesystem::path socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// The part of a signal's name that names its files: past the last backslash.
std::string signalFileStem(std::string_view name);

}  // namespace vexmo::platform
