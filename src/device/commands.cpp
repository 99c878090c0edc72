/*
 * Builds each vendor request as a 9-byte report plus the wait that follows it, sends it through
 * gmlib and decodes the reply. Every builder in `request` goes through `make`, which sets only the
 * bytes the command defines. The operations below pair a builder with either `send`, which
 * addresses a device path, or `exchangeOnHandle`, which uses a raw handle during identification,
 * and then read the reply bytes they need. The composite writes `writeMemory` and `writeMemory32`
 * hold the value of `lib.access` for the whole call, load a block in chunks through `loadChunks`
 * and then commit it.
 */
#include "device/commands.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace vexmo::device {
namespace request {
namespace {

// A request with the given (byte number, value) pairs; other bytes are 0.
Request make(std::initializer_list<std::pair<int, unsigned>> bytes, int delayMs) {
  // Every byte that `bytes` does not name stays 0, because `Request::bytes` is value-initialised.
  Request out;
  // Each value is cut to 8 bits, so a level or profile above 255 wraps; for example, 0x1FF is sent
  // as 0xFF.
  for (const auto& [index, value] : bytes) out.bytes[index] = static_cast<std::uint8_t>(value);
  out.delayMs = delayMs;
  return out;
}

// Only the low 16 bits of an address are sent. For 0x12345, `low` gives 0x45, `high` gives 0x23,
// and the 0x1 above them is dropped.
std::uint8_t low(std::uint32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint32_t value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// This is the wait after each register read or write. `kMemoryWriteDelayMs` is the wait after a
// single memory write, a chunk load or a 32-byte commit.
constexpr int kRegisterDelayMs = 10;
constexpr int kMemoryWriteDelayMs = 1;

}  // namespace

Request productPreamble() {
  return make({{1, kCmdPreamble}, {2, 0x01}, {3, 0x00}}, 8);
}
Request identify() {
  return make({{1, kCmdIdentify}, {2, 0x00}, {3, 0x1A}}, 8);
}
// The tag read and the tag write share `kCmdTag`, and byte 2 tells them apart (0x00 to read, 0x02
// to write). The tag comes back in reply byte 7.
Request readTag() {
  return make({{1, kCmdTag}, {2, 0x00}, {3, 0x00}, {8, kTrailer}}, 10);
}
Request setTag(std::uint8_t tag) {
  return make({{1, kCmdTag}, {2, 0x02}, {3, tag}, {8, kTrailer}}, 10);
}
// The commit waits 150 ms, far longer than any other request, before the transport goes on.
Request commitSettings() {
  return make({{1, kCmdRegister}, {2, kRegCommit}, {8, kTrailer}}, 150);
}
Request readDpiLevel(int level) {
  return make({{1, kCmdRegister}, {2, kRegDpi}, {3, 0x00}, {4, unsigned(level)}}, kRegisterDelayMs);
}
// X and Y share `kRegDpi` with the write bit set. Byte 3 picks the axis (0x00 for X here, 0x01 in
// `writeDpiY`), byte 4 the level and byte 5 the value.
Request writeDpiX(int level, std::uint8_t value) {
  return make({{1, kCmdRegister},
               {2, kRegWrite | kRegDpi},
               {3, 0x00},
               {4, unsigned(level)},
               {5, value},
               {8, kTrailer}},
              kRegisterDelayMs);
}
Request writeDpiY(int level, std::uint8_t value) {
  return make({{1, kCmdRegister},
               {2, kRegWrite | kRegDpi},
               {3, 0x01},
               {4, unsigned(level)},
               {5, value},
               {8, kTrailer}},
              kRegisterDelayMs);
}
Request readButton(int profile, int buttonId) {
  return make({{1, kCmdRegister}, {2, kRegButton}, {3, unsigned(profile)}, {4, unsigned(buttonId)}},
              kRegisterDelayMs);
}
// Byte 5 carries the assignment flag in bit 7, the same bit that `ButtonSetting::assigned` tests.
// The code goes little-endian in bytes 6 and 7, so 0x01A4 is sent as 0xA4 and then 0x01.
Request writeButton(int profile, int buttonId, bool assigned, std::uint16_t code) {
  return make({{1, kCmdRegister},
               {2, kRegWrite | kRegButton},
               {3, unsigned(profile)},
               {4, unsigned(buttonId)},
               {5, assigned ? 0x80u : 0x00u},
               {6, low(code)},
               {7, high(code)},
               {8, kTrailer}},
              kRegisterDelayMs);
}
Request readDpiIndex() {
  return make({{1, kCmdRegister}, {2, kRegDpiIndex}}, kRegisterDelayMs);
}
Request writeDpiIndex(int index) {
  return make(
      {{1, kCmdRegister}, {2, kRegWrite | kRegDpiIndex}, {3, unsigned(index)}, {8, kTrailer}},
      kRegisterDelayMs);
}
Request readProfile() {
  return make({{1, kCmdRegister}, {2, kRegProfile}, {3, 0x02}, {4, kTrailer}}, kRegisterDelayMs);
}
Request writeProfile(int profile) {
  return make(
      {{1, kCmdRegister}, {2, kRegWrite | kRegProfile}, {3, unsigned(profile)}, {8, kTrailer}},
      kRegisterDelayMs);
}
Request readMacroEnd() {
  return make({{1, kCmdRegister}, {2, kRegMacroEnd}}, kRegisterDelayMs);
}
// The end address goes little-endian in bytes 3 and 4, with the same split as memory addresses.
Request writeMacroEnd(std::uint16_t end) {
  return make({{1, kCmdRegister},
               {2, kRegWrite | kRegMacroEnd},
               {3, low(end)},
               {4, high(end)},
               {8, kTrailer}},
              kRegisterDelayMs);
}
Request readReportConfig() {
  return make({{1, kCmdRegister}, {2, kRegReportConfig}}, kRegisterDelayMs);
}
Request writeReportConfig(std::uint8_t value) {
  return make({{1, kCmdRegister}, {2, kRegWrite | kRegReportConfig}, {3, value}}, kRegisterDelayMs);
}
// A memory read is sent with no wait, unlike every memory write.
Request readMemory(std::uint32_t address) {
  return make({{1, kCmdMemory},
               {2, kMemRead},
               {3, low(address)},
               {4, high(address)},
               {5, 0},
               {6, 0},
               {7, 0},
               {8, kTrailer}},
              0);
}
Request writeMemoryByte(std::uint32_t address, std::uint8_t value) {
  return make({{1, kCmdMemory},
               {2, kMemWriteByte},
               {3, low(address)},
               {4, high(address)},
               {5, 0},
               {6, value},
               {7, 0},
               {8, kTrailer}},
              kMemoryWriteDelayMs);
}
Request writeMemoryWord(std::uint32_t address, std::uint8_t first, std::uint8_t second) {
  return make({{1, kCmdMemory},
               {2, kMemWriteWord},
               {3, low(address)},
               {4, high(address)},
               {5, 0},
               {6, first},
               {7, second},
               {8, kTrailer}},
              kMemoryWriteDelayMs);
}
// Copies at most six bytes of `data` into bytes 3 to 8, and any shorter data leaves the rest 0.
// The two-byte chunk 0x09 therefore fills only bytes 3 and 4. No trailer is set, because byte 8
// can hold data.
Request loadBlock(std::uint8_t chunkCode, std::span<const std::uint8_t> data) {
  Request out = make({{1, kCmdMemory}, {2, chunkCode}}, kMemoryWriteDelayMs);
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 6), out.bytes.begin() + 3);
  return out;
}
// Byte 6 holds the number of bytes the chunks loaded, and the wait grows with that count through
// `commitBlockDelayMs`.
Request commitBlock(std::uint32_t address, int count) {
  return make({{1, kCmdMemory},
               {2, kMemCommitBlock},
               {3, low(address)},
               {4, high(address)},
               {5, 0},
               {6, unsigned(count)},
               {8, kTrailer}},
              commitBlockDelayMs(count));
}
// Carries no count, and its wait is the fixed memory-write wait whatever the block holds.
Request commitBlock32(std::uint32_t address) {
  return make({{1, kCmdMemory},
               {2, kMemCommitBlock32},
               {3, low(address)},
               {4, high(address)},
               {5, 0},
               {8, kTrailer}},
              kMemoryWriteDelayMs);
}
Request readWheelRate() {
  return make({{1, kCmdWheel}, {2, 0x00}}, 10);
}
Request listRefreshPing() {
  return make({{1, kCmdWheel}, {2, 0x01}, {3, 0x01}}, 10);
}
Request writeWheelRate(std::uint8_t rate) {
  return make({{1, kCmdWheel}, {2, 0x02}, {3, rate}, {4, kTrailer}}, 10);
}

