// The vendor command set: the exact request of every command with the wait
// (`delayMs`) the transport observes after sending it, the operations that
// send them to a mouse and decode the reply, and the composite memory writes.
//
// Request bytes a command does not define are sent as 0. Addresses are sent
// as their low 16 bits. Every operation returns false (or nothing) when the
// exchange fails; reply values are used only after a successful exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/gmlib.h"
#include "device/report.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::device {

// Command codes (byte 1 of a request).
inline constexpr std::uint8_t kCmdTag = 0x00;
inline constexpr std::uint8_t kCmdRegister = 0x01;
inline constexpr std::uint8_t kCmdMemory = 0x02;
inline constexpr std::uint8_t kCmdWheel = 0x07;
inline constexpr std::uint8_t kCmdPreamble = 0x08;
inline constexpr std::uint8_t kCmdIdentify = 0x09;

// Register numbers (byte 2 of a register command; bit 7 set means write).
inline constexpr std::uint8_t kRegWrite = 0x80;
inline constexpr std::uint8_t kRegCommit = 0x02;
inline constexpr std::uint8_t kRegDpi = 0x03;
inline constexpr std::uint8_t kRegButton = 0x05;
inline constexpr std::uint8_t kRegDpiIndex = 0x07;
inline constexpr std::uint8_t kRegProfile = 0x08;
inline constexpr std::uint8_t kRegMacroEnd = 0x0A;
inline constexpr std::uint8_t kRegReportConfig = 0x0B;

// Memory sub-commands (byte 2 of a memory command).
inline constexpr std::uint8_t kMemRead = 0x00;
inline constexpr std::uint8_t kMemWriteByte = 0x01;
inline constexpr std::uint8_t kMemWriteWord = 0x02;
inline constexpr std::uint8_t kMemCommitBlock = 0x04;
inline constexpr std::uint8_t kMemCommitBlock32 = 0x0A;

// Chunk codes of `loadBlock` and the first block byte each carries: six
// bytes each, except the last chunk, which carries block bytes 30 and 31.
struct BlockChunk {
  std::uint8_t code;
  int first;
  int size;
};
inline constexpr BlockChunk kBlockChunks[] = {
    {0x03, 0, 6}, {0x05, 6, 6}, {0x06, 12, 6}, {0x07, 18, 6}, {0x08, 24, 6}, {0x09, 30, 2},
};
inline constexpr int kBlockSize = 32;

// Identify reply byte 2 of a supported mouse.
inline constexpr std::uint8_t kIdentifyAnswers[] = {0x15, 0x76};

// A request ready for the transport: the 9 bytes and the wait after sending.
struct Request {
  Report bytes{};
  int delayMs = 0;
};

// Request builders, one per command (named after the command).
namespace request {
Request productPreamble();
Request identify();
Request readTag();
Request setTag(std::uint8_t tag);
Request commitSettings();
Request readDpiLevel(int level);
Request writeDpiX(int level, std::uint8_t value);
Request writeDpiY(int level, std::uint8_t value);
Request readButton(int profile, int buttonId);
Request writeButton(int profile, int buttonId, bool assigned, std::uint16_t code);
Request readDpiIndex();
Request writeDpiIndex(int index);
Request readProfile();
Request writeProfile(int profile);
Request readMacroEnd();
Request writeMacroEnd(std::uint16_t end);
Request readReportConfig();
Request writeReportConfig(std::uint8_t value);
Request readMemory(std::uint32_t address);
Request writeMemoryByte(std::uint32_t address, std::uint8_t value);
Request writeMemoryWord(std::uint32_t address, std::uint8_t first, std::uint8_t second);
// `data` holds the chunk's bytes (six, or two for chunk 0x09); missing bytes
// are sent as 0.
Request loadBlock(std::uint8_t chunkCode, std::span<const std::uint8_t> data);
Request commitBlock(std::uint32_t address, int count);
Request commitBlock32(std::uint32_t address);
Request readWheelRate();
Request listRefreshPing();
Request writeWheelRate(std::uint8_t rate);

// The wait after `commitBlock` for a block of `count` bytes.
int commitBlockDelayMs(int count);
}  // namespace request

