#include "platform/desktop/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/qt_test_support.h"
#include "platform/temp_dir.h"

namespace vexmo::platform {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    xdg_ = scratch_.path() / "xdg";
    tmp_ = scratch_.path() / "tmp";
    std::filesystem::create_directory(xdg_);
    std::filesystem::create_directory(tmp_);
    ::chmod(xdg_.c_str(), 0700);
    fallback_ = tmp_ / ("vexmo-" + std::to_string(::geteuid()));
  }

  hid::test::TempDir scratch_;
  std::filesystem::path xdg_, tmp_, fallback_;
};

struct XdgCase {
  const char* what;
  mode_t xdgMode;  // 0: leave XDG_RUNTIME_DIR unset
  bool relative;   // give a relative path
  bool usesXdg;
};

class RuntimeFolderChoice : public RuntimeFolderTest,
                            public ::testing::WithParamInterface<XdgCase> {};

TEST_P(RuntimeFolderChoice, UsesTheRuntimeDirectoryOnlyWhenItIsPrivate) {
  const XdgCase& c = GetParam();
  std::string given = c.relative ? "relative/run" : xdg_.string();
  if (c.xdgMode != 0) ::chmod(xdg_.c_str(), c.xdgMode);
  std::string error;
  const auto folder = privateRuntimeFolder(c.xdgMode == 0 ? nullptr : given.c_str(), tmp_, &error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(*folder, c.usesXdg ? xdg_ / "vexmo" : fallback_);
  EXPECT_EQ(modeOf(*folder), S_IFDIR | 0700);
}

INSTANTIATE_TEST_SUITE_P(Choices, RuntimeFolderChoice,
                         ::testing::Values(XdgCase{"private", 0700, false, true},
                                           XdgCase{"unset", 0, false, false},
                                           XdgCase{"open to group", 0750, false, false},
                                           XdgCase{"open to all", 0777, false, false},
                                           XdgCase{"relative", 0700, true, false}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST_F(RuntimeFolderTest, AnExistingFolderIsMadePrivate) {
  ASSERT_EQ(::mkdir(fallback_.c_str(), 0777), 0);
  ::chmod(fallback_.c_str(), 0777);
  std::string error;
  ASSERT_TRUE(privateRuntimeFolder(nullptr, tmp_, &error)) << error;
  EXPECT_EQ(modeOf(fallback_), S_IFDIR | 0700);
}

TEST_F(RuntimeFolderTest, RefusesALinkOrAFile) {
  std::filesystem::create_directory(scratch_.path() / "elsewhere");
  std::filesystem::create_directory_symlink(scratch_.path() / "elsewhere", fallback_);
  std::string error;
  EXPECT_FALSE(privateRuntimeFolder(nullptr, tmp_, &error));
  EXPECT_NE(error.find(fallback_.string()), std::string::npos) << error;

  std::filesystem::remove(fallback_);
  { std::ofstream(fallback_) << "x"; }
  EXPECT_FALSE(privateRuntimeFolder(nullptr, tmp_, &error));
}

TEST_F(RuntimeFolderTest, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  ASSERT_EQ(::mkdir(fallback_.c_str(), 0700), 0);
  ASSERT_EQ(::chown(fallback_.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(privateRuntimeFolder(nullptr, tmp_, &error));
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  EXPECT_EQ(modeOf(fallback_), S_IFDIR | 0700) << "left as it was";
}

}  // namespace
}  // namespace vexmo::platform
