// The real vexmoctl binary: against the in-process emulator (--hid
// emulator:FILE, VEXMO_HID) and against vexmo-emu over the remote-device
// protocol, where the mouse's state outlives each vexmoctl process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    // Snapshots go to the test's folder, not the user's.
    const std::string command = "XDG_STATE_HOME='" + (folder_ / "state").string() + "' " +
                                environment + " '" + kBin + "/vexmoctl' " + args + " >'" +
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

// Files larger than their format allows, or never ending: refused with the
// file named, before anything is sent to the mouse.
TEST_F(BinaryTest, FilesLargerThanTheirFormatAreRefusedNamingThem) {
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"--hid emulator macro show --file /dev/zero", "/dev/zero is larger than 32832 bytes"},
      {"--hid emulator:/dev/zero list", "emulator file: /dev/zero is larger than 1048576 bytes"},
      {"--hid emulator restore /dev/zero --yes", "/dev/zero is larger than 66560 bytes"},
      {"--hid emulator macro import /dev/zero 3 --yes", "/dev/zero is larger than 32832 bytes"},
  };
  for (const Case& c : cases) {
    const auto r = vexmoctl(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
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
  // A new mouse's macro area is usable at once; the macro is named after its file.
  const auto imported = remote("macro import '" + (folder_ / "m.mf").string() + "' 7 --yes");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("stored in slot 7 \"m\""), std::string::npos) << imported.out;

  const auto shown = remote("--json show");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto doc = testing::parseJson(shown.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["activeProfile"].number, 3);
  EXPECT_EQ((*doc)["dpiLevels"][1]["x"].number, 1200);
  EXPECT_EQ((*doc)["dpiLevels"][1]["y"].number, 600);

  EXPECT_EQ((*doc)["macros"][0]["name"].text, "m");

  ASSERT_EQ(remote("reset --yes").status, 0);
  const auto after = testing::parseJson(remote("--json show").out);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["activeProfile"].number, 1);
  EXPECT_EQ((*after)["dpiLevels"][1]["x"].number, 800);
}

