/*
 * Checks the backup format through its entry points: appendArchiveString and readArchiveString for
 * length-prefixed UTF-16 strings, serialiseBackup for writing, and parseBackup for reading. The
 * parse tests also check which BackupError each truncated file or corrupted byte yields. The byte
 * offsets used below follow the header layout: a 20-byte signature string, a 24-byte date string,
 * then 32-bit little-endian fields from offset 44.
 */
#include "settings/backup_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmo::settings {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills every field with distinct values and an image whose byte i is the low byte of i * 7, so a
// shifted byte shows up. For example, 36 * 7 = 252, while 37 * 7 = 259 wraps to 3.
BackupContents sample(int memorySize) {
  BackupContents c;
  c.date = "2026-12-12";
  c.memorySize = memorySize;
  c.reportInterval = 2;
  c.wheelRate = 5;
  c.dpiX = {4, 8, 16, 32};
  c.dpiY = {4, 9, 16, 30};
  c.image.resize(static_cast<std::size_t>(memorySize));
  for (std::size_t i = 0; i < c.image.size(); ++i) c.image[i] = static_cast<std::uint8_t>(i * 7);
  return c;
}

struct LengthCase {
  std::size_t length;
  Bytes prefix;
};

TEST(ArchiveString, UsesTheOneThreeAndSevenByteLengthForms) {
  // After the FF FE FF marker, a length under 255 takes one byte, a length up to 0xFFFE takes FF
  // plus 16 bits, and anything larger takes FF FF FF plus 32 bits, all little-endian. 70000 is
  // 0x11170, hence 70 11 01 00.
  const LengthCase cases[] = {
      {0, {0xFF, 0xFE, 0xFF, 0x00}},
      {8, {0xFF, 0xFE, 0xFF, 0x08}},
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    std::u16string text(c.length, u'\u00E9');
    Bytes out;
    appendArchiveString(out, text);
    ASSERT_EQ(out.size(), c.prefix.size() + 2 * c.length);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
    // Reading must give back the text and move offset exactly to the end of what was written.
    std::size_t offset = 0;
    EXPECT_EQ(readArchiveString(out, offset), text) << c.length;
    EXPECT_EQ(offset, out.size());
  }
}

TEST(ArchiveString, RefusesBadPrefixesAndShortText) {
  const Bytes cases[] = {
      {},
      {0xFF, 0xFE},
      {0x08, 0x41, 0x42},                                            // a narrow string
      {0xFF, 0xFF, 0xFE, 0x01, 0x41, 0x00},                          // wrong marker
      {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00},                          // one unit of two
      {0xFF, 0xFE, 0xFF, 0xFF, 0x00},                                // cut 16-bit length
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 4 G units
  };
  for (const Bytes& bytes : cases) {
    std::size_t offset = 0;
    EXPECT_EQ(readArchiveString(bytes, offset), std::nullopt);
    // A refused string leaves offset where it was.
    EXPECT_EQ(offset, 0u);
  }
}

TEST(BackupFile, EightKilobyteBackupHasTheFixedHeader) {
  const Bytes file = serialiseBackup(sample(0x2000));
  // 8280 is the 88-byte header plus the 0x2000 = 8192-byte image.
  ASSERT_EQ(file.size(), 8280u);
  const Bytes header{
      0xFF, 0xFE, 0xFF, 0x08, '_',  0,    '@',  0,   '_', 0,   'M',  0,    'B', 0,   'F', 0,   '3',
      0,    '_',  0,    0xFF, 0xFE, 0xFF, 0x0A, '2', 0,   '0', 0,    '2',  0,   '6', 0,   '-', 0,
      '1',  0,    '2',  0,    '-',  0,    '1',  0,   '2', 0,   0x00, 0x20, 0,   0,  // memory size
      2,    0,    0,    0,  // report interval
      5,    0,    0,    0,  // wheel rate
      4,    0,    0,    0,    4,    0,    0,    0,   8,   0,   0,    0,    9,   0,   0,   0,   16,
      0,    0,    0,    16,   0,    0,    0,    32,  0,   0,   0,    30,   0,   0,   0};
  ASSERT_EQ(header.size(), 88u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 88), header);
  // The image starts right after the header, so its first bytes are 0 * 7 and 1 * 7.
  EXPECT_EQ(file[88], 0);
  EXPECT_EQ(file[89], 7);
}

