// The tilt service of the Linux desktop without a display: the virtual
// pointer through a FUSE stand-in for /dev/uinput, the owner lock, and the
// choice of the sender.
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/fuse_uinput.h"
#include "platform/temp_dir.h"
#include "platform/tilt/owner_lock.h"
#include "platform/tilt/tilt_scrolling.h"
#include "platform/tilt/uinput_sender.h"

namespace vexmo::platform {
namespace {

using hid::test::FuseUinput;
using hid::test::TempDir;

// An event as (type, code, value).
using Ev = std::tuple<int, int, int>;

std::vector<Ev> events(const FuseUinput::Device& d) {
  std::vector<Ev> out;
  for (const input_event& e : d.events) out.emplace_back(e.type, e.code, e.value);
  return out;
}

class Uinput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // When the rig cannot start, each test in this fixture is skipped with the rig's own error
    // rather than failed.
    if (!rig_.start(&error)) GTEST_SKIP() << error;
  }
  TempDir dir_;
  // Declared after dir_, so the temporary folder exists before the rig is built inside it and is
  // removed only after the rig is gone.
  FuseUinput rig_{dir_ / "dev"};
};

TEST_F(Uinput, TheVirtualPointerHasAWheelAndIsRemovedAtTheEnd) {
  auto sender = UinputSender::create(rig_.path(), nullptr, FuseUinput::control);
  ASSERT_TRUE(sender);
  FuseUinput::Device d = rig_.device();
  EXPECT_TRUE(d.created);
  EXPECT_EQ(d.name, kUinputDeviceName);
  EXPECT_EQ(d.bustype, BUS_VIRTUAL);
  EXPECT_EQ(d.eventTypes, (std::set<int>{EV_SYN, EV_KEY, EV_REL}));
  EXPECT_EQ(d.relativeAxes, (std::set<int>{REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES,
                                           REL_HWHEEL_HI_RES}));
  EXPECT_EQ(d.keys, (std::set<int>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, KEY_LEFTSHIFT}));
  EXPECT_TRUE(d.refused.empty());
  // Dropping the sender must tear the virtual device down, which the rig records as destroyed.
  sender.reset();
  EXPECT_TRUE(rig_.device().destroyed);
}

TEST_F(Uinput, OneNotchPerStep) {
  auto sender = UinputSender::create(rig_.path(), nullptr, FuseUinput::control);
  ASSERT_TRUE(sender);
  struct Case {
    tilt::ScrollAction action;
    std::vector<Ev> expected;
  };
  // Each action is one notch. A plain tilt goes out as a horizontal wheel step of ±1 with ±120 on
  // the high-resolution axis. A tilt with Shift becomes a vertical step of the opposite sign,
  // framed by a Shift press and release, and each of these changes is followed by its own sync.
  const std::vector<Case> cases = {
      {{1, false}, {{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}, {EV_SYN, 0, 0}}},
      {{-1, false}, {{EV_REL, REL_HWHEEL, -1}, {EV_REL, REL_HWHEEL_HI_RES, -120}, {EV_SYN, 0, 0}}},
      {{1, true},
       {{EV_KEY, KEY_LEFTSHIFT, 1},
        {EV_SYN, 0, 0},
        {EV_REL, REL_WHEEL, -1},
        {EV_REL, REL_WHEEL_HI_RES, -120},
        {EV_SYN, 0, 0},
        {EV_KEY, KEY_LEFTSHIFT, 0},
        {EV_SYN, 0, 0}}},
      {{-1, true},
       {{EV_KEY, KEY_LEFTSHIFT, 1},
        {EV_SYN, 0, 0},
        {EV_REL, REL_WHEEL, 1},
        {EV_REL, REL_WHEEL_HI_RES, 120},
        {EV_SYN, 0, 0},
        {EV_KEY, KEY_LEFTSHIFT, 0},
        {EV_SYN, 0, 0}}},
  };
  // The rig keeps every event, so seen marks where the previous case ended: 3 after the first
  // case, 6 after the second.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(sender->scroll(c.action));
    const std::vector<Ev> all = events(rig_.device());
    EXPECT_EQ(std::vector<Ev>(all.begin() + static_cast<long>(seen), all.end()), c.expected)
        << c.action.direction << (c.action.withShift ? " with Shift" : "");
    seen = all.size();
  }
  // A direction of 0 is refused and must not add a single event.
  EXPECT_FALSE(sender->scroll({0, false}));
  EXPECT_EQ(rig_.device().events.size(), seen);
}

TEST_F(Uinput, AFileThatCannotBeOpenedGivesNoSender) {
  rig_.denyOpen();
  std::string error;
  EXPECT_FALSE(UinputSender::create(rig_.path(), &error, FuseUinput::control));
  EXPECT_NE(error.find(rig_.path()), std::string::npos) << error;
  EXPECT_FALSE(UinputSender::create(dir_ / "missing", &error, FuseUinput::control));
}

