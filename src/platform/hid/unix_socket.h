// Unix-domain stream sockets carrying LF-ended text lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vexmo::hid {

// An owned file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Connects to the socket at `path`; an invalid fd and a reason on failure.
UniqueFd connectUnix(const std::string& path, std::string* error);
// Binds and listens at `path`, replacing a stale socket there; a path that
// exists and is not a socket is refused and left alone.
UniqueFd listenUnix(const std::string& path, std::string* error);

// Writes the whole of `text` (never raises SIGPIPE).
bool writeAll(int fd, std::string_view text);

// Reads LF-ended lines from a socket, keeping what follows the line.
class LineReader {
 public:
  // Lines longer than this fail the read (a device side gone astray).
  static constexpr std::size_t kMaxLine = 1 << 20;

  // With a time-out, each line must be whole within it.
  explicit LineReader(int fd, std::optional<std::chrono::milliseconds> timeout = std::nullopt)
      : fd_(fd), timeout_(timeout) {}
  // The next line without its LF; false at end of stream, on an error, an
  // over-long line or when the time-out passed first (timedOut() then says
  // so). A final line without LF is not a line.
  bool readLine(std::string& line);
  bool timedOut() const { return timedOut_; }

 private:
  int fd_;
  std::optional<std::chrono::milliseconds> timeout_;
  bool timedOut_ = false;
  std::string buffer_;
  std::size_t scanned_ = 0;
};

}  // namespace vexmo::hid