TEST(BackupFile, RoundTrips) {
  for (int size : {0x2000, 0x3000, 0x8000}) {
    const BackupContents contents = sample(size);
    const BackupParse parsed = parseBackup(serialiseBackup(contents));
    EXPECT_EQ(parsed.error, BackupError::None);
    EXPECT_EQ(parsed.contents, contents);
  }
}

TEST(BackupFile, TrailingBytesAreIgnored) {
  Bytes file = serialiseBackup(sample(0x2000));
  file.push_back(0x55);
  EXPECT_EQ(parseBackup(file).error, BackupError::None);
}

TEST(BackupFile, EveryShortenedFileIsRefused) {
  const Bytes file = serialiseBackup(sample(0x2000));
  // Every cut within the first 100 bytes is tried, then every 997th, which can step over the last
  // one. That is why the file minus its final byte is checked separately below.
  for (std::size_t size = 0; size < file.size(); size += (size < 100 ? 1 : 997)) {
    const BackupParse parsed = parseBackup(std::span(file).first(size));
    EXPECT_NE(parsed.error, BackupError::None) << size;
  }
  EXPECT_NE(parseBackup(std::span(file).first(file.size() - 1)).error, BackupError::None);
  // Cut inside the signature: not a backup; cut after it: corrupt.
  EXPECT_EQ(parseBackup(std::span(file).first(10)).error, BackupError::NotABackup);
  // Offset 10 falls inside the signature (bytes 0 to 19), and 30 falls inside the date (bytes 20
  // to 43).
  EXPECT_EQ(parseBackup(std::span(file).first(30)).error, BackupError::Corrupt);
  // The memory size is known once the header got that far.
  EXPECT_EQ(parseBackup(std::span(file).first(60)).memorySize, 0x2000);
}

struct CorruptCase {
  std::size_t offset;
  std::uint8_t value;
  BackupError error;
};

TEST(BackupFile, RefusesFieldsThatDoNotParse) {
  const Bytes good = serialiseBackup(sample(0x2000));
  // Offset 3 is the signature's length byte and 20 the first byte of the date's marker. 45 to 47
  // are the upper bytes of the memory size and 48 is the report interval. 53 is the second byte of
  // the wheel rate, and 57 the second byte of level 0's X DPI.
  const CorruptCase cases[] = {
      {5, 'X', BackupError::NotABackup},   // signature text
      {3, 0x09, BackupError::NotABackup},  // signature length
      {20, 0x00, BackupError::Corrupt},    // date string marker
      {47, 0x80, BackupError::Corrupt},    // negative memory size
      {46, 0x01, BackupError::Corrupt},    // memory size beyond 64 KB
      {45, 0x30, BackupError::Corrupt},    // 12 KB announced, 8 KB present
      {48, 0x00, BackupError::Corrupt},    // report interval 0
      {48, 0x09, BackupError::Corrupt},    // report interval 9
      {53, 0x01, BackupError::Corrupt},    // wheel rate 256
      {57, 0x01, BackupError::Corrupt},    // DPI X of level 0 is 256
  };
  for (const auto& c : cases) {
    Bytes file = good;
    file[c.offset] = c.value;
    EXPECT_EQ(parseBackup(file).error, c.error) << "offset " << c.offset;
  }
  // A date whose 32-bit length runs far past the end of the file.
  Bytes file = good;
  // Bytes 23 to 25 turn the date's one-byte length into the escapes for a 32-bit length, which is
  // then read from the date's own text.
  file[23] = 0xFF;
  file[24] = 0xFF;
  file[25] = 0xFF;
  EXPECT_EQ(parseBackup(file).error, BackupError::Corrupt);
}

}  // namespace
}  // namespace vexmo::settings