// The wait rises in steps of six bytes, the chunk size: 1 to 6 bytes wait 1 ms, 7 to 12 wait 2, 13
// to 18 wait 3, 19 to 24 wait 6, 25 to 30 wait 9, and anything larger waits 10. A count of 0 or
// less falls into the first step.
int commitBlockDelayMs(int count) {
  if (count <= 6) return 1;
  if (count <= 12) return 2;
  if (count <= 18) return 3;
  if (count <= 24) return 6;
  if (count <= 30) return 9;
  return 10;
}

}  // namespace request

namespace {

// Sends `req` to the mouse at `path`; the reply lands in `reply`.
bool send(gmlib& lib, const std::string& path, Request req, Report& reply) {
  // Callers read `reply` only when this returns true. A request's wait is passed on to the
  // transport with its bytes.
  return lib.sendCommand(path, req.bytes, reply, req.delayMs);
}

// For commands whose reply the caller does not need; the reply is thrown away.
bool send(gmlib& lib, const std::string& path, Request req) {
  Report reply{};
  return send(lib, path, req, reply);
}

// Sends `req` and returns reply byte `index`, or nothing.
std::optional<std::uint8_t> replyByte(gmlib& lib, const std::string& path, Request req, int index) {
  Report reply{};
  if (!send(lib, path, req, reply)) return std::nullopt;
  // The byte is taken only after a successful exchange, so a failed one yields nothing rather than
  // a stale 0.
  return reply[index];
}

bool exchangeOnHandle(gmlib& lib, hid::Handle handle, Request req, Report& reply) {
  // Identification addresses the handle that discovery holds instead of a path, and passes the
  // report length explicitly.
  return lib.exchangeReport(req.bytes, reply, handle, kReportLength, req.delayMs);
}

}  // namespace

