// A fresh folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vexmo::i18n {

// SetUp derives the folder from the test name, so tests in one binary never share a folder.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) /
              ("vexmo_i18n_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears anything left from an earlier run that ended before TearDown could remove it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void writeFile(const char* name, const std::string& content) const {
    // Binary mode stops line-ending translation, so CR LF and UTF-16 bytes reach the file as
    // given.
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An unopenable or missing file yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
};

}  // namespace vexmo::i18n
