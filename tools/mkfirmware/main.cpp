// mkfirmware: writes a synthetic SN8F2288 firmware image for the emulated
// loader (tests, the demo, trying the upgrade without a real mouse).
//
//   mkfirmware OUTPUT [--seed N] [--version HHHHHHHH] [--chip NAME]
//
// --version sets the four identification bytes (hex, first byte first); the
// default is the emulated loader's version.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "common/version.h"
#include "emulator/isp/synthetic_firmware.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mkfirmware OUTPUT [--seed N] [--version HHHHHHHH] [--chip NAME]\n"
    "  writes a synthetic firmware image for the emulated controller's loader\n"
    "  --seed N            the seed of the image's bytes\n"
    "  --version HHHHHHHH  the four identification bytes, hex (default: the loader's)\n"
    "  --chip NAME         the controller the image is for\n"
    "mkfirmware --help | --version: this text, the version of this build\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

bool parseVersion(const std::string& text, vexmo::emu::IspVersion& version) {
  if (text.size() != 8) return false;
  for (std::size_t i = 0; i < version.size(); ++i) {
    char* end = nullptr;
    const std::string pair = text.substr(2 * i, 2);
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) return false;
    version[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Alone, --version is the program's; with a value it is the image's.
  if (argc == 2) {
    if (const auto status = vexmo::answerHelpOrVersion({argv + 1, 1}, "mkfirmware", kUsage)) {
      return *status;
    }
  }
  vexmo::emu::SyntheticFirmwareOptions options;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seed" && hasValue) {
      char* end = nullptr;
      const std::string value = argv[++i];
      options.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), &end, 0));
      if (value.empty() || *end != '\0') return usage();
    } else if (arg == "--version" && hasValue) {
      if (!parseVersion(argv[++i], options.version)) return usage();
    } else if (arg == "--chip" && hasValue) {
      options.chipName = argv[++i];
    } else if (output.empty() && !arg.starts_with("--")) {
      output = arg;
    } else {
      return usage();
    }
  }
  if (output.empty()) return usage();

  const auto image = vexmo::emu::buildSyntheticFirmware(options);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out.flush()) {
    std::cerr << "mkfirmware: cannot write " << output << '\n';
    return 1;
  }
  std::cout << "wrote " << image.size() << " bytes to " << output << '\n';
  return 0;
}
