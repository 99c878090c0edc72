/*
 * Tests the parsing of notification input reports into typed events and whether an event applies
 * to a connection tag. It also checks that the emulated mouse's user actions reach the backend's
 * event sink as the expected events.
 */
#include "device/notification.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulator/emulator_backend.h"

namespace vexmo::device {
namespace {

struct NotificationCase {
  const char* name;
  std::vector<std::uint8_t> report;
  std::optional<Notification> expected;
};

TEST(Notification, Parsing) {
  const NotificationCase cases[] = {
      {"profile", {0, 0x12, 7, 0x01, 3, 0, 0, 0}, ProfileSwitched{7, 3}},
      {"dpiLevel", {0, 0x12, 7, 0x02, 2, 0x00, 9, 9}, DpiLevelSwitched{7, 2, {}, {}}},
      {"dpiLevelValues", {0, 0x12, 7, 0x02, 1, 0xFA, 30, 40, 0}, DpiLevelSwitched{7, 1, 30, 40}},
      {"dpiWheel", {0, 0x12, 5, 0x0B, 3, 16, 18, 2}, DpiWheelState{5, 3, 16, 18, 2}},
      {"tiltLeft", {0, 0x12, 0, 0x03, 0xFE, 0, 0, 0}, TiltStep{0, -2}},
      {"tiltRight", {0, 0x12, 0, 0x03, 0x7F, 0, 0, 0}, TiltStep{0, 127}},
      {"tiltMin", {0, 0x12, 0, 0x03, 0x80, 0, 0, 0}, TiltStep{0, -128}},
      {"short", {0, 0x12, 7, 0x01, 3, 0, 0}, std::nullopt},
      {"notOurs", {0, 0x13, 7, 0x01, 3, 0, 0, 0}, std::nullopt},
      {"unknownEvent", {0, 0x12, 7, 0x04, 3, 0, 0, 0}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseNotification(c.report), c.expected) << c.name;
  }
}

TEST(Notification, TagDecidesExceptForTilt) {
  EXPECT_TRUE(notificationApplies(ProfileSwitched{9, 1}, 9));
  EXPECT_FALSE(notificationApplies(ProfileSwitched{9, 1}, 8));
  EXPECT_FALSE(notificationApplies(DpiLevelSwitched{1, 1, {}, {}}, 2));
  EXPECT_FALSE(notificationApplies(DpiWheelState{1, 1, 1, 1, 1}, 2));
  // A tilt applies whatever the tag, while every other event needs its own tag to match.
  EXPECT_TRUE(notificationApplies(TiltStep{0xEE, 1}, 2));
}

TEST(Notification, FromTheEmulatedMouse) {
  emu::EmulatorBackend backend;
  std::vector<Notification> events;
  backend.setEventSink([&](const hid::Event& e) {
    if (e.kind != hid::Event::Kind::Input) return;
    if (auto event = parseNotification(e.report)) events.push_back(*event);
  });
  auto mouse = emu::EmulatedMouse::create({});
  backend.addMouse(mouse);
  auto registers = mouse->registers();
  registers.dpi[2] = {24, 30};
  mouse->setRegisters(registers);
  mouse->userSwitchProfile(3);
  mouse->userSwitchDpiLevel(2);
  mouse->userTilt(-1);
  EXPECT_EQ(events, (std::vector<Notification>{ProfileSwitched{0, 3},
                                               DpiLevelSwitched{0, 2, 24, 30}, TiltStep{0, -1}}));
}

}  // namespace
}  // namespace vexmo::device
