/*
 * Parses the emulator's mouse data file into MouseConfig records. parseMouseConfigs walks the text
 * line by line and starts a new record with default values at each [mouse] header. It hands every
 * key = value line to the setter that the static table maps the lowercased key to. Each setter
 * checks its text and either writes one field or returns a message, and that message becomes the
 * error with the line number. Relative memory image names are joined to the base directory only
 * after the whole text has parsed.
 */
#include "emulator/mouse_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

#include "common/ascii_case.h"

namespace vexmo::emu {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so CRLF lines and indented keys parse
// like plain ones; an all-blank line becomes empty.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts decimal, or hex after a 0x or 0X prefix, and the whole text must be consumed. "0x1F"
// gives 31 and "12a" fails. "0x" alone is read as decimal and fails at the 'x'. A leading '+'
// fails because from_chars does not accept it.
std::optional<long> parseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Matching is case-insensitive through lowerAscii, so "Yes" and "TRUE" both count; anything else,
// including empty text, is rejected.
std::optional<bool> parseFlag(std::string_view text) {
  const std::string word = lowerAscii(text);
  if (word == "yes" || word == "true" || word == "on" || word == "1") return true;
  if (word == "no" || word == "false" || word == "off" || word == "0") return false;
  return std::nullopt;
}

// A key's setter: stores the value or returns a message.
using Setter = std::function<std::optional<std::string>(MouseConfig&, std::string_view)>;

// Builds a setter for an int field of MouseConfig with an inclusive range. The member pointer and
// bounds are captured by value, so one factory serves family, firmware, sensor_class and the DPI
// keys. A rejected value leaves the field unchanged.
Setter integer(int MouseConfig::*field, long low, long high) {
  return [=](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
    const auto value = parseNumber(text);
    if (!value || *value < low || *value > high) {
      return "expected a number from " + std::to_string(low) + " to " + std::to_string(high);
    }
    config.*field = static_cast<int>(*value);
    return std::nullopt;
  };
}

// Like integer, but it writes the int counters under config.faults and the lower bound is always
// 0.
Setter fault(int MouseFaults::*field, long high) {
  return [=](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
    const auto value = parseNumber(text);
    if (!value || *value < 0 || *value > high) {
      return "expected a number from 0 to " + std::to_string(high);
    }
    config.faults.*field = static_cast<int>(*value);
    return std::nullopt;
  };
}

// Writes a yes/no value into a bool of config.faults; the field keeps its old value when the text
// is not a recognised flag.
Setter flag(bool MouseFaults::*field) {
  return [=](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
    const auto value = parseFlag(text);
    if (!value) return "expected yes or no";
    config.faults.*field = *value;
    return std::nullopt;
  };
}

// The range is checked before the narrowing cast, so the cast cannot wrap: with high 0xFFFF, 65536
// is rejected instead of being stored as 0. The target is written only on success.
template <typename T>
std::optional<std::string> setWord(T& target, std::string_view text, long high) {
  const auto value = parseNumber(text);
  if (!value || *value < 0 || *value > high) {
    return "expected a number from 0 to " + std::to_string(high);
  }
  target = static_cast<T>(*value);
  return std::nullopt;
}

// The key table is a function-local static built once on first use. Its keys must be lowercase,
// because the parser lowercases each key before searching.
const std::map<std::string, Setter>& setters() {
  constexpr long kManyPolls = 1'000'000;
  static const std::map<std::string, Setter> table = {
      {"family", integer(&MouseConfig::family, 0, 255)},
      {"firmware", integer(&MouseConfig::firmware, 0, 255)},
      {"sensor_class", integer(&MouseConfig::sensorClass, 0, 255)},
      {"dpi_step", integer(&MouseConfig::dpiStep, 0, 255)},
      {"max_dpi_steps", integer(&MouseConfig::maxDpiSteps, 0, 255)},
      {"memory_size",
       [](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
         const auto value = parseNumber(text);
         // Example: 0x3000 passes; 0x3800 fails the step test and 0x9000 fails the upper bound.
         if (!value || *value < 0x2000 || *value > 0x8000 || *value % 0x1000 != 0) {
           return "expected 0x2000 to 0x8000 in steps of 0x1000";
         }
         config.memorySize = static_cast<int>(*value);
         return std::nullopt;
       }},
      {"device_id",
       [](MouseConfig& config, std::string_view text) {
         // deviceId is optional, so the value is parsed into a local and assigned only on success;
         // a rejected value leaves the field unset rather than zero.
         std::uint16_t id = 0;
         auto message = setWord(id, text, 0xFFFF);
         if (!message) config.deviceId = id;
         return message;
       }},
      {"memory_image",
       [](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
         if (text.empty()) return "expected a file name";
         // Stored as written; relative names are joined to the base directory after the whole file
         // has parsed.
         config.memoryImage = std::string(text);
         return std::nullopt;
       }},
      {"vendor_id", [](MouseConfig& config,
                       std::string_view text) { return setWord(config.vendorId, text, 0xFFFF); }},
      {"product_id", [](MouseConfig& config,
                        std::string_view text) { return setWord(config.productId, text, 0xFFFF); }},
      {"usage_page", [](MouseConfig& config,
                        std::string_view text) { return setWord(config.usagePage, text, 0xFFFF); }},
      {"serial",
       [](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
         // Empty text counts as not plain. Each character is passed as unsigned char because
         // std::isalnum is undefined for negative char values.
         const bool plain = !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
           return std::isalnum(c) || c == '_' || c == '-';
         });
         if (!plain) return "expected letters, digits, '_' or '-'";
         // Lowercased, so serials that differ only in case end up equal.
         config.serial = lowerAscii(text);
         return std::nullopt;
       }},
      {"trace",
       [](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
         const auto value = parseFlag(text);
         if (!value) return "expected yes or no";
         config.trace = *value;
         return std::nullopt;
       }},
      {"isp",
       [](MouseConfig& config, std::string_view text) -> std::optional<std::string> {
         // The word is compared lowercased, so "SN8F2288" is accepted too.
         const std::string word = lowerAscii(text);
         if (word == "sn8f2288") {
           config.isp = IspController::kSn8f2288;
         } else if (word == "sn8f2288-stranded") {
           config.isp = IspController::kSn8f2288Stranded;
         } else if (word == "none") {
           config.isp = IspController::kNone;
         } else {
           return "expected sn8f2288, sn8f2288-stranded or none";
         }
         return std::nullopt;
       }},
      {"initial_busy", fault(&MouseFaults::initialBusy, kManyPolls)},
      {"busy_polls", fault(&MouseFaults::busyPolls, kManyPolls)},
      {"never_ready", flag(&MouseFaults::neverReady)},
      {"fail_from", fault(&MouseFaults::failFrom, kManyPolls)},
      {"unplug_at", fault(&MouseFaults::unplugAt, kManyPolls)},
      {"corrupt_from", fault(&MouseFaults::corruptFrom, kManyPolls)},
      {"lose_at", fault(&MouseFaults::loseAt, kManyPolls)},
      {"identify_byte",
       [](MouseConfig& config, std::string_view text) {
         return setWord(config.faults.identifyByte, text, 0xFF);
       }},
      {"feature_length", fault(&MouseFaults::featureLength, 64)},
      {"product_string", flag(&MouseFaults::productString)},
  };
  return table;
}

}  // namespace

