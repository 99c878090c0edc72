/*
 * Tests privateRuntimeFolder, which returns a folder only the current user can use. It takes a
 * vexmo folder under XDG_RUNTIME_DIR only when that variable holds an absolute path to a mode 0700
 * directory. Otherwise it uses vexmo-<euid> under the given temporary folder and narrows that
 * folder to 0700 if it already exists. When a link, a file or another user's folder stands at that
 * path, it is left alone. A new vexmo-<euid>-XXXXXX folder is created instead, reported once in
 * the notice and written to the record file, so later calls return it while it stays private.
 */
#include "platform/desktop/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/qt_test_support.h"
#include "platform/temp_dir.h"

namespace vexmo::platform {
namespace {

// lstat reports a symlink as itself rather than as its target; a path that cannot be examined
// gives 0, which matches no expected mode.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops if the scratch folder was not made, since every path below hangs off it.
    ASSERT_FALSE(scratch_.path().empty());
    xdg_ = scratch_.path() / "xdg";
    tmp_ = scratch_.path() / "tmp";
    std::filesystem::create_directory(xdg_);
    std::filesystem::create_directory(tmp_);
    ::chmod(xdg_.c_str(), 0700);
    // The fallback name carries the effective uid; for uid 1000 it is vexmo-1000.
    fallback_ = tmp_ / ("vexmo-" + std::to_string(::geteuid()));
    // Only the path is set here; its parent folders are not created.
    record_ = scratch_.path() / "config" / "Vexmo" / "runtime-folder";
  }

  hid::test::TempDir scratch_;
  std::filesystem::path xdg_, tmp_, fallback_, record_;
};

// One row per XDG_RUNTIME_DIR situation, with the folder expected to be chosen.
struct XdgCase {
  const char* what;
  mode_t xdgMode;  // 0: leave XDG_RUNTIME_DIR unset
  bool relative;   // give a relative path
  // True when xdg_/vexmo is expected; false when the fallback under tmp_ is expected.
  bool usesXdg;
};

class RuntimeFolderChoice : public RuntimeFolderTest,
                            public ::testing::WithParamInterface<XdgCase> {};