bool productPreamble(gmlib& lib, hid::Handle handle) {
  Report reply{};
  // The preamble's reply is ignored; only the success of the exchange is returned.
  return exchangeOnHandle(lib, handle, request::productPreamble(), reply);
}

std::optional<Report> identify(gmlib& lib, hid::Handle handle) {
  Report reply{};
  if (!exchangeOnHandle(lib, handle, request::identify(), reply)) return std::nullopt;
  return reply;
}

std::optional<std::uint8_t> readTag(gmlib& lib, const std::string& path) {
  return replyByte(lib, path, request::readTag(), 7);
}

bool setTag(gmlib& lib, const std::string& path, std::uint8_t tag) {
  return send(lib, path, request::setTag(tag));
}

bool commitSettings(gmlib& lib, const std::string& path) {
  return send(lib, path, request::commitSettings());
}

std::optional<DpiValues> readDpiLevel(gmlib& lib, const std::string& path, int level) {
  Report reply{};
  if (!send(lib, path, request::readDpiLevel(level), reply)) return std::nullopt;
  // A Y of 0 in the reply becomes X. With bytes 2 and 3 as 0x20 and 0x00 the result is {0x20,
  // 0x20}; with 0x20 and 0x30 it is {0x20, 0x30}.
  return DpiValues{reply[2], reply[3] == 0 ? reply[2] : reply[3]};
}

bool writeDpiX(gmlib& lib, const std::string& path, int level, std::uint8_t value) {
  return send(lib, path, request::writeDpiX(level, value));
}

bool writeDpiY(gmlib& lib, const std::string& path, int level, std::uint8_t value) {
  return send(lib, path, request::writeDpiY(level, value));
}

ButtonSetting readButton(gmlib& lib, const std::string& path, int profile, int buttonId) {
  Report reply{};
  const bool ok = send(lib, path, request::readButton(profile, buttonId), reply);
  // The 1 ms pause runs even after a failed exchange, so repeated button reads stay spaced either
  // way.
  lib.pacer().pauseMs(1);
  ButtonSetting setting;
  if (ok) {
    // On failure the status stays 0, so `assigned()` is false and the code keeps 0xFFFF. On
    // success the code is read little-endian from bytes 3 and 4, but only when bit 7 of the status
    // is set.
    setting.status = reply[2];
    if (setting.assigned()) setting.code = static_cast<std::uint16_t>(reply[3] | reply[4] << 8);
  }
  return setting;
}

bool writeButton(gmlib& lib, const std::string& path, int profile, int buttonId, bool assigned,
                 std::uint16_t code) {
  return send(lib, path, request::writeButton(profile, buttonId, assigned, code));
}

std::optional<int> readDpiIndex(gmlib& lib, const std::string& path) {
  const auto value = replyByte(lib, path, request::readDpiIndex(), 2);
  if (!value) return std::nullopt;
  // Any reply above 3 is capped, so a reply of 5 gives 3.
  return std::min<int>(*value, 3);
}

bool writeDpiIndex(gmlib& lib, const std::string& path, int index) {
  return send(lib, path, request::writeDpiIndex(index));
}

std::optional<int> readProfile(gmlib& lib, const std::string& path) {
  const auto value = replyByte(lib, path, request::readProfile(), 2);
  if (!value) return std::nullopt;
  // The result is always 0 to 4; a reply of 7 gives 2.
  return *value % 5;
}

bool writeProfile(gmlib& lib, const std::string& path, int profile) {
  return send(lib, path, request::writeProfile(profile));
}

