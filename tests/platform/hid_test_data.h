// Test data of the HID layer: report descriptors kept as hex text.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexmo::hid::test {

// The bytes of tests/data/hid/<name>: hex pairs separated by blanks, '#' comments.
inline std::vector<std::uint8_t> readHexFile(const std::string& name) {
  std::ifstream in(std::string(VEXMO_TEST_DATA) + "/hid/" + name);
  std::vector<std::uint8_t> bytes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

}  // namespace vexmo::hid::test