// Identification, on the handle discovery holds.
bool productPreamble(gmlib& lib, hid::Handle handle);
// The identify reply (bits 6 and 7 of byte 1 cleared), or nothing.
std::optional<Report> identify(gmlib& lib, hid::Handle handle);

// DPI values of one level, in DPI steps.
struct DpiValues {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  friend bool operator==(const DpiValues&, const DpiValues&) = default;
};

// A button's setting: status bit 7 set means `code` is assigned; otherwise
// the button keeps its built-in behaviour and `code` is 0xFFFF.
struct ButtonSetting {
  std::uint8_t status = 0;
  std::uint16_t code = 0xFFFF;
  bool assigned() const { return (status & 0x80) != 0; }
  friend bool operator==(const ButtonSetting&, const ButtonSetting&) = default;
};

// The connection tag (reply byte 7).
std::optional<std::uint8_t> readTag(gmlib& lib, const std::string& path);
bool setTag(gmlib& lib, const std::string& path, std::uint8_t tag);
bool commitSettings(gmlib& lib, const std::string& path);
// X and Y of `level`; a Y of 0 in the reply means Y equals X.
std::optional<DpiValues> readDpiLevel(gmlib& lib, const std::string& path, int level);
bool writeDpiX(gmlib& lib, const std::string& path, int level, std::uint8_t value);
bool writeDpiY(gmlib& lib, const std::string& path, int level, std::uint8_t value);
// Sleeps 1 ms after the exchange. A failed exchange yields status 0 (no
// assignment) and code 0xFFFF.
ButtonSetting readButton(gmlib& lib, const std::string& path, int profile, int buttonId);
bool writeButton(gmlib& lib, const std::string& path, int profile, int buttonId, bool assigned,
                 std::uint16_t code);
// Active DPI level, capped at 3.
std::optional<int> readDpiIndex(gmlib& lib, const std::string& path);
bool writeDpiIndex(gmlib& lib, const std::string& path, int index);
// Active profile, reply byte modulo 5.
std::optional<int> readProfile(gmlib& lib, const std::string& path);
bool writeProfile(gmlib& lib, const std::string& path, int profile);
std::optional<std::uint16_t> readMacroEnd(gmlib& lib, const std::string& path);
bool writeMacroEnd(gmlib& lib, const std::string& path, std::uint16_t end);
std::optional<std::uint8_t> readReportConfig(gmlib& lib, const std::string& path);
bool writeReportConfig(gmlib& lib, const std::string& path, std::uint8_t value);
// The whole reply; bytes 2 to 8 are the 7 memory bytes from `address` on.
bool readMemory(gmlib& lib, const std::string& path, std::uint32_t address, Report& reply);
bool writeMemoryByte(gmlib& lib, const std::string& path, std::uint32_t address,
                     std::uint8_t value);
bool writeMemoryWord(gmlib& lib, const std::string& path, std::uint32_t address, std::uint8_t first,
                     std::uint8_t second);
bool loadBlock(gmlib& lib, const std::string& path, std::uint8_t chunkCode,
               std::span<const std::uint8_t> data);
bool commitBlock(gmlib& lib, const std::string& path, std::uint32_t address, int count);
bool commitBlock32(gmlib& lib, const std::string& path, std::uint32_t address);
std::optional<std::uint8_t> readWheelRate(gmlib& lib, const std::string& path);
bool listRefreshPing(gmlib& lib, const std::string& path);
bool writeWheelRate(gmlib& lib, const std::string& path, std::uint8_t rate);

// Writes data.size() bytes (0 to 32) at `address`: one byte or word write,
// or loaded chunks and a block commit. Zero bytes, or more than 32, send
// nothing and return false. Stops at the first failing chunk.
bool writeMemory(gmlib& lib, const std::string& path, std::uint32_t address,
                 std::span<const std::uint8_t> data);
// Writes exactly 32 bytes with all six chunks and `commitBlock32`; any other
// size sends nothing and returns false.
bool writeMemory32(gmlib& lib, const std::string& path, std::uint32_t address,
                   std::span<const std::uint8_t> data);

}  // namespace vexmo::device