// Empty text, or text with only comments, succeeds with an empty list. A key repeated in one
// section keeps its last value. Each [mouse] header starts a new record with every default, so
// nothing carries over between sections.
std::optional<std::vector<MouseConfig>> parseMouseConfigs(std::string_view text,
                                                          const std::string& baseDir,
                                                          std::string* error) {
  std::vector<MouseConfig> mice;
  int lineNumber = 0;
  // Returns nullopt, which converts to the function's empty result; the message is built only when
  // the caller passed an error pointer.
  const auto fail = [&](const std::string& message) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + message;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++lineNumber;
    const auto newline = text.find('\n');
    const std::string_view line = trim(text.substr(0, newline));
    // The last line may lack a newline; in that case the whole rest of the text is consumed.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // The whole trimmed line is compared, so "[ mouse ]", or a header followed by a comment, is
      // an unknown section.
      if (lowerAscii(line) != "[mouse]") return fail("unknown section " + std::string(line));
      mice.emplace_back();
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected key = value");
    // This is checked after the '=' test, so a line without '=' before any section reports the
    // missing '=' first.
    if (mice.empty()) return fail("a key before the first [mouse] section");
    const std::string key = lowerAscii(trim(line.substr(0, equals)));
    const auto setter = setters().find(key);
    if (setter == setters().end()) return fail("unknown key " + key);
    // The value is trimmed on its own. "key =" passes empty text to the setter, and every setter
    // in the table rejects empty text.
    if (auto message = setter->second(mice.back(), trim(line.substr(equals + 1)))) {
      return fail(key + ": " + *message);
    }
  }
  for (auto& mouse : mice) {
    // A name starting with '/' is kept as it is, and with an empty baseDir relative names stay as
    // written. Example: "fw.bin" with baseDir "data" becomes "data/fw.bin".
    if (!mouse.memoryImage.empty() && mouse.memoryImage.front() != '/' && !baseDir.empty()) {
      mouse.memoryImage = baseDir + "/" + mouse.memoryImage;
    }
  }
  return mice;
}

}  // namespace vexmo::emu
