// Runs vexmoctl in-process against emulated mice: the streams are string
// streams, the backend is the emulator, every device pause is recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/json_reader.h"
#include "cli/vexmoctl.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "i18n/temp_folder.h"
#include "platform/temp_dir.h"

namespace vexmo::cli::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;

  JsonValue json() const {
    auto doc = parseJson(out);
    EXPECT_TRUE(doc.has_value()) << "not one JSON document:\n" << out;
    return doc.value_or(JsonValue{});
  }
};

inline emu::MouseConfig testMouse(int family = 8, int firmware = 60, int memorySize = 0x4000) {
  emu::MouseConfig config;
  config.family = family;
  config.firmware = firmware;
  config.memorySize = memorySize;
  config.deviceId = 0xBEEF;
  return config;
}

// A fresh folder of its own per test and process (test binaries of several
// build directories may run at once), with the file helpers of the i18n tests.
class CliFolderTest : public i18n::TempFolderTest {
 protected:
  void SetUp() override { folder_ = unique_.path(); }
  void TearDown() override {}

 private:
  hid::test::TempDir unique_;
};

struct CliRig {
  explicit CliRig(const std::vector<emu::MouseConfig>& configs = {testMouse()}) {
    for (std::size_t i = 0; i < configs.size(); ++i) {
      mice.push_back(emu::EmulatedMouse::create(configs[i], static_cast<int>(i)));
      backend.addMouse(mice.back());
    }
  }

  // Runs one command line; `input` is what the user types, `terminal` says
  // whether standard input and error are a terminal.
  RunResult run(std::vector<std::string> args, const std::string& input = "",
                bool terminal = false) {
    std::istringstream in(input);
    std::ostringstream out, err;
    Console console{in, out, err, terminal, terminal};
    Environment env;
    env.backend = &backend;
    env.pacer = &pacer;
    env.today = [] { return std::string("2026-12-12"); };
    env.snapshotFolder = snapshots.path() / "snapshots";
    RunResult result;
    result.status = runVexmoctl(args, console, env);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  emu::EmulatedMouse& mouse(std::size_t i = 0) { return *mice.at(i); }

  emu::EmulatorBackend backend;
  RecordingPacer pacer;
  std::vector<std::shared_ptr<emu::EmulatedMouse>> mice;
  hid::test::TempDir snapshots;  // the user's state folder
};

}  // namespace vexmo::cli::testing
