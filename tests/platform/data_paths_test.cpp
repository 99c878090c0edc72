#include "platform/desktop/data_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "i18n/profile_file.h"
#include "platform/temp_dir.h"

namespace vexmo::platform {
namespace {

namespace fs = std::filesystem;

// A scratch tree with a build-tree program folder (build/bin) and an
// installed one (usr/bin beside usr/share/vexmo), and a home folder.
class DataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
    fs::create_directories(root_ / "build" / "bin");
    fs::create_directories(root_ / "usr" / "bin");
    fs::create_directories(root_ / "usr" / "share" / "vexmo");
    fs::create_directories(root_ / "home");
  }

  static void touch(const fs::path& file) { std::ofstream(file) << "x"; }

  hid::test::TempDir scratch_;
  fs::path root_;
};

TEST_F(DataPathsTest, LayoutByProgramFolderAndEnvironment) {
  const struct {
    const char* what;
    const char* program;              // program folder under the scratch root
    std::optional<std::string> xdg;   // XDG_CONFIG_HOME; "@" stands for the scratch root
    std::optional<std::string> home;  // HOME, likewise
    bool installed;
    const char* data;  // expected folders under the scratch root
    const char* user;  // "" : none
  } cases[] = {
      {"build tree", "build/bin", std::nullopt, "@/home", false, "build/bin", "build/bin"},
      {"build tree ignores XDG", "build/bin", "@/xdg", "@/home", false, "build/bin", "build/bin"},
      {"installed, XDG set", "usr/bin", "@/xdg", "@/home", true, "usr/share/vexmo", "xdg/Vexmo"},
      {"installed, XDG unset", "usr/bin", std::nullopt, "@/home", true, "usr/share/vexmo",
       "home/.config/Vexmo"},
      {"installed, XDG empty", "usr/bin", "", "@/home", true, "usr/share/vexmo",
       "home/.config/Vexmo"},
      {"installed, XDG relative", "usr/bin", "xdg", "@/home", true, "usr/share/vexmo",
       "home/.config/Vexmo"},
      {"installed, no HOME", "usr/bin", std::nullopt, std::nullopt, true, "usr/share/vexmo", ""},
      {"installed, XDG without HOME", "usr/bin", "@/xdg", std::nullopt, true, "usr/share/vexmo",
       "xdg/Vexmo"},
  };
  const auto expand = [&](const std::optional<std::string>& value) -> std::optional<std::string> {
    if (!value || !value->starts_with('@')) return value;
    return root_.string() + value->substr(1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto xdg = expand(c.xdg);
    const auto home = expand(c.home);
    const DataPaths paths =
        dataPaths(root_ / c.program, xdg ? xdg->c_str() : nullptr, home ? home->c_str() : nullptr);
    const fs::path user = *c.user ? root_ / c.user : fs::path();
    EXPECT_EQ(paths.installed, c.installed);
    EXPECT_EQ(paths.dataFolder, root_ / c.data);
    EXPECT_EQ(paths.userFolder, user);
    EXPECT_EQ(paths.settingsFile(), user / "set.ini");
    EXPECT_EQ(paths.languageFile(), root_ / c.data / "language.ini");
    EXPECT_EQ(paths.tiltRoutesFile(), root_ / c.data / "tilt-routes.ini");
    EXPECT_EQ(paths.tiltRoutesOverridesFile(), user / "tilt-routes.ini");
  }
}

TEST_F(DataPathsTest, ChangedMacroLibraryInTheUserFolderWins) {
  const auto home = (root_ / "home").string();
  const DataPaths paths = dataPaths(root_ / "usr" / "bin", nullptr, home.c_str());
  touch(paths.dataFolder / "macro library.ini");
  EXPECT_EQ(paths.macroLibraryFolder(), paths.dataFolder);
  ASSERT_TRUE(paths.prepareUserFolder());
  touch(paths.userFolder / "macro library.ini");
  EXPECT_EQ(paths.macroLibraryFolder(), paths.userFolder);
}

mode_t permissionsOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(DataPathsTest, FirstWriteCreatesTheMissingUserFolder) {
  const auto home = (root_ / "home").string();
  const DataPaths paths = dataPaths(root_ / "usr" / "bin", nullptr, home.c_str());
  ASSERT_FALSE(fs::exists(root_ / "home" / ".config"));
  // Without the folder a write fails; once prepared, it lands there.
  EXPECT_FALSE(i18n::writeProfileString(paths.settingsFile(), "LANG", "id", "1041"));
  std::string error;
  ASSERT_TRUE(paths.prepareUserFolder(&error)) << error;
  EXPECT_EQ(permissionsOf(root_ / "home" / ".config"), 0700u);
  EXPECT_EQ(permissionsOf(paths.userFolder), 0700u);
  ASSERT_TRUE(i18n::writeProfileString(paths.settingsFile(), "LANG", "id", "1041"));
  EXPECT_EQ(i18n::readProfileString(paths.settingsFile(), "LANG", "id", ""), "1041");
  // A second preparation leaves the folder and its file alone.
  EXPECT_TRUE(paths.prepareUserFolder());
  EXPECT_TRUE(fs::exists(paths.settingsFile()));
}

TEST_F(DataPathsTest, UserFolderThatCannotBeMade) {
  touch(root_ / "home" / ".config");  // a file where the folder's parent belongs
  const auto home = (root_ / "home").string();
  const struct {
    const char* what;
    DataPaths paths;
  } cases[] = {
      {"a file in the way", dataPaths(root_ / "usr" / "bin", nullptr, home.c_str())},
      {"no home", dataPaths(root_ / "usr" / "bin", nullptr, nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(c.paths.prepareUserFolder(&error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vexmo::platform