TEST_P(RuntimeFolderChoice, UsesTheRuntimeDirectoryOnlyWhenItIsPrivate) {
  const XdgCase& c = GetParam();
  // In the relative row xdg_ is still made 0700, so only the relative form of the path causes it
  // to be rejected.
  std::string given = c.relative ? "relative/run" : xdg_.string();
  if (c.xdgMode != 0) ::chmod(xdg_.c_str(), c.xdgMode);
  std::string error;
  const auto folder =
      privateRuntimeFolder(c.xdgMode == 0 ? nullptr : given.c_str(), tmp_, record_, &error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(*folder, c.usesXdg ? xdg_ / "vexmo" : fallback_);
  // Whichever folder is chosen ends as a directory with mode exactly 0700.
  EXPECT_EQ(modeOf(*folder), S_IFDIR | 0700);
}

INSTANTIATE_TEST_SUITE_P(Choices, RuntimeFolderChoice,
                         ::testing::Values(XdgCase{"private", 0700, false, true},
                                           XdgCase{"unset", 0, false, false},
                                           XdgCase{"open to group", 0750, false, false},
                                           XdgCase{"open to all", 0777, false, false},
                                           XdgCase{"relative", 0700, true, false}),
                         [](const auto& info) {
                           // Test names may not contain blanks, so "open to group" becomes
                           // open_to_group.
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST_F(RuntimeFolderTest, AnExistingFolderIsMadePrivate) {
  // The umask can reduce mkdir's mode, so the chmod that follows forces 0777 before the call must
  // narrow it.
  ASSERT_EQ(::mkdir(fallback_.c_str(), 0777), 0);
  ::chmod(fallback_.c_str(), 0777);
  std::string error;
  ASSERT_TRUE(privateRuntimeFolder(nullptr, tmp_, record_, &error)) << error;
  EXPECT_EQ(modeOf(fallback_), S_IFDIR | 0700);
}

// What stands where the folder should be stays as it is; the user gets a
// folder nobody could have made first, says so once, and every later start
// finds the same one.
void expectUnforeseeableFolder(const std::filesystem::path& tmp,
                               const std::filesystem::path& record, const std::string& because) {
  std::string error, notice;
  const auto folder = privateRuntimeFolder(nullptr, tmp, record, &error, &notice);
  ASSERT_TRUE(folder) << error;
  // Expected name is the prefix plus six characters; for uid 1000 that is 11 characters of
  // vexmo-1000- and 6 more, 17 in all.
  const std::string prefix = "vexmo-" + std::to_string(::geteuid()) + "-";
  EXPECT_EQ(folder->parent_path(), tmp);
  // rfind from position 0 only checks whether the name starts with the prefix.
  EXPECT_EQ(folder->filename().string().rfind(prefix, 0), 0u) << *folder;
  EXPECT_EQ(folder->filename().string().size(), prefix.size() + 6) << *folder;
  EXPECT_EQ(modeOf(*folder), S_IFDIR | 0700);
  EXPECT_NE(notice.find(because), std::string::npos) << notice;
  // The notice gives the reason and names the folder used instead.
  EXPECT_NE(notice.find("using " + folder->string() + " instead"), std::string::npos) << notice;

  std::string again;
  // The second call finds the folder through the record, returns the same path and leaves the
  // notice empty.
  EXPECT_EQ(privateRuntimeFolder(nullptr, tmp, record, &error, &again), folder);
  EXPECT_EQ(again, "") << "said once";
}

TEST_F(RuntimeFolderTest, ALinkOrAFileInThePlaceIsLeftAlone) {
  const auto elsewhere = scratch_.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  // A link to a 0755 folder now stands where the fallback should be.
  std::filesystem::create_directory_symlink(elsewhere, fallback_);
  expectUnforeseeableFolder(tmp_, record_, fallback_.string());
  EXPECT_TRUE(std::filesystem::is_symlink(fallback_));
  // The target keeps its mode and stays empty, so nothing was done through the link.
  EXPECT_EQ(modeOf(elsewhere), S_IFDIR | 0755);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

  // The record is removed too, so the next call faces the file rather than reusing the folder just
  // made.
  std::filesystem::remove(fallback_);
  std::filesystem::remove(record_);
  { std::ofstream(fallback_) << "x"; }
  expectUnforeseeableFolder(tmp_, record_, fallback_.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(fallback_));
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  ASSERT_EQ(::mkdir(fallback_.c_str(), 0700), 0);
  // Handing the folder to uid 65534 makes it another user's.
  ASSERT_EQ(::chown(fallback_.c_str(), 65534, 65534), 0);
  // The notice must say the folder belongs to another user.
  expectUnforeseeableFolder(tmp_, record_, "another user");
  EXPECT_EQ(modeOf(fallback_), S_IFDIR | 0700) << "left as it was";
  struct stat st {};
  ASSERT_EQ(::stat(fallback_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

// A record naming a folder that is no longer the user's own (gone with a
// reboot, replaced by a link) gives a new folder.
TEST_F(RuntimeFolderTest, ARecordedFolderThatIsNoLongerPrivateIsReplaced) {
  { std::ofstream(fallback_) << "x"; }
  std::string error;
  // The file at the fallback path forces a created folder, which the record then names.
  const auto first = privateRuntimeFolder(nullptr, tmp_, record_, &error);
  ASSERT_TRUE(first) << error;
  // Replacing the recorded folder with a link makes it no longer private.
  std::filesystem::remove(*first);
  std::filesystem::create_directory_symlink(scratch_.path(), *first);
  const auto second = privateRuntimeFolder(nullptr, tmp_, record_, &error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(*second, *first);
  EXPECT_EQ(modeOf(*second), S_IFDIR | 0700);
  // No folder to be had at all: the reason, for the program to say.
  std::filesystem::remove(record_);
  // With the temporary folder missing, no folder can be had, so the call returns nothing and
  // explains why in the error.
  EXPECT_FALSE(privateRuntimeFolder(nullptr, scratch_.path() / "none", record_, &error));
  EXPECT_NE(error.find("no other private folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexmo::platform
