/*
 * Formats and parses the text lines of the remote protocol for both the client and the server.
 * Every parser is strict: an empty field, a wrong field count, a bad hex digit or an out-of-range
 * number yields nothing, or a Malformed reply, and nothing partial. Byte strings travel as
 * lower-case hex, and a lone "-" means no bytes.
 */
#include "platform/hid/remote_protocol.h"

#include <charconv>

namespace vexmo::hid::remote {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint16_t> parse16(std::string_view text) {
  // Values above 65535 are rejected rather than wrapped, so "65536" yields nothing.
  const auto v = parseDecimal(text, 0xFFFF);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

}  // namespace

std::string toHex(std::span<const std::uint8_t> bytes) {
  // An empty string would leave an empty field, which splitFields rejects, so "-" stands for no
  // bytes.
  if (bytes.empty()) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // For example, {0x0a, 0xff} becomes "0aff".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
  if (text == "-") return std::vector<std::uint8_t>{};
  // Upper-case digits are accepted too; an odd length such as "0a1" is rejected.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]);
    const int lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

bool isValidPath(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // Rejects space, every control byte and DEL; bytes of 0x80 and above pass.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::optional<std::vector<std::string_view>> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = line.find(' ', start);
    // When no space remains, space is npos and the substring runs to the end of the line. For
    // example, "OK 0a" gives "OK" and "0a", while "OK  0a" hits an empty field and yields nothing.
    const std::string_view field = line.substr(start, space - start);
    if (field.empty()) return std::nullopt;
    fields.push_back(field);
    if (space == std::string_view::npos) return fields;
    start = space + 1;
  }
}

std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t max) {
  // Ten digits at most keeps the value below 10^10, which fits the 64-bit accumulator. The digit
  // check below means from_chars cannot fail, so its result is not checked.
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

Reply parseReply(std::string_view line, OkPayload payload) {
  Reply reply;
  // "ERR" alone has empty text; "ERR busy" has text "busy".
  if (line == "ERR" || line.starts_with("ERR ")) {
    reply.status = Reply::Status::Err;
    reply.text = line.size() > 4 ? std::string(line.substr(4)) : std::string();
    return reply;
  }
  const auto fields = splitFields(line);
  // Every early return below leaves status at its default, Malformed.
  if (!fields || (*fields)[0] != "OK") return reply;
  switch (payload) {
    case OkPayload::None:
      if (fields->size() != 1) return reply;
      break;
    case OkPayload::Bytes: {
      if (fields->size() != 2) return reply;
      auto bytes = fromHex((*fields)[1]);
      if (!bytes) return reply;
      reply.bytes = std::move(*bytes);
      break;
    }
    case OkPayload::Version: {
      if (fields->size() != 2) return reply;
      const auto version = parseDecimal((*fields)[1], 0xFF);
      if (!version) return reply;
      reply.bytes = {static_cast<std::uint8_t>(*version)};
      break;
    }
  }
  reply.status = Reply::Status::Ok;
  return reply;
}

std::string formatDevLine(const InterfaceInfo& i) {
  return "DEV " + i.path + ' ' + std::to_string(i.vendorId) + ' ' + std::to_string(i.productId) +
         ' ' + std::to_string(i.usagePage) + ' ' + std::to_string(i.usage) + ' ' +
         std::to_string(i.featureReportLength) + ' ' + std::to_string(i.inputReportLength);
}

std::optional<InterfaceInfo> parseDevLine(std::string_view line) {
  const auto f = splitFields(line);
  // Eight fields: DEV, the path and the six numbers written by formatDevLine, in the same order as
  // targets.
  if (!f || f->size() != 8 || (*f)[0] != "DEV" || !isValidPath((*f)[1])) return std::nullopt;
  InterfaceInfo info;
  info.path = std::string((*f)[1]);
  std::uint16_t* targets[] = {&info.vendorId, &info.productId,           &info.usagePage,
                              &info.usage,    &info.featureReportLength, &info.inputReportLength};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto v = parse16((*f)[i + 2]);
    if (!v) return std::nullopt;
    *targets[i] = *v;
  }
  return info;
}

std::string formatEventLine(const Event& e) {
  switch (e.kind) {
    case Event::Kind::Input:
      return "INPUT " + e.path + ' ' + toHex(e.report);
    case Event::Kind::Arrival:
      return "ARRIVE " + e.path;
    case Event::Kind::Removal:
      return "REMOVE " + e.path;
  }
  // Reached only for a kind that is none of the three, which yields an empty line.
  return {};
}

std::optional<Event> parseEventLine(std::string_view line) {
  const auto f = splitFields(line);
  if (!f || f->size() < 2 || !isValidPath((*f)[1])) return std::nullopt;
  Event e;
  e.path = std::string((*f)[1]);
  const std::string_view verb = (*f)[0];
  // An INPUT line with only two fields falls through and fails the verb checks below.
  if (verb == "INPUT" && f->size() == 3) {
    auto bytes = fromHex((*f)[2]);
    if (!bytes) return std::nullopt;
    e.kind = Event::Kind::Input;
    e.report = std::move(*bytes);
    return e;
  }
  if (f->size() != 2) return std::nullopt;
  if (verb == "ARRIVE") {
    e.kind = Event::Kind::Arrival;
    return e;
  }
  if (verb == "REMOVE") {
    e.kind = Event::Kind::Removal;
    return e;
  }
  return std::nullopt;
}

}  // namespace vexmo::hid::remote
