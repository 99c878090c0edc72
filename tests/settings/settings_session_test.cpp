/*
 * Drives the settings session against an emulated mouse through the test Rig and compares the
 * exact request bytes sent. It also checks the state left in the shared cache, the macro table,
 * the recorded view calls and the progress indicator. rig.requests() holds what was sent since the
 * last rig.clear(), so most tests connect, clear, then act. The mouse is prepared by replacing its
 * registers and poking its memory before connecting, and faults are injected by request number.
 * The last groups run interface-thread calls beside a worker and check that failed reads keep
 * earlier values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "settings/session_rig.h"

namespace vexmo::settings {
namespace {

using testing::Bytes;
using testing::bytes;
using testing::countOf;
using testing::mouseConfig;
using testing::Rig;
namespace rq = device::request;

// The requests from the first one equal to `first` on.
std::vector<Bytes> from(const std::vector<Bytes>& requests, const Bytes& first) {
  // If `first` was never sent, find returns end and the result is empty, which makes the comparing
  // test fail.
  const auto it = std::find(requests.begin(), requests.end(), first);
  return {it, requests.end()};
}

// Writes UTF-16 units low byte first with no terminator; whatever is already in memory after the
// name follows it.
void pokeName(emu::EmulatedMouse& mouse, std::uint32_t address, std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    mouse.poke(address + 2 * static_cast<std::uint32_t>(i), name[i] & 0xFF);
    mouse.poke(address + 2 * static_cast<std::uint32_t>(i) + 1, name[i] >> 8);
  }
}

// A directory entry is 32 bytes at 32 × slot. Start and end go at bytes 0 to 3, low byte first,
// and the name from byte 4. The rest is zeroed first so a short name has a terminator. The mode
// byte is written at the macro's own start address.
void pokeEntry(emu::EmulatedMouse& mouse, int slot, std::uint16_t start, std::uint16_t end,
               std::u16string_view name, std::uint8_t mode) {
  const auto at = static_cast<std::uint32_t>(32 * slot);
  for (std::uint32_t i = 0; i < 32; ++i) mouse.poke(at + i, 0);
  mouse.poke(at, start & 0xFF);
  mouse.poke(at + 1, start >> 8);
  mouse.poke(at + 2, end & 0xFF);
  mouse.poke(at + 3, end >> 8);
  pokeName(mouse, at + 4, name);
  mouse.poke(start, mode);
}

// The expected list covers, in order: the macro end, the active profile, 64 directory entries of
// 32 bytes, and every position of every profile. It continues with the DPI index and four levels,
// the report config, the wheel rate, and four 4-byte reads per profile name. The 55 button reads
// are five profiles times eleven positions.
TEST(Connect, FirstConnectReadsEverythingInOrder) {
  Rig rig;
  rig.session->connect();
  const std::vector<Bytes> all = rig.requests();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), bytes(rq::setTag(2)));

  // After the memory probe (the device link's own traffic) the read is fixed.
  std::vector<Bytes> expected{bytes(rq::readMacroEnd()), bytes(rq::readProfile())};
  for (int k = 0; k < 64; ++k) expected.push_back(bytes(rq::readMemory(32u * k)));
  for (int p = 0; p < kProfileCount; ++p) {
    for (const ButtonPosition& position : kPositions) {
      expected.push_back(bytes(rq::readButton(p, position.buttonId)));
    }
  }
  expected.push_back(bytes(rq::readDpiIndex()));
  for (int level = 0; level < 4; ++level) expected.push_back(bytes(rq::readDpiLevel(level)));
  expected.push_back(bytes(rq::readReportConfig()));
  expected.push_back(bytes(rq::readWheelRate()));
  for (int p = 0; p < kProfileCount; ++p) {
    for (int part = 0; part < 4; ++part) {
      expected.push_back(bytes(rq::readMemory(profileNameAddress(p) + 4u * part)));
    }
  }
  // Compared from the macro-end read on, because the requests before it include the device link's
  // memory probe.
  EXPECT_EQ(from(all, bytes(rq::readMacroEnd())), expected);
  EXPECT_EQ(countOf(all, 0x01, 0x05), 55);

  EXPECT_EQ(rig.mouse->tag(), 2);
  EXPECT_EQ(rig.view.pages, std::vector<int>{kControlPanelPage});
  EXPECT_EQ(rig.view.interaction, std::vector<bool>{true});
  EXPECT_FALSE(rig.progress.visible());
  EXPECT_EQ(rig.shared.cache().deviceId, 0xBEEF);
}

// Even a connect that fails at once takes the next tag, so 256 connects run 2 through 255 (indices
// 0 to 253) and then 2 and 3 again. Tags 0 and 1 are never used.
TEST(Connect, TagsRunFromTwoTo255AndWrapToTwo) {
  Rig rig;
  rig.backend.unplugMouse(rig.mouse);  // every command fails at once
  std::vector<int> tags;
  for (int i = 0; i < 256; ++i) {
    rig.session->connect();
    tags.push_back(rig.session->connectionTag());
  }
  EXPECT_EQ(tags.front(), 2);
  EXPECT_EQ(tags[253], 255);
  EXPECT_EQ(tags[254], 2);
  EXPECT_EQ(tags[255], 3);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 0) + std::count(tags.begin(), tags.end(), 1), 0);
}

// The memory here is 0x4000 bytes, so a macro end of 0x9000 is written back as 0x3F00 and
// committed before anything else. The cache and the macro total follow the lowered value: 0x3F00 −
// 0x800.
TEST(Connect, MacroEndBeyondTheMemoryIsLoweredAndCommitted) {
  Rig rig(mouseConfig(0x4000));
  auto registers = rig.mouse->registers();
  registers.macroEnd = 0x9000;
  rig.mouse->setRegisters(registers);
  rig.session->connect();
  const auto after = from(rig.requests(), bytes(rq::readMacroEnd()));
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[1], bytes(rq::writeMacroEnd(0x3F00)));
  EXPECT_EQ(after[2], bytes(rq::commitSettings()));
  EXPECT_EQ(rig.mouse->registers().macroEnd, 0x3F00);
  EXPECT_EQ(rig.shared.cache().macroEnd, 0x3F00);
  EXPECT_EQ(rig.shared.macros().total, 0x3F00 - 0x800);
}

// Unlike the mouseConfig(0x2000, 1, 0) mouse below, this one reports wheel rate and angle snap.
// Profile 1 is made active so the labels below come from it.
TEST(Connect, FillsTheCacheAndTheView) {
  Rig rig(mouseConfig(0x2000, 8, 1));
  auto r = rig.mouse->registers();
  r.profile = 1;
  r.dpiIndex = 3;
  r.dpi[3] = {20, 0};  // Y 0 means Y equals X
  r.reportConfig = 0x63;
  r.wheelRate = 7;
  r.macroEnd = 0x1F00;
  // Profile 1: left click moved to tilt left (button id 6).
  r.buttonStatus[1][0] = 0x80;
  r.buttonCode[1][0] = 0xFF22;
  r.buttonStatus[1][6] = 0x80;
  r.buttonCode[1][6] = 0xFF1E;
  r.buttonStatus[1][5] = 0x80;  // position 5 plays the macro at 0x0800
  r.buttonCode[1][5] = 0x0800;
  // A code under status 0 is dropped on reading: the cache holds {0x00, 0xFFFF} and position 6
  // shows "Disable".
  r.buttonStatus[1][10] = 0x00;  // position 6, status 0
  r.buttonCode[1][10] = 0x1234;
  rig.mouse->setRegisters(r);
  pokeEntry(*rig.mouse, 0, 0x0800, 0x0812, u"_@Combo", 0x01);
  pokeName(*rig.mouse, profileNameAddress(0), u"Work");
  // Two erased bytes start profile 2's name, so it reads empty and the view shows the default
  // "Mode 3".
  for (int i = 0; i < 2; ++i) rig.mouse->poke(profileNameAddress(2) + i, 0xFF);

  rig.session->connect();
  const SettingsCache c = rig.shared.cache();
  EXPECT_EQ(c.activeProfile, 1);
  EXPECT_EQ(c.dpiIndex, 3);
  EXPECT_EQ(c.dpiX[3], 20);
  EXPECT_EQ(c.dpiY[3], 20);
  EXPECT_EQ(c.reportInterval, 3);
  EXPECT_EQ(c.angleSnap, 6);
  EXPECT_TRUE(c.angleSnapSupported);
  EXPECT_EQ(c.wheelRate, 7);
  EXPECT_EQ(c.button(1, 6), (ButtonSetting{0x00, 0xFFFF}));
  EXPECT_EQ(c.profileNames[0], "Work");
  EXPECT_EQ(c.profileNames[2], "");

  auto& v = rig.view;
  EXPECT_EQ(v.profileNames[0], "Work");
  EXPECT_EQ(v.profileNames[2], "Mode 3");
  EXPECT_EQ(v.labels[0].text, "Right click");
  EXPECT_EQ(v.labels[5].text, "Combo");
  EXPECT_EQ(v.labels[6].text, "Disable");
  // Position 7 is the only holder of the left click once position 0 has Right click, so the guard
  // locks it.
  EXPECT_EQ(v.labels[7].text, "Left click");
  EXPECT_EQ(v.labels[9].text, "Scroll up");
  EXPECT_FALSE(v.labels[7].enabled);
  EXPECT_TRUE(v.labels[0].enabled);
  EXPECT_EQ(v.reportRate, (std::pair<int, std::string>{3, "333   Hz"}));
  EXPECT_EQ(v.angleSnap, (std::pair{true, true}));
  EXPECT_EQ(v.wheelRate, (std::pair{7, true}));
  // 20 steps at a step of 100 give 2000, and Y copies X because the register's Y is 0.
  EXPECT_EQ(v.dpi.xTexts[3], "X:2000");
  EXPECT_EQ(v.dpi.yTexts[3], "Y:2000");
  EXPECT_EQ(v.dpi.level, 3);
  EXPECT_NE(std::find(v.activeProfiles.begin(), v.activeProfiles.end(), 1), v.activeProfiles.end());

  const MacroTable macros = rig.shared.macros();
  EXPECT_EQ(macros.slots[0].name, "Combo");
  EXPECT_EQ(macros.slots[0].mode, 0x01);
  EXPECT_TRUE(macros.slots[1].empty());
  EXPECT_EQ(macros.total, 0x1F00 - 0x800);
  // The one macro spans 0x0800 to 0x0812 inclusive, 0x13 bytes, taken off the 0x1F00 − 0x800
  // total.
  EXPECT_EQ(macros.free, 0x1F00 - 0x800 - 0x13);
}

// Without angle-snap support the 6 in the high digit reads as 0 and is cleared when written back,
// so 0x63 goes out as 0x03.
TEST(Connect, MouseWithoutWheelRateOrAngleSnap) {
  Rig rig(mouseConfig(0x2000, 1, 0));  // "za6", sensor class 0
  auto r = rig.mouse->registers();
  r.reportConfig = 0x63;
  rig.mouse->setRegisters(r);
  rig.session->connect();
  EXPECT_EQ(countOf(rig.requests(), 0x07, 0x00), 0);  // no wheel-rate read
  EXPECT_FALSE(rig.view.wheelRate.second);
  EXPECT_FALSE(rig.view.angleSnap.second);
  EXPECT_EQ(rig.shared.cache().reportInterval, 3);
  EXPECT_EQ(rig.shared.cache().angleSnap, 0);

  rig.clear();
  rig.session->writeReportConfigWorker();
  EXPECT_EQ(rig.requests(), std::vector<Bytes>{bytes(rq::writeReportConfig(0x03))});
}

// Buttons already read on this connection are not read again; forgetSettings drops that mark, so
// the next readButtons sends all 55 reads.
TEST(Buttons, AreReadOncePerConnection) {
  Rig rig;
  rig.session->connect();
  rig.clear();
  rig.session->readButtons();
  EXPECT_EQ(countOf(rig.requests(), 0x01, 0x05), 0);
  rig.session->forgetSettings();
  rig.session->readButtons();
  EXPECT_EQ(countOf(rig.requests(), 0x01, 0x05), 55);
}

// With position 0 locked, the selection moves to position 1 and the view is told.
TEST(Buttons, GuardMovesTheSelectionOffTheDisabledButton) {
  Rig rig;
  rig.session->connect();  // all default: position 0 alone keeps the left click
  EXPECT_FALSE(rig.view.labels[0].enabled);
  EXPECT_EQ(rig.session->selectedPosition(), 1);
  EXPECT_EQ(rig.view.selectedPositions.back(), 1);
}

struct AssignCase {
  int position;
  int listIndex;
  Bytes request;
  std::string label;
};

// Each case uses a fresh rig writing to profile 0, and exactly one request is expected. Picking a
// position's own function writes it unassigned with code 0xFFFF. Position 9 choosing entry 0
// writes button id 8 unassigned.
TEST(Buttons, AssigningWritesAtOnce) {
  const AssignCase cases[] = {
      {0, 2, bytes(rq::writeButton(0, 0, false, 0xFFFF)), "Left click"},
      {5, 2, bytes(rq::writeButton(0, 5, true, 0xFF1E)), "Left click"},
      {3, 5, bytes(rq::writeButton(0, 4, false, 0xFFFF)), "Forward"},
      {6, 8, bytes(rq::writeButton(0, 10, true, 0xFF32)), "Copy"},
      {9, 0, bytes(rq::writeButton(0, 8, false, 0xFFFF)), "Scroll up"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.session->connect();
    rig.clear();
    rig.session->assignButton(c.position, c.listIndex);
    EXPECT_EQ(rig.requests(), std::vector<Bytes>{c.request}) << c.position;
    EXPECT_EQ(rig.view.labels[static_cast<std::size_t>(c.position)].text, c.label);
  }
}

// The guard is re-run after every assignment, so the lock follows whichever position is last to
// keep the left click.
TEST(Buttons, LeftClickElsewhereFreesTheLeftButton) {
  Rig rig;
  rig.session->connect();
  rig.session->assignButton(5, 2);  // now positions 0 and 5 keep it
  EXPECT_TRUE(rig.view.labels[0].enabled);
  rig.session->assignButton(0, 3);  // position 0 gives it up: 5 is the only one
  EXPECT_FALSE(rig.view.labels[5].enabled);
}

// The profile write goes out at once while the button labels wait for kShowButtonsTimer.
// takeProfileToShow is a one-shot flag: true once, then false.
TEST(Profiles, ChoosingWritesAndShowsTheButtonsLater) {
  Rig rig;
  rig.session->connect();
  rig.clear();
  rig.session->chooseProfile(3);
  EXPECT_EQ(rig.requests(), std::vector<Bytes>{bytes(rq::writeProfile(3))});
  EXPECT_EQ(rig.view.timers.back(), (std::pair{kShowButtonsTimer, kShowButtonsDelayMs}));
  EXPECT_TRUE(rig.session->takeProfileToShow());
  EXPECT_FALSE(rig.session->takeProfileToShow());
}

// "Shooter" is cut to five units and the 12 encoded bytes go out as two 6-byte blocks plus one
// commit at the slot address. The terminator stays inside slot 0, so profile 1's "Second" reads
// back unchanged.
TEST(Profiles, RenamingKeepsTheNextSlotWhole) {
  Rig rig;
  pokeName(*rig.mouse, profileNameAddress(1), u"Second");
  rig.session->connect();
  ASSERT_EQ(rig.shared.cache().profileNames[1], "Second");
  rig.clear();
  EXPECT_EQ(rig.session->renameProfile(0, "Shooter"), "Shoot");
  const auto address = profileNameAddress(0);
  Bytes name = encodeProfileName(0, "Shoot");
  EXPECT_EQ(rig.requests(),
            (std::vector<Bytes>{bytes(rq::loadBlock(0x03, std::span(name).first(6))),
                                bytes(rq::loadBlock(0x05, std::span(name).subspan(6, 6))),
                                bytes(rq::commitBlock(address, 12))}));
  // Read back as the next connect does: both names intact.
  rig.session->connect();
  EXPECT_EQ(rig.shared.cache().profileNames[0], "Shoot");
  EXPECT_EQ(rig.shared.cache().profileNames[1], "Second");

  // The same name again sends nothing; an empty one shows the default text.
  rig.clear();
  rig.session->renameProfile(0, "Shoot");
  EXPECT_TRUE(rig.requests().empty());
  rig.session->renameProfile(0, "");
  EXPECT_EQ(rig.view.profileNames[0], "Mode 1");
}

// The writers read the cache when they run, not when it changed, so only the last update is sent.
// DPI X is 13 and Y 14. The report config is 0x64 (snap 6, interval 4). The wheel rate is 13 % 9 =
// 4. Each writer re-arms the 2000 ms commit timer, and commitWorker then sends a single commit.
TEST(DeferredWriters, TakeTheLatestCacheValueAndArmTheCommit) {
  Rig rig;
  rig.session->connect();
  rig.session->chooseDpiLevel(1);
  for (int value : {10, 11, 12, 13}) {
    rig.shared.update([&](SettingsCache& c) {
      c.dpiX[1] = value;
      c.dpiY[1] = value + 1;
      c.reportInterval = 4;
      c.angleSnap = 6;
      c.wheelRate = value % 9;
    });
  }
  rig.clear();
  rig.view.timers.clear();
  rig.session->writeDpiXWorker(1);
  rig.session->writeDpiYWorker(1);
  rig.session->writeReportConfigWorker();
  rig.session->writeWheelRateWorker();
  EXPECT_EQ(rig.requests(),
            (std::vector<Bytes>{bytes(rq::writeDpiX(1, 13)), bytes(rq::writeDpiY(1, 14)),
                                bytes(rq::writeReportConfig(0x64)), bytes(rq::writeWheelRate(4))}));
  EXPECT_EQ(rig.view.timers, (std::vector<std::pair<int, int>>(4, {kCommitTimer, 2000})));
  rig.clear();
  rig.session->commitWorker();
  EXPECT_EQ(rig.requests(), std::vector<Bytes>{bytes(rq::commitSettings())});
}

// A notification carrying any tag but the session's changes nothing. With the right tag a profile
// switch sets the active profile, updates the view and arms the show-buttons timer. A DPI switch
// sets the index and, when values come with it, that level's X and Y: 41 steps show as "Y:4100".
// Absent values leave the stored level as it was.
TEST(Notifications, OnlyTheConnectionTagCounts) {
  Rig rig;
  rig.session->connect();
  const std::uint8_t tag = rig.session->connectionTag();
  // If the tag were 255 this wraps to 0, which is never a connection tag, so it stays foreign.
  const std::uint8_t foreign = static_cast<std::uint8_t>(tag + 1);
  const SettingsCache before = rig.shared.cache();

  rig.session->onNotification(device::ProfileSwitched{foreign, 4});
  rig.session->onNotification(device::DpiLevelSwitched{foreign, 3, 40, 41});
  rig.session->onNotification(device::DpiWheelState{foreign, 2, 30, 31, 9});
  const SettingsCache unchanged = rig.shared.cache();
  EXPECT_EQ(unchanged.activeProfile, before.activeProfile);
  EXPECT_EQ(unchanged.dpiIndex, before.dpiIndex);
  EXPECT_EQ(unchanged.dpiX, before.dpiX);
  EXPECT_EQ(unchanged.wheelRate, before.wheelRate);

  rig.session->onNotification(device::ProfileSwitched{tag, 4});
  EXPECT_EQ(rig.shared.cache().activeProfile, 4);
  EXPECT_EQ(rig.view.activeProfiles.back(), 4);
  EXPECT_EQ(rig.view.timers.back().first, kShowButtonsTimer);

  rig.session->onNotification(device::DpiLevelSwitched{tag, 3, 40, 41});
  EXPECT_EQ(rig.shared.cache().dpiIndex, 3);
  EXPECT_EQ(rig.shared.cache().dpiX[3], 40);
  EXPECT_EQ(rig.view.dpi.yTexts[3], "Y:4100");

  rig.session->onNotification(device::DpiLevelSwitched{tag, 0, std::nullopt, std::nullopt});
  EXPECT_EQ(rig.shared.cache().dpiIndex, 0);
  EXPECT_EQ(rig.shared.cache().dpiX[0], before.dpiX[0]);

  rig.session->onNotification(device::DpiWheelState{tag, 2, 30, 31, 9});
  const SettingsCache after = rig.shared.cache();
  EXPECT_EQ(after.dpiIndex, 2);
  EXPECT_EQ(after.dpiX[2], 30);
  EXPECT_EQ(after.dpiY[2], 31);
  EXPECT_EQ(after.wheelRate, 9);
  EXPECT_EQ(rig.view.wheelRate, (std::pair{9, true}));

  // Values from the mouse that name no level or profile are dropped.
  rig.session->onNotification(device::DpiWheelState{tag, 7, 1, 1, 1});
  rig.session->onNotification(device::ProfileSwitched{tag, 9});
  EXPECT_EQ(rig.shared.cache().dpiIndex, 2);
  EXPECT_EQ(rig.shared.cache().activeProfile, 4);
}

// Free room subtracts each non-empty entry's inclusive length, end − start + 1: 0x13, 0x21, 1 and
// 2. An entry with start equal to end and no name still counts as used. The 14-character name
// fills all 28 name bytes with no terminator and still reads whole.
TEST(MacroDirectory, ReadsNamesModesAndFreeRoom) {
  Rig rig(mouseConfig(0x2000));
  auto r = rig.mouse->registers();
  r.macroEnd = 0x1F00;
  rig.mouse->setRegisters(r);
  pokeEntry(*rig.mouse, 0, 0x0800, 0x0812, u"Copy twice", 0x02);
  pokeEntry(*rig.mouse, 5, 0x0900, 0x0920, u"Fourteen chars", 0x03);
  pokeEntry(*rig.mouse, 6, 0x0A00, 0x0A00, u"", 0x01);
  // Erased bytes inside a name read as zero and end it.
  pokeEntry(*rig.mouse, 7, 0x0B00, 0x0B01, u"Ab", 0x01);
  // Bytes 8 and 9 of slot 7 are its name's third code unit, so the 'Z' after them never reaches
  // the name.
  rig.mouse->poke(32 * 7 + 8, 0xFF);
  rig.mouse->poke(32 * 7 + 9, 0xFF);
  rig.mouse->poke(32 * 7 + 10, 'Z');
  rig.session->connect();
  const MacroTable t = rig.shared.macros();
  EXPECT_EQ(t.slots[0].name, "Copy twice");
  EXPECT_EQ(t.slots[0].mode, 0x02);
  EXPECT_EQ(t.slots[5].name, "Fourteen chars");
  EXPECT_EQ(t.slots[5].start, 0x0900);
  EXPECT_EQ(t.slots[5].end, 0x0920);
  EXPECT_FALSE(t.slots[6].empty());
  EXPECT_EQ(t.slots[6].name, "");
  EXPECT_EQ(t.slots[7].name, "Ab");
  EXPECT_EQ(t.free, 0x1F00 - 0x800 - 0x13 - 0x21 - 1 - 2);
}

}  // namespace
}  // namespace vexmo::settings

namespace vexmo::settings {
namespace {

// The interface thread keeps changing the cache and handling notifications
// while a worker connects and runs the deferred writers; run under
// ThreadSanitizer this shows the cache, the view and the connection state are
// shared safely.
TEST(Threads, InterfaceThreadAndWorkerShareTheCache) {
  Rig rig;
  rig.session->connect();
  const std::uint8_t tag = rig.session->connectionTag();
  std::thread worker([&] {
    rig.session->connect();
    rig.session->writeDpiXWorker(0);
    rig.session->writeReportConfigWorker();
    rig.session->commitWorker();
  });
  for (int i = 0; i < 200; ++i) {
    rig.shared.update(
        [&](SettingsCache& c) { c.dpiX[static_cast<std::size_t>(i % 4)] = i % 50 + 1; });
    rig.session->onNotification(device::ProfileSwitched{tag, i % 5});
    rig.session->selectPosition(i % 11);
    (void)rig.shared.cache();
    (void)rig.progress.fraction();
  }
  rig.session->assignButton(3, 8);
  worker.join();
  // After the worker has finished, a rename must still reach the cache.
  rig.session->renameProfile(2, "Race");
  EXPECT_EQ(rig.shared.cache().profileNames[2], "Race");
}

}  // namespace
}  // namespace vexmo::settings

namespace vexmo::settings {
namespace {

// A clean run first records the request order. The rerun sends the same sequence, so adding the
// offset of the second directory read to the mouse's count so far makes the faults start at that
// read. Values read in the first run must survive. A button read that failed leaves the default
// setting.
TEST(FailedReads, LeaveTheCacheAsItWas) {
  Rig rig(mouseConfig(0x2000));
  auto r = rig.mouse->registers();
  r.reportConfig = 0x05;
  r.wheelRate = 4;
  r.dpi[1] = {30, 31};
  r.buttonStatus[0][2] = 0x80;
  r.buttonCode[0][2] = 0xFF32;
  r.macroEnd = 0x1F00;
  rig.mouse->setRegisters(r);
  pokeName(*rig.mouse, profileNameAddress(0), u"Keep");
  // A zero unit after the four units of "Keep" ends the name.
  rig.mouse->poke(profileNameAddress(0) + 8, 0);
  rig.mouse->poke(profileNameAddress(0) + 9, 0);
  pokeEntry(*rig.mouse, 0, 0x0800, 0x0810, u"First", 1);
  pokeEntry(*rig.mouse, 1, 0x0900, 0x0910, u"Second", 1);
  rig.session->connect();
  const SettingsCache before = rig.shared.cache();
  ASSERT_EQ(before.profileNames[0], "Keep");

  // Every exchange fails from the read of the second directory entry on.
  rig.clear();
  rig.session->forgetSettings();
  rig.session->readAllSettings();
  const auto requests = rig.requests();
  const auto second = std::find(requests.begin(), requests.end(), bytes(rq::readMemory(32)));
  ASSERT_NE(second, requests.end());
  auto faults = rig.mouse->config().faults;
  faults.failFrom = rig.mouse->requestCount() + static_cast<int>(second - requests.begin()) + 1;
  rig.mouse->setFaults(faults);
  rig.session->forgetSettings();
  rig.session->readAllSettings();
  const SettingsCache after = rig.shared.cache();
  EXPECT_EQ(after.reportInterval, 5);
  EXPECT_EQ(after.wheelRate, 4);
  EXPECT_EQ(after.dpiX[1], 30);
  EXPECT_EQ(after.dpiY[1], 31);
  EXPECT_EQ(after.macroEnd, 0x1F00);
  EXPECT_EQ(after.profileNames[0], "Keep");
  EXPECT_EQ(after.button(0, 2), (ButtonSetting{0x00, 0xFFFF}));  // a failed button read
  EXPECT_EQ(rig.shared.macros().slots[0].name, "First");         // read before the failure
  EXPECT_TRUE(rig.shared.macros().slots[1].empty());             // the directory read stopped
  EXPECT_FALSE(rig.progress.visible());
}

}  // namespace
}  // namespace vexmo::settings
