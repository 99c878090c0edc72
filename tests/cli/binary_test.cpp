// The real vexmoctl binary: against the in-process emulator (--hid
// emulator:FILE, VEXMO_HID) and against vexmo-emu over the remote-device
// protocol, where the mouse's state outlives each vexmoctl process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/cli_rig.h"
#include "cli/json_reader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "macro/macro_file.h"

namespace vexmo::cli {
namespace {

const std::string kBin = VEXMO_BIN_DIR;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class BinaryTest : public testing::CliFolderTest {
 protected:
  // Runs vexmoctl with `args` (shell words) and standard input from /dev/null.
  Outcome vexmoctl(const std::string& args, const std::string& environment = "") {
    const auto out = folder_ / "stdout";
    const auto err = folder_ / "stderr";
    const std::string command = environment + " '" + kBin + "/vexmoctl' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(out), contents(err)};
  }
};

TEST_F(BinaryTest, EmulatorFromADataFile) {
  const auto r = vexmoctl("--hid 'emulator:" + std::string(VEXMO_TEST_DATA) +
                          "/emulator/two_mice.ini' --json list");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = testing::parseJson(r.out);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->items.size(), 2u);
  EXPECT_EQ((*doc)[1]["familyKey"].kind, testing::JsonValue::Kind::String);
}

TEST_F(BinaryTest, ExitStatuses) {
  struct Case {
    std::string args;
    std::string environment;
    int status;
  };
  const Case cases[] = {
      {"show", "VEXMO_HID=emulator", 0},
      {"--hid nowhere list", "", 2},
      {"--hid emulator:/nonexistent/mice.ini list", "", 1},
      {"list", "VEXMO_HID=nowhere", 2},
      {"set dpi", "VEXMO_HID=emulator", 2},
      {"reset", "VEXMO_HID=emulator", 1},  // no terminal, no --yes
      {"--device 3 show", "VEXMO_HID=emulator", 3},
  };
  for (const Case& c : cases) {
    const auto r = vexmoctl(c.args, c.environment);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
  }
}

// vexmo-emu serving the default mouse (or the data file's mice) at a socket
// in the test's folder.
class RemoteTest : public BinaryTest {
 protected:
  virtual std::string dataFile() const { return ""; }
  void SetUp() override {
    BinaryTest::SetUp();
    socket_ = (folder_ / "mouse.sock").string();
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[1]);
      close(fromChild[0]);
      const std::string emu = kBin + "/vexmo-emu";
      const std::string config = dataFile();
      if (config.empty()) {
        execl(emu.c_str(), emu.c_str(), "--listen", socket_.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(emu.c_str(), emu.c_str(), "--listen", socket_.c_str(), "--config", config.c_str(),
              static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    control_ = toChild[1];
    output_ = fdopen(fromChild[0], "r");
    // The server says when it listens.
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, output_), nullptr);
    ASSERT_EQ(std::string(line).rfind("listening on", 0), 0u) << line;
  }
  void TearDown() override {
    if (pid_ > 0) {
      const char quit[] = "quit\n";
      EXPECT_EQ(write(control_, quit, sizeof quit - 1), static_cast<ssize_t>(sizeof quit - 1));
      int status = 0;
      waitpid(pid_, &status, 0);
      close(control_);
      std::fclose(output_);
    }
    BinaryTest::TearDown();
  }
  Outcome remote(const std::string& args) {
    return vexmoctl("--hid 'remote:" + socket_ + "' " + args);
  }

  std::string socket_;
  pid_t pid_ = -1;
  int control_ = -1;
  FILE* output_ = nullptr;
};

TEST_F(RemoteTest, SettingsStayInTheServedMouse) {
  ASSERT_EQ(remote("set profile 3").status, 0);
  ASSERT_EQ(remote("set dpi 2 1200 600").status, 0);
  const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
  writeFile("m.mf", std::string(bytes.begin(), bytes.end()));
  // The default mouse has no macro area: the system's own words, status 1.
  const auto imported = remote("macro import '" + (folder_ / "m.mf").string() + "' 7 --yes");
  EXPECT_EQ(imported.status, 1);
  EXPECT_NE(imported.err.find("insufficient memory !!"), std::string::npos) << imported.err;

  const auto shown = remote("--json show");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto doc = testing::parseJson(shown.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["activeProfile"].number, 3);
  EXPECT_EQ((*doc)["dpiLevels"][1]["x"].number, 1200);
  EXPECT_EQ((*doc)["dpiLevels"][1]["y"].number, 600);

  ASSERT_EQ(remote("reset --yes").status, 0);
  const auto after = testing::parseJson(remote("--json show").out);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["activeProfile"].number, 1);
  EXPECT_EQ((*after)["dpiLevels"][1]["x"].number, 800);
}

// A mouse with old firmware whose controller has the loader, served by
// vexmo-emu. The upgrade paces itself on the real clock here (about 16 s).
class RemoteUpgradeTest : public RemoteTest {
 protected:
  std::string dataFile() const override {
    return std::string(VEXMO_TEST_DATA) + "/emulator/upgradable.ini";
  }
};

TEST_F(RemoteUpgradeTest, FirmwareUpgradeRunsAgainstTheServedLoader) {
  const auto image = emu::buildSyntheticFirmware();
  writeFile("fw.bin", std::string(image.begin(), image.end()));
  const auto r = remote("firmware upgrade --image '" + (folder_ / "fw.bin").string() + "' --yes");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Upgrade finish."), std::string::npos) << r.err;
  // The mouse keeps its identity and answers again after the loader is done.
  const auto shown = remote("--json list");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto doc = testing::parseJson(shown.out);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->items.size(), 1u);
  EXPECT_EQ((*doc)[0]["firmware"].number, 50);
}

}  // namespace
}  // namespace vexmo::cli
