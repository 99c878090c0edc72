/*
 * Checks the snapshot file format and its store. Serialising then parsing must give back every
 * field, and parsing must reject bad input with a specific message. differingBytes counts only
 * differences in mouse state. SnapshotStore keeps a limited number of files per device id, each
 * mouse in its own owner-only folder, and does not write through an existing link.
 */
#include "settings/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/crc32.h"
#include "platform/temp_dir.h"

namespace vexmo::settings {
namespace {

// Every field gets a non-default value so any field lost in the round trip breaks the equality;
// the 0x2000-byte image is 0xFF with one byte changed.
Snapshot sample() {
  Snapshot s;
  s.deviceId = 0xBEEF;
  s.savedAt = 1797142629;
  s.reason = "macro removal";
  s.macroEnd = 0x1F00;
  s.activeProfile = 4;
  s.dpiIndex = 3;
  s.reportInterval = 8;
  s.angleSnap = 1;
  s.wheelRate = 9;
  s.dpiX = {8, 16, 32, 63};
  s.dpiY = {4, 16, 32, 0};
  s.buttons[2][6] = {0x80, 0x0812};
  s.buttons[4][10] = {0x80, 0xFF2E};
  s.profileNames = {"Gamin", "", "", "", "Büro"};
  s.image.assign(0x2000, 0xFF);
  s.image[0x0800] = 0x04;
  return s;
}

// The bytes of `s` with one change made after serialising, the checksum
// made right again: what a reader sees of a well-formed file with a bad value.
std::vector<std::uint8_t> withByte(const Snapshot& s, std::size_t at, std::uint8_t value) {
  // The checksum covers everything but its own last four bytes and is stored low byte first;
  // recomputing it leaves only the value checks to reject the file.
  auto bytes = serialiseSnapshot(s);
  bytes[at] = value;
  const auto crc = crc32(std::span(bytes).first(bytes.size() - 4));
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = (crc >> (8 * i)) & 0xFF;
  return bytes;
}

// Clearing the optional wheel rate must survive the round trip too. The fixed header puts the
// signature at bytes 0 to 7 and the version at byte 8. The device id starts at byte 10, low byte
// first, so 0xEF. Byte 20 holds the reason's length.
TEST(SnapshotFile, RoundTripsEveryField) {
  const Snapshot s = sample();
  const auto bytes = serialiseSnapshot(s);
  const auto parsed = parseSnapshot(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, s);
  Snapshot noWheel = s;
  noWheel.wheelRate.reset();
  EXPECT_EQ(parseSnapshot(serialiseSnapshot(noWheel)), noWheel);
  // Fixed layout: signature, version, device id, time, the reason.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VEXMOSNP");
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[10], 0xEF);
  EXPECT_EQ(bytes[20], s.reason.size());
}

TEST(SnapshotFile, RefusesWhatIsNotAWholeSoundSnapshot) {
  const Snapshot s = sample();
  const auto good = serialiseSnapshot(s);
  // The reason starts at byte 21, so the settings block begins right after it; the cases below
  // change its bytes at offsets 2, 3, 4, 5 and 7.
  const std::size_t settings = 21 + s.reason.size();  // the settings block
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  auto truncated = good;
  // Five bytes short is reported as a checksum mismatch, not as a separate length error.
  truncated.resize(good.size() - 5);
  auto flipped = good;
  flipped[0x900] ^= 0x01;
  const Case cases[] = {
      {"empty", {}, "not a snapshot"},
      {"signature", withByte(s, 0, 'X'), "not a snapshot"},
      {"version", withByte(s, 8, 2), "a snapshot of another version"},
      {"checksum", flipped, "the snapshot's checksum does not match"},
      {"truncated", truncated, "the snapshot's checksum does not match"},
      {"reasonNotPrintable", withByte(s, 22, 0x07), "the snapshot holds a value out of range"},
      {"profile", withByte(s, settings + 2, 5), "the snapshot holds a value out of range"},
      {"dpiLevel", withByte(s, settings + 3, 4), "the snapshot holds a value out of range"},
      {"interval", withByte(s, settings + 4, 0), "the snapshot holds a value out of range"},
      {"angle", withByte(s, settings + 5, 8), "the snapshot holds a value out of range"},
      {"wheel", withByte(s, settings + 7, 0x01), "the snapshot holds a value out of range"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseSnapshot(c.bytes, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // One byte more before the checksum, the checksum made right: the image
  // size no longer accounts for every byte.
  auto longer = serialiseSnapshot(s);
  longer.insert(longer.end() - 4, 0x00);
  const auto crc = crc32(std::span(longer).first(longer.size() - 4));
  for (int i = 0; i < 4; ++i)
    longer[longer.size() - 4 + static_cast<std::size_t>(i)] = (crc >> (8 * i)) & 0xFF;
  std::string error;
  EXPECT_FALSE(parseSnapshot(longer, &error));
  EXPECT_EQ(error, "the snapshot goes on after its end");
}

// savedAt and reason never count. Each differing image byte counts one, the changed button code
// counts two and the active profile one, so 2 + 2 + 1 = 5. Cutting the image to 0x1000 counts each
// missing byte and drops the 0x1FFF difference, leaving 4 + 0x1000.
TEST(SnapshotFile, DifferingBytesCountsSettingsAndMemory) {
  const Snapshot s = sample();
  Snapshot other = s;
  EXPECT_EQ(differingBytes(s, other), 0);
  other.savedAt += 5;
  other.reason = "reset";
  EXPECT_EQ(differingBytes(s, other), 0) << "when and why it was saved are not the mouse";
  other.image[0] = 0;
  other.image[0x1FFF] = 0;
  other.buttons[0][0].code = 0x1234;  // both bytes of the code
  other.activeProfile = 0;
  EXPECT_EQ(differingBytes(s, other), 5);
  other.image.resize(0x1000);
  EXPECT_EQ(differingBytes(s, other), 4 + 0x1000);
}

class SnapshotStoreTest : public ::testing::Test {
 protected:
  hid::test::TempDir dir_;
};

// 22 saves at two per second must give 22 distinct files. Only the newest kSnapshotsKept stay,
// listed newest first, so "n21" down to "n2" remain and "n0" and "n1" are gone. Another device id
// is kept and counted apart. The folder is named by the device id in lowercase hex and has only
// owner permissions.
TEST_F(SnapshotStoreTest, KeepsTheNewestTwentyOfEachMouseInNewFiles) {
  SnapshotStore store(dir_.path() / "state" / "snapshots");
  Snapshot s = sample();
  s.image.resize(64);
  for (int i = 0; i < 22; ++i) {
    s.savedAt = 1000 + i / 2;  // two in the same second get two files
    s.reason = "n" + std::to_string(i);
    std::string error;
    ASSERT_TRUE(store.save(s, &error)) << error;
  }
  Snapshot another = s;
  another.deviceId = 0x0001;
  ASSERT_TRUE(store.save(another, nullptr));

  const auto files = store.list(0xBEEF);
  ASSERT_EQ(files.size(), kSnapshotsKept);
  std::vector<std::string> reasons;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    reasons.push_back(parseSnapshot(bytes).value_or(Snapshot{}).reason);
  }
  EXPECT_EQ(reasons.front(), "n21");
  EXPECT_EQ(reasons.back(), "n2");
  EXPECT_EQ(store.list(0x0001).size(), 1u);
  const auto folder = dir_.path() / "state" / "snapshots" / "beef";
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// An existing link already takes the first file name for this time, so the save moves on to the
// next counter and the linked file keeps its text. A store with an empty folder path refuses to
// save and says why.
TEST_F(SnapshotStoreTest, NeverWritesThroughAPlantedLink) {
  const auto folder = dir_.path() / "snapshots" / "beef";
  std::filesystem::create_directories(folder);
  const auto victim = dir_.path() / "victim";
  std::ofstream(victim) << "keep";
  Snapshot s = sample();
  s.savedAt = 77;
  std::filesystem::create_symlink(victim, folder / "000000000077-000.vxsnap");
  SnapshotStore store(dir_.path() / "snapshots");
  const auto saved = store.save(s, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->filename(), "000000000077-001.vxsnap");
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  // No folder at all: said, not crashed.
  std::string error;
  EXPECT_FALSE(SnapshotStore({}).save(s, &error));
  EXPECT_NE(error.find("no folder for snapshots"), std::string::npos);
}

// The state folder from the environment is used only when absolute; otherwise the home folder's
// .local/state is used, and with neither the result is empty.
TEST(SnapshotStoreFolder, FollowsTheXdgStateFolder) {
  EXPECT_EQ(SnapshotStore::userFolder("/x/state", "/home/u"), "/x/state/Vexmo/snapshots");
  EXPECT_EQ(SnapshotStore::userFolder("relative", "/home/u"),
            "/home/u/.local/state/Vexmo/snapshots");
  EXPECT_EQ(SnapshotStore::userFolder(nullptr, nullptr), "");
}

}  // namespace
}  // namespace vexmo::settings
