// vexmoctl receiving SIGINT or SIGTERM while it writes to a mouse served over
// the remote-device protocol: the device side sends the signal from inside a
// write, half-way through the command's writes, so it lands mid-sequence
// every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/cli_rig.h"
#include "emulator/emulator_backend.h"
#include "platform/forwarding_backend.h"
#include "platform/hid/remote_server.h"

namespace vexmo::cli {
namespace {

const std::string kBin = VEXMO_BIN_DIR;

// Passes everything on; the Nth feature-report write first sends a signal to
// the program on the other side.
class SignallingBackend : public hid::test::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  bool setFeature(hid::Handle h, std::span<const std::uint8_t> r) override {
    if (++writes == signalAt) {
      while (target == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::kill(target, signal);
    }
    return inner_.setFeature(h, r);
  }

  std::atomic<int> writes{0};
  std::atomic<int> signalAt{-1};
  std::atomic<pid_t> target{0};
  int signal = SIGINT;
};

// What a run ended with, and what the mouse holds afterwards.
struct Ending {
  int wait = 0;  // the status waitpid gave
  std::string err;
  std::vector<std::uint8_t> memory;
  emu::EmulatedMouse::Registers registers;
};

class InterruptionTest : public testing::CliFolderTest {
 protected:
  // A mouse whose user changed it, served at a socket of its own; `args` run
  // against it, with `signal` sent at the `signalAt`th write (-1: none).
  Ending run(const std::string& args, int signal, int signalAt, int* writes = nullptr) {
    auto mouse = emu::EmulatedMouse::create(testing::testMouse());
    auto registers = mouse->registers();
    registers.profile = 2;
    registers.dpi[1] = {0x30, 0x30};
    registers.wheelRate = 3;
    mouse->setRegisters(registers);
    for (std::uint32_t a = 0x0800; a < 0x0900; ++a) mouse->poke(a, static_cast<std::uint8_t>(a));
    emu::EmulatorBackend emulator;
    emulator.addMouse(mouse);
    SignallingBackend signalling(emulator);
    signalling.signal = signal;
    signalling.signalAt = signalAt;
    hid::RemoteServer server(signalling);
    const std::string socket = (folder_ / ("s" + std::to_string(++runs_))).string();
    std::string error;
    EXPECT_TRUE(server.start(socket, &error)) << error;

    const std::string errFile = (folder_ / "stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      const std::string command =
          "exec '" + kBin + "/vexmoctl' --hid 'remote:" + socket + "' " + args;
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    signalling.target = pid;
    Ending result;
    waitpid(pid, &result.wait, 0);
    server.stop();
    if (writes) *writes = signalling.writes;
    result.err = contents(folder_ / "stderr");
    result.memory = mouse->memory();
    result.registers = mouse->registers();
    return result;
  }

  int runs_ = 0;
};

void expectSameSettings(const emu::EmulatedMouse::Registers& a,
                        const emu::EmulatedMouse::Registers& b) {
  EXPECT_EQ(a.dpi, b.dpi);
  EXPECT_EQ(a.buttonStatus, b.buttonStatus);
  EXPECT_EQ(a.buttonCode, b.buttonCode);
  EXPECT_EQ(a.dpiIndex, b.dpiIndex);
  EXPECT_EQ(a.profile, b.profile);
  EXPECT_EQ(a.macroEnd, b.macroEnd);
  EXPECT_EQ(a.reportConfig, b.reportConfig);
  EXPECT_EQ(a.wheelRate, b.wheelRate);
}

TEST_F(InterruptionTest, ASignalDuringAResetWaitsForTheResetToFinish) {
  int writes = 0;
  const Ending whole = run("reset --yes", SIGINT, -1, &writes);
  ASSERT_TRUE(WIFEXITED(whole.wait) && WEXITSTATUS(whole.wait) == 0) << whole.err;
  ASSERT_GT(writes, 10);
  for (const int signal : {SIGINT, SIGTERM}) {
    const Ending cut = run("reset --yes", signal, writes / 2);
    ASSERT_TRUE(WIFEXITED(cut.wait)) << "ended by signal " << WTERMSIG(cut.wait);
    EXPECT_EQ(WEXITSTATUS(cut.wait), 128 + signal) << cut.err;
    // Said once, and the mouse is reset as completely as without the signal.
    const std::string said = "vexmoctl: interrupted; finishing the operation";
    EXPECT_NE(cut.err.find(said), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find(said), cut.err.rfind(said)) << cut.err;
    EXPECT_EQ(cut.memory, whole.memory);
    expectSameSettings(cut.registers, whole.registers);
  }
}

TEST_F(InterruptionTest, OutsideAWriteSequenceASignalEndsTheProgramAsUsual) {
  int writes = 0;
  ASSERT_TRUE(WIFEXITED(run("show", SIGTERM, -1, &writes).wait));
  ASSERT_GT(writes, 0);
  // The connect's tag write is no user operation: the signal ends it at once.
  const Ending cut = run("show", SIGTERM, writes);
  ASSERT_TRUE(WIFSIGNALED(cut.wait)) << cut.err;
  EXPECT_EQ(WTERMSIG(cut.wait), SIGTERM);
  EXPECT_EQ(cut.err, "");
}

}  // namespace
}  // namespace vexmo::cli
