// Text lines of the remote-device protocol (version 1): formatting and
// parsing shared by the client backend and the server.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace vexmo::hid::remote {

inline constexpr int kProtocolVersion = 1;

// Byte strings: two hex digits per byte, "-" for none.
std::string toHex(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

// A path is a non-empty token without spaces or control characters.
bool isValidPath(std::string_view path);

// Fields of a line separated by single spaces; nothing when a field is empty
// (two spaces in a row, a leading or trailing space) or the line is empty.
std::optional<std::vector<std::string_view>> splitFields(std::string_view line);

// A decimal number without sign or leading '+' in [0, max].
std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t max);

// One reply of the command connection.
struct Reply {
  enum class Status { Ok, Err, Malformed };
  Status status = Status::Malformed;
  std::vector<std::uint8_t> bytes;  // OK <bytes>
  std::string text;                 // the text of ERR
};

// What an OK carries for the request it answers.
enum class OkPayload {
  None,     // OK
  Bytes,    // OK <bytes>
  Version,  // OK <version> (the answer to HELLO), kept in `bytes` as one byte
};

Reply parseReply(std::string_view line, OkPayload payload);

std::string formatDevLine(const InterfaceInfo& info);
std::optional<InterfaceInfo> parseDevLine(std::string_view line);

std::string formatEventLine(const Event& event);
std::optional<Event> parseEventLine(std::string_view line);

}  // namespace vexmo::hid::remote
