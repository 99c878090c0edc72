/*
 * Shares one flock per file among all holds in this process. The first tryTake opens and locks the
 * file and stores its descriptor in a table, and later calls only raise its count. Each Hold's
 * destructor lowers the count and erases the entry when it reaches zero.
 */
#include "platform/hid/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace vexmo::hid {

class FileLocks::Hold final : public AccessLock {
 public:
  Hold(std::shared_ptr<Table> table, std::string file)
      : table_(std::move(table)), file_(std::move(file)) {}
  ~Hold() override {
    std::lock_guard guard(table_->mutex);
    const auto it = table_->held.find(file_);
    if (it != table_->held.end() && --it->second.holds == 0)
      table_->held.erase(it);  // closes: unlocks
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::shared_ptr<Table> table_;
  std::string file_;
};

FileLocks::FileLocks() : table_(std::make_shared<Table>()) {}

FileLocks::~FileLocks() = default;

AccessAttempt FileLocks::tryTake(const std::string& file, int openFlags) {
  std::lock_guard guard(table_->mutex);
  auto it = table_->held.find(file);
  if (it == table_->held.end()) {
    UniqueFd fd(::open(file.c_str(), openFlags | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return {};
    int result = 0;
    // flock is retried when a signal interrupts it.
    do {
      result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Busy only when another open holds the lock (EWOULDBLOCK); any other error gives neither a
    // hold nor busy.
    if (result != 0) return {nullptr, errno == EWOULDBLOCK};
    it = table_->held.emplace(file, Held{std::move(fd), 0}).first;
  }
  ++it->second.holds;
  return {std::make_unique<Hold>(table_, file), false};
}

}  // namespace vexmo::hid
