// vexmo-emu in its own process: the program's remote backend against it, and
// its control commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/event_collector.h"
#include "platform/hid/remote_backend.h"
#include "platform/temp_dir.h"

namespace vexmo::hid {
namespace {

using test::EventCollector;
using test::TempDir;

class VexmoEmu : public ::testing::Test {
 protected:
  void SetUp() override {
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::string program = std::string(VEXMO_BIN_DIR) + "/vexmo-emu";
    std::string listen = "--listen", socket = dir_ / "emu.sock";
    char* argv[] = {program.data(), listen.data(), socket.data(), nullptr};
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // The emulator goes with the test, even when the test dies.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    control_ = ::fdopen(in[1], "w");
    replies_ = ::fdopen(out[0], "r");
    ASSERT_EQ(readLine(), "listening on " + socket);
    backend_ = std::make_unique<RemoteBackend>(socket);
  }
  void TearDown() override {
    backend_.reset();
    if (control_) std::fclose(control_);  // end of input: it keeps serving
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (replies_) std::fclose(replies_);
  }
  std::string readLine() {
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, replies_)) return "<eof>";
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  // Sends a control command and returns its reply lines, up to "ok" or "error ...".
  std::vector<std::string> command(const std::string& line) {
    std::fputs((line + "\n").c_str(), control_);
    std::fflush(control_);
    std::vector<std::string> lines;
    do {
      lines.push_back(readLine());
    } while (lines.back() != "ok" && !lines.back().starts_with("error") && lines.back() != "<eof>");
    return lines;
  }
  // The server takes an event connection on its own thread: send the command
  // until an event has come through, then wait for `count` of them.
  std::vector<Event> eventsAfter(EventCollector& events, const std::string& line,
                                 std::size_t count) {
    for (int i = 0; i < 10000 && events.waitFor(0).empty(); ++i) command(line);
    return events.waitFor(count);
  }

  TempDir dir_;
  EventCollector events_;  // outlives the backend that feeds it
  pid_t pid_ = -1;
  FILE* control_ = nullptr;
  FILE* replies_ = nullptr;
  std::unique_ptr<RemoteBackend> backend_;
};

TEST_F(VexmoEmu, ServesTheEmulatedMouse) {
  const auto interfaces = backend_->enumerate();
  ASSERT_EQ(interfaces.size(), 4u);
  std::vector<std::string> listed = command("list");
  ASSERT_EQ(listed.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(listed[i], interfaces[i].path);
  EXPECT_EQ(listed[4], "ok");

  const InterfaceInfo& vendor = interfaces[2];
  OpenInterface iface(*backend_, vendor.path);
  ASSERT_TRUE(iface);
  EXPECT_EQ(backend_->capabilities(iface.handle())->featureReportLength, 9);
  const auto identity = backend_->indexedString(iface.handle(), 120);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->at(0), 'V');
  EXPECT_EQ(identity->at(1), '4');
}

TEST_F(VexmoEmu, ControlCommandsBecomeEvents) {
  EventCollector& events = events_;
  backend_->setEventSink(events.sink());
  const std::string vendor = backend_->enumerate().at(2).path;
  auto got = eventsAfter(events, "tilt 0 5", 1);
  EXPECT_EQ(got.back().path, vendor);
  EXPECT_EQ(got.back().report.at(3), 0x03);
  EXPECT_EQ(got.back().report.at(4), 5);

  std::set<std::string> paths;
  for (const InterfaceInfo& info : backend_->enumerate()) paths.insert(info.path);
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(command("input " + vendor + " 0012000b0102020300"), std::vector<std::string>{"ok"});
  EXPECT_EQ(command("unplug 0"), std::vector<std::string>{"ok"});
  // More tilts of the loop above may still come, anywhere among the rest:
  // wait for the report and a removal of each interface, in whatever order
  // the events come.
  const std::vector<std::uint8_t> report{0, 0x12, 0, 0x0B, 1, 2, 2, 3, 0};
  const auto isReport = [&](const Event& e) {
    return e.kind == Event::Kind::Input && e.report == report;
  };
  const auto removed = [](const std::vector<Event>& list) {
    std::set<std::string> gone;
    for (const Event& e : list) {
      if (e.kind == Event::Kind::Removal) gone.insert(e.path);
    }
    return gone;
  };
  while (std::none_of(got.begin(), got.end(), isReport) || removed(got) != paths) {
    const std::size_t had = got.size();
    got = events.waitFor(had + 1);
    ASSERT_GT(got.size(), had) << "missing events";
  }
  // The report was sent before the unplug, and nothing else was removed.
  const auto firstRemoval = std::find_if(
      got.begin(), got.end(), [](const Event& e) { return e.kind == Event::Kind::Removal; });
  EXPECT_LT(std::find_if(got.begin(), got.end(), isReport), firstRemoval);
  EXPECT_EQ(std::count_if(got.begin(), got.end(),
                          [](const Event& e) { return e.kind == Event::Kind::Removal; }),
            4);
  EXPECT_TRUE(backend_->enumerate().empty());
  EXPECT_EQ(command("plug 0"), std::vector<std::string>{"ok"});
  EXPECT_EQ(backend_->enumerate().size(), 4u);
}

TEST_F(VexmoEmu, BadCommandsAreRefused) {
  for (const char* line :
       {"tilt 3 1", "tilt 0 999", "input nowhere 00", "input p zz", "dance", "profile 0"}) {
    const auto reply = command(line);
    ASSERT_EQ(reply.size(), 1u) << line;
    EXPECT_TRUE(reply[0].starts_with("error ")) << line << ": " << reply[0];
  }
  EXPECT_EQ(command("quit"), std::vector<std::string>{"ok"});
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vexmo::hid
