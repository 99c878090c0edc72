#define FUSE_USE_VERSION 35
#include "platform/fuse_mount.h"

#include <fuse3/fuse_lowlevel.h>
#include <sys/mount.h>

#include <cstring>
#include <filesystem>

namespace vexmo::hid::test {

bool FuseMount::mount(const std::string& dir, const char* name, const fuse_lowlevel_ops& ops,
                      void* userdata, std::string* error) {
  std::string program(name);
  char* argv[] = {program.data()};
  fuse_args args = FUSE_ARGS_INIT(1, argv);
  std::filesystem::create_directories(dir);
  session_ = fuse_session_new(&args, &ops, sizeof ops, userdata);
  fuse_opt_free_args(&args);
  if (!session_ || fuse_session_mount(session_, dir.c_str()) != 0) {
    if (error) *error = "cannot mount a FUSE file system at " + dir;
    if (session_) fuse_session_destroy(session_);
    session_ = nullptr;
    return false;
  }
  dir_ = dir;
  loop_ = std::thread([this] { fuse_session_loop(session_); });
  return true;
}

void FuseMount::unmount() {
  if (!session_) return;
  fuse_session_exit(session_);
  // Unmounting ends the kernel side, so the loop's read returns; only then
  // may libfuse close the device the loop was reading (where the lazy
  // unmount is not allowed, libfuse's own unmount ends the loop instead).
  const bool unmounted = ::umount2(dir_.c_str(), MNT_DETACH) == 0;
  if (!unmounted) fuse_session_unmount(session_);
  if (loop_.joinable()) loop_.join();
  if (unmounted) fuse_session_unmount(session_);
  fuse_session_destroy(session_);
  session_ = nullptr;
}

void fillFuseAttr(struct stat& st, std::uint64_t inode, mode_t fileMode) {
  std::memset(&st, 0, sizeof st);
  st.st_ino = inode;
  if (inode == FUSE_ROOT_ID) {
    st.st_mode = S_IFDIR | 0755;
    st.st_nlink = 2;
  } else {
    st.st_mode = fileMode;
    st.st_nlink = 1;
  }
}

}  // namespace vexmo::hid::test