// Several vexmoctl processes on one served mouse at once: each waits for the
// others, reads only its own replies, and writes back nothing it read while
// another program was talking to the mouse.
TEST_F(RemoteTest, ConcurrentProgramsTakeTurns) {
  const auto before = remote("--json show");
  ASSERT_EQ(before.status, 0) << before.err;

  constexpr int kRuns = 10;
  std::string script;
  for (int i = 0; i < kRuns; ++i) {
    const std::string base = (folder_ / ("run" + std::to_string(i))).string();
    script += "('" + kBin + "/vexmoctl' --hid 'remote:" + socket_ + "' --json show >'" + base +
              ".out' 2>'" + base + ".err' </dev/null; echo $? >'" + base + ".status') & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(script.c_str()), 0);
  for (int i = 0; i < kRuns; ++i) {
    const auto base = folder_ / ("run" + std::to_string(i));
    EXPECT_EQ(contents(base.string() + ".status"), "0\n") << contents(base.string() + ".err");
    EXPECT_EQ(contents(base.string() + ".out"), before.out) << i;
  }
  // Nothing the runs wrote changed the mouse (macro end, device id, settings).
  EXPECT_EQ(remote("--json show").out, before.out);

  // Two imports at once land in different places.
  const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
  writeFile("m.mf", std::string(bytes.begin(), bytes.end()));
  script.clear();
  for (const char* slot : {"4", "9"}) {
    script += "'" + kBin + "/vexmoctl' --hid 'remote:" + socket_ + "' macro import '" +
              (folder_ / "m.mf").string() + "' " + slot + " --yes >/dev/null 2>&1 & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(script.c_str()), 0);
  const auto listed = testing::parseJson(remote("--json macro list").out);
  ASSERT_TRUE(listed);
  const auto& slots = (*listed)["macros"];
  ASSERT_EQ(slots.items.size(), 2u) << remote("macro list").out;
  EXPECT_NE(slots[0]["start"].number, slots[1]["start"].number);
}

// Another program holding the mouse: vexmoctl says so after a second and
// gives up when --wait runs out, having sent nothing.
TEST_F(RemoteTest, WaitsForAnotherProgramUpToTheLimit) {
  const auto before = remote("--json show");
  ASSERT_EQ(before.status, 0) << before.err;
  const int lock = ::open((socket_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const auto r = remote("--wait 2 set profile 4");
  ::close(lock);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("another Vexmo program is using the mouse"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("still in use after 2 s"), std::string::npos) << r.err;
  EXPECT_EQ(remote("--json show").out, before.out);
  // Free again: the same command goes through.
  EXPECT_EQ(remote("--wait 2 set profile 4").status, 0);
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

// One command of a table: what it answers, and for a failure that the served
// mouse is left as it was.
struct Expect {
  std::string args;
  int status;
  std::string out;  // a part of standard output ("" for any)
  std::string err;  // a part of standard error ("" for none at all)
};

class FriendlyTest : public RemoteTest {
 protected:
  // Everything the mouse holds, as show reads it.
  std::string mouseState() {
    const auto r = remote("--json show");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  void check(const std::vector<Expect>& cases) {
    std::string state = mouseState();
    for (const Expect& c : cases) {
      const auto r = remote(c.args);
      EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
      EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
      if (c.err.empty()) {
        EXPECT_EQ(r.err, "") << c.args;
      } else {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
      }
      const std::string now = mouseState();
      if (r.status != 0) {
        EXPECT_EQ(now, state) << c.args;
      }
      state = now;
    }
  }
  std::string path(const char* name) const { return "'" + (folder_ / name).string() + "'"; }
};

TEST_F(FriendlyTest, ErrorsNameTheirCause) {
  const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
  writeFile("m.mf", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(remote("macro import " + path("m.mf") + " 3 --yes").status, 0);
  writeFile("old.mf", "x");
  const std::string folder = "'" + folder_.string() + "'";
  check({
      {"backup /nonexist/x.mbf", 1, "", "cannot write /nonexist/x.mbf: No such file or directory"},
      {"backup " + folder, 1, "", ": Is a directory"},
      {"restore /nonexist/x.mbf --yes", 1, "", "cannot read /nonexist/x.mbf: No such file"},
      {"macro export 3 /nonexist/m.mf", 1, "", "cannot write /nonexist/m.mf: No such file"},
      {"macro export 3 " + path("old.mf"), 1, "", "old.mf exists; overwrite it?"},
      {"macro import /nonexist/m.mf 4 --yes", 1, "", "cannot read /nonexist/m.mf: No such file"},
      {"macro show --file " + folder, 1, "", ": Is a directory"},
      {"firmware upgrade --image " + folder + " --yes", 1, "", ": Is a directory"},
      {"firmware upgrade --image " + path("m.mf") + " --yes", 1, "",
       "m.mf: not a firmware image for this controller"},
      {"--device 4 show", 3, "", "vexmoctl: no mouse at index 4 (1 found)"},
  });
  // The refused firmware said nothing of upgrading.
  EXPECT_EQ(remote("firmware upgrade --image " + path("m.mf") + " --yes").err.find("Upgrading"),
            std::string::npos);
  // No device side at all.
  const auto none = vexmoctl("--hid remote:/nonexist/mouse.sock list");
  EXPECT_EQ(none.status, 3);
  EXPECT_NE(none.err.find("cannot connect to /nonexist/mouse.sock: No such file or directory"),
            std::string::npos)
      << none.err;
}

TEST_F(FriendlyTest, ACommandLineLikeTheToolsUsersKnow) {
  check({
      {"set profile 2 --yes", 0, "active profile 2", ""},
      {"show --json", 0, "\"activeProfile\": 2", ""},
      {"set angle-snap ON", 0, "angle snap on", ""},
      {"set profile-name 1 Gaming", 0, "\"Gamin\"",
       "vexmoctl: stored as \"Gamin\": profiles 1-4 keep 5 characters"},
      {"set profile-name 1 \"$(printf 'a\\tb')\"", 2, "", "NAME holds a control character"},
      {"set profile-name 1 \"$(printf '\\377')\"", 2, "", "NAME is not valid UTF-8"},
      {"macro", 2, "", "vexmoctl: macro needs a command"},
      {"set dpi 7 100", 2, "", "L: must be 1 to 4, not \"7\""},
      {"set button 1 3 macro:9", 1, "", "macro slot 9 is empty"},
      {"set button 1 3 nosuch", 2, "", "vexmoctl functions"},
      {"functions", 0, "0xFF2E  Forward", ""},
      {"restore " + path("none.mbf"), 1, "", "cannot read"},
  });
  // The group's help comes with its usage error.
  EXPECT_NE(remote("macro").err.find("defrag"), std::string::npos);
  // Questions need a terminal or --yes, and come before the mouse is read.
  writeFile("a.mbf", "x");
  const auto restore = remote("restore " + path("a.mbf"));
  EXPECT_EQ(restore.status, 1);
  EXPECT_NE(restore.err.find("replaces every setting and macro"), std::string::npos);
  // Shortened macro names are said.
  const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
  writeFile("m.mf", std::string(bytes.begin(), bytes.end()));
  const auto named = remote("macro import " + path("m.mf") + " 2 --yes --name ABCDEFGHIJKLMNOP");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("stored as \"ABCDEFGHIJKLMN\": macro names keep 14 characters"),
            std::string::npos)
      << named.err;
}

TEST_F(BinaryTest, EveryProgramAnswersHelpAndVersion) {
  for (const char* program : {"vexmo", "vexmoctl", "vexmo-emu", "mkfirmware", "vexmo-skinview",
                              "vexmo-artpreview", "vexmo-artgen"}) {
    if (!std::filesystem::exists(kBin + "/" + program)) continue;  // a build without the UI
    for (const char* option : {"--help", "--version"}) {
      const auto out = folder_ / "out";
      const std::string command = "cd '" + folder_.string() + "' && '" + kBin + "/" + program +
                                  "' " + option + " >'" + out.string() + "' 2>&1";
      const int raw = std::system(command.c_str());
      EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << program << " " << option;
      const std::string text = contents(out);
      if (std::string(option) == "--version") {
        EXPECT_EQ(text.rfind(std::string(program) + " 4.", 0), 0u) << text;
        EXPECT_NE(text.find("(git "), std::string::npos) << text;
      } else {
        EXPECT_NE(text.find("sage"), std::string::npos) << program << ": " << text;
      }
    }
  }
  // No PNG named after the option.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "--help"));
}

TEST_F(BinaryTest, TheWindowRefusesWhatItCannotStartWith) {
  if (!std::filesystem::exists(kBin + "/vexmo")) GTEST_SKIP() << "built without the UI";
  struct Case {
    std::string environment;
    std::string args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "", 1,
       "vexmo: no display to open the window on"},
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97", "", 1,
       "vexmo: no display to open the window on"},
      {"env QT_QPA_PLATFORM=offscreen", "--hid bogus", 2, "vexmo: unknown HID source \"bogus\""},
  };
  for (const Case& c : cases) {
    const auto err = folder_ / "err";
    const std::string command = c.environment + " '" + kBin + "/vexmo' " + c.args + " 2>'" +
                                err.string() + "' </dev/null >/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.environment << c.args;
    const std::string text = contents(err);
    EXPECT_EQ(text.rfind(c.err, 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;  // one line
  }
}

TEST_F(BinaryTest, EmulatedMiceComeAsFromTheFactory) {
  const std::string data = std::string(VEXMO_TEST_DATA) + "/emulator/";
  // The same device id on every run.
  const auto first = vexmoctl("--hid emulator --json list");
  const auto again = vexmoctl("--hid emulator --json list");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, again.out);
  // A usable macro area at once.
  const auto bytes = macro::encodeMacroFile(std::vector<std::uint8_t>{0x04, 0x88, 0x10});
  writeFile("m.mf", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(vexmoctl("--hid emulator macro import '" + (folder_ / "m.mf").string() + "' 0").status,
            0);
  // Sane figures for every mouse of the shipped files; a directory that does
  // not add up is said to be damaged, never shown as negative room.
  struct Case {
    std::string file;
    int device;
    bool damaged;
  };
  const Case cases[] = {{"two_mice.ini", 0, false},
                        {"two_mice.ini", 1, false},
                        {"upgradable.ini", 0, false},
                        {"damaged_directory.ini", 0, true}};
  for (const Case& c : cases) {
    const std::string source =
        "--hid 'emulator:" + data + c.file + "' --device " + std::to_string(c.device);
    const auto r = vexmoctl(source + " --json show");
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    const auto doc = testing::parseJson(r.out);
    ASSERT_TRUE(doc);
    const auto& memory = (*doc)["macroMemory"];
    EXPECT_GT((*doc)["deviceId"].number, 0) << c.file;
    EXPECT_GT(memory["total"].number, 0) << c.file;
    EXPECT_GE(memory["free"].number, 0) << c.file;
    EXPECT_EQ(memory["damaged"].boolean, c.damaged) << c.file;
    const auto plain = vexmoctl(source + " macro list");
    EXPECT_EQ(plain.out.find("damaged") != std::string::npos, c.damaged) << plain.out;
  }
}

// scripts/install-deps.sh with stand-ins for dpkg-query, id and sudo: which
// packages each command wants, and the one line without sudo.
TEST_F(BinaryTest, InstallDepsNamesWhatToInstallWithoutSudo) {
  const auto bin = folder_ / "bin";
  std::filesystem::create_directories(bin);
  const auto tool = [&](const char* name, const std::string& body) {
    const auto file = bin / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  };
  tool("dpkg-query", "exit 1");  // nothing is installed
  tool("id", "echo 1000");       // not root
  tool("sudo", "exit 1");        // and not allowed to use sudo
  struct Case {
    const char* command;
    bool wantsClang;
  };
  for (const Case c : {Case{"run", false}, Case{"test", true}}) {
    const auto err = folder_ / "err";
    const std::string command = "PATH='" + bin.string() + "':/usr/bin:/bin bash '" +
                                std::string(VEXMO_SOURCE_DIR) + "/scripts/install-deps.sh' " +
                                c.command + " 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << c.command;
    const std::string text = contents(err);
    EXPECT_EQ(text.rfind("install-deps: missing packages; as root run: apt-get install ", 0), 0u)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(" libcli11-dev"), std::string::npos) << text;
    EXPECT_EQ(text.find(" clang ") != std::string::npos, c.wantsClang) << text;
  }
}

}  // namespace
}  // namespace vexmo::cli