// Keeps the owner lock and both route files inside the test's own folder, and wires the sender to
// the rig's control hook.
TiltSetup setupFor(const TempDir& dir, std::string uinputPath) {
  TiltSetup setup;
  setup.runtimeFolder = dir.path();
  setup.routesFile = dir / "tilt-routes.ini";
  setup.routesOverridesFile = dir / "user-tilt-routes.ini";
  setup.uinputPath = std::move(uinputPath);
  setup.uinputControl = FuseUinput::control;
  setup.display.clear();  // no X11: a Wayland session
  return setup;
}

TEST_F(Uinput, WithoutX11EveryTiltIsAHorizontalNotch) {
  // The route table needs a window class, which a Wayland session does not
  // tell: it does not apply there.
  std::ofstream(dir_ / "tilt-routes.ini") << "[routes]\nAnything=none\n";
  std::string why;
  auto tilt = startTiltScrolling(setupFor(dir_, rig_.path()), &why);
  ASSERT_TRUE(tilt) << why;
  EXPECT_EQ(tilt->route(), "uinput");
  tilt->addTilt(1);
  // waitForEvents counts all events so far: 3 after the first tilt and 6 after the second, so a
  // tilt of -4 still yields a single notch.
  ASSERT_TRUE(rig_.waitForEvents(3));
  tilt->addTilt(-4);
  ASSERT_TRUE(rig_.waitForEvents(6));
  tilt.reset();  // joins the thread: nothing more can arrive
  EXPECT_EQ(events(rig_.device()), (std::vector<Ev>{{EV_REL, REL_HWHEEL, 1},
                                                    {EV_REL, REL_HWHEEL_HI_RES, 120},
                                                    {EV_SYN, 0, 0},
                                                    {EV_REL, REL_HWHEEL, -1},
                                                    {EV_REL, REL_HWHEEL_HI_RES, -120},
                                                    {EV_SYN, 0, 0}}));
  EXPECT_TRUE(rig_.device().destroyed);
}

TEST_F(Uinput, ASecondOwnerDoesNoTiltScrolling) {
  std::string why;
  // The first service holds the owner lock in the shared runtime folder. The second start must
  // therefore fail, with a reason naming another process.
  auto first = startTiltScrolling(setupFor(dir_, rig_.path()), &why);
  ASSERT_TRUE(first) << why;
  EXPECT_FALSE(startTiltScrolling(setupFor(dir_, rig_.path()), &why));
  EXPECT_NE(why.find("another process"), std::string::npos) << why;
  first->addTilt(1);
  ASSERT_TRUE(rig_.waitForEvents(3));
  first.reset();
  // Still 3 events after the first service ends, so the refused second start added nothing.
  EXPECT_EQ(rig_.device().events.size(), 3u);
}

TEST(TiltOwnerLock, OneOwnerAtATimeAndTheLockGoesWithTheOwner) {
  TempDir dir;
  std::string error;
  auto first = TiltOwnerLock::take(dir.path(), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(TiltOwnerLock::take(dir.path(), &error));
  // Another process finds it held just the same.
  const pid_t child = ::fork();
  // The child exits 0 only when its take fails, so a clean exit shows the lock holds across
  // processes as well as within one.
  if (child == 0) ::_exit(TiltOwnerLock::take(dir.path()) ? 1 : 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Releasing the first owner frees the lock for the next take.
  first.reset();
  EXPECT_TRUE(TiltOwnerLock::take(dir.path()));
  // A folder that does not exist and an empty path both yield no lock.
  EXPECT_FALSE(TiltOwnerLock::take(dir.path() / "missing", &error));
  EXPECT_FALSE(TiltOwnerLock::take({}, &error));
}

TEST(TiltScrolling, WithoutASenderNothingStartsAndTheOwnershipIsFree) {
  TempDir dir;
  std::string why;
  // A uinput path that does not exist leaves no sender. An empty path combined with an unreachable
  // display leaves neither route, and each failure names its own reason.
  EXPECT_FALSE(startTiltScrolling(setupFor(dir, dir / "no-uinput"), &why));
  EXPECT_NE(why.find("no way to scroll"), std::string::npos) << why;
  TiltSetup noDevice = setupFor(dir, "");
  noDevice.display = "/nonexistent/socket:0";
  EXPECT_FALSE(startTiltScrolling(noDevice, &why));
  EXPECT_NE(why.find("no X server"), std::string::npos) << why;
  // Neither failed start may leave the owner lock held, which a fresh take in the same folder
  // proves.
  EXPECT_TRUE(TiltOwnerLock::take(dir.path()));
}

}  // namespace
}  // namespace vexmo::platform