std::optional<std::uint16_t> readMacroEnd(gmlib& lib, const std::string& path) {
  Report reply{};
  if (!send(lib, path, request::readMacroEnd(), reply)) return std::nullopt;
  // Little-endian: bytes 2 and 3 as 0x10 and 0x02 give 0x0210.
  return static_cast<std::uint16_t>(reply[2] | reply[3] << 8);
}

bool writeMacroEnd(gmlib& lib, const std::string& path, std::uint16_t end) {
  return send(lib, path, request::writeMacroEnd(end));
}

std::optional<std::uint8_t> readReportConfig(gmlib& lib, const std::string& path) {
  return replyByte(lib, path, request::readReportConfig(), 2);
}

bool writeReportConfig(gmlib& lib, const std::string& path, std::uint8_t value) {
  return send(lib, path, request::writeReportConfig(value));
}

bool readMemory(gmlib& lib, const std::string& path, std::uint32_t address, Report& reply) {
  return send(lib, path, request::readMemory(address), reply);
}

bool writeMemoryByte(gmlib& lib, const std::string& path, std::uint32_t address,
                     std::uint8_t value) {
  return send(lib, path, request::writeMemoryByte(address, value));
}

bool writeMemoryWord(gmlib& lib, const std::string& path, std::uint32_t address, std::uint8_t first,
                     std::uint8_t second) {
  return send(lib, path, request::writeMemoryWord(address, first, second));
}

bool loadBlock(gmlib& lib, const std::string& path, std::uint8_t chunkCode,
               std::span<const std::uint8_t> data) {
  return send(lib, path, request::loadBlock(chunkCode, data));
}

bool commitBlock(gmlib& lib, const std::string& path, std::uint32_t address, int count) {
  return send(lib, path, request::commitBlock(address, count));
}

bool commitBlock32(gmlib& lib, const std::string& path, std::uint32_t address) {
  return send(lib, path, request::commitBlock32(address));
}

std::optional<std::uint8_t> readWheelRate(gmlib& lib, const std::string& path) {
  // The wheel rate comes from reply byte 3, not byte 2 as in the register reads.
  return replyByte(lib, path, request::readWheelRate(), 3);
}

bool listRefreshPing(gmlib& lib, const std::string& path) {
  return send(lib, path, request::listRefreshPing());
}

bool writeWheelRate(gmlib& lib, const std::string& path, std::uint8_t rate) {
  return send(lib, path, request::writeWheelRate(rate));
}

namespace {

// Loads the chunks that cover `data` (all six for a full block).
bool loadChunks(gmlib& lib, const std::string& path, std::span<const std::uint8_t> data) {
  // Chunks are taken in table order, and the loop stops at the first chunk that starts past the
  // data. For 10 bytes, chunk 0x03 takes bytes 0 to 5 and chunk 0x05 takes bytes 6 to 9, with its
  // last two bytes sent as 0. Chunk 0x06 starts at 12, so the loop ends there.
  for (const auto& chunk : kBlockChunks) {
    if (chunk.first >= static_cast<int>(data.size())) break;
    const auto size = std::min<std::size_t>(chunk.size, data.size() - chunk.first);
    if (!loadBlock(lib, path, chunk.code, data.subspan(chunk.first, size))) return false;
  }
  return true;
}

}  // namespace

bool writeMemory(gmlib& lib, const std::string& path, std::uint32_t address,
                 std::span<const std::uint8_t> data) {
  const int count = static_cast<int>(data.size());
  // This check comes before `lib.access`, so a rejected size touches nothing.
  if (count == 0 || count > kBlockSize) return false;
  // The value from `lib.access` is kept until return, so it spans every request below. When it
  // tests false, nothing is sent.
  const auto access = lib.access(path);
  if (!access) return false;
  // One byte and two bytes use the direct writes. Three bytes or more go through the chunks and
  // `commitBlock`, whose count byte carries the size.
  if (count == 1) return writeMemoryByte(lib, path, address, data[0]);
  if (count == 2) {
    const bool ok = writeMemoryWord(lib, path, address, data[0], data[1]);
    // Only the word write adds a 1 ms pause after itself, and the pause does not change the
    // result.
    lib.pacer().pauseMs(1);
    return ok;
  }
  // Because of `&&`, the commit is sent only after every needed chunk has loaded.
  return loadChunks(lib, path, data) && commitBlock(lib, path, address, count);
}

bool writeMemory32(gmlib& lib, const std::string& path, std::uint32_t address,
                   std::span<const std::uint8_t> data) {
  // Unlike `writeMemory`, this accepts only a full 32-byte block, and its commit carries no count.
  if (data.size() != kBlockSize) return false;
  const auto access = lib.access(path);
  if (!access) return false;
  return loadChunks(lib, path, data) && commitBlock32(lib, path, address);
}

}  // namespace vexmo::device
