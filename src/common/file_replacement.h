// Writing a file that may replace an older one, so that a failure or an
// interruption never leaves half a file under the chosen name nor touches
// anything else: the bytes go to a new temporary file beside it
// ("<name>.part-XXXXXX", created with O_EXCL and O_NOFOLLOW, so a file or a
// symbolic link planted under that name is never written through), which is
// synced to disk, given the permissions of the file it replaces and renamed
// over it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>

namespace vexmo {

class FileReplacement {
 public:
  // Creates the temporary file; operator bool says whether that worked.
  explicit FileReplacement(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device random;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string suffix = ".part-";
      for (int i = 0; i < 6; ++i) suffix += kLetters[random() % kLetters.size()];
      temporary_ = target_;
      temporary_ += suffix;
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    created_ = fd_ >= 0;
  }
  // Removes the temporary file unless commit renamed it.
  ~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(temporary_.c_str());
  }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Writes `bytes`, syncs them, takes over the permissions of a regular file
  // at the target and renames the temporary file over the target. False when
  // any step fails; the target is then as it was.
  bool commit(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    struct stat old {};
    if (::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd_, old.st_mode & 07777) != 0) {
      return false;
    }
    if (::fsync(fd_) != 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const auto folder =
        target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace vexmo
