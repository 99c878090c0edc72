/*
 * Tests ensureUserKey, which makes an INI settings file under XDG_CONFIG_HOME with LanguageID 0
 * and reports Created. A file that already exists is left untouched and reported as Existed, and
 * Failed means it could not be made. Each test points XDG_CONFIG_HOME at a fresh scratch folder
 * and unsets it afterwards.
 */
#include "platform/desktop/user_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSettings>
#include <fstream>

#include "app/qt_test_support.h"
#include "platform/temp_dir.h"

namespace vexmo::platform {
namespace {

class UserKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    ::setenv("XDG_CONFIG_HOME", scratch_.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  hid::test::TempDir scratch_;
};

TEST_F(UserKeyTest, IsCreatedOnceWithLanguageIdZero) {
  const QString file = userKeyFile();
  // The file is <config>/Vexmo/Vexmo Mouse 4.conf, blank included.
  EXPECT_EQ(file.toStdString(), (scratch_.path() / "Vexmo/Vexmo Mouse 4.conf").string());

  EXPECT_EQ(ensureUserKey(), UserKey::Created);
  {
    QSettings key(file, QSettings::IniFormat);
    EXPECT_EQ(key.value("LanguageID"), QVariant(0));
    key.setValue("LanguageID", 7);
  }
  // Later starts leave the key alone, whatever it holds.
  EXPECT_EQ(ensureUserKey(), UserKey::Existed);
  EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("LanguageID"), QVariant(7));
}

TEST_F(UserKeyTest, ReportsAFailedCreation) {
  // The configuration folder is a file: nothing can be created under it.
  const auto blocked = scratch_.path() / "blocked";
  { std::ofstream(blocked) << "x"; }
  ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  EXPECT_EQ(ensureUserKey(), UserKey::Failed);
}

}  // namespace
}  // namespace vexmo::platform
