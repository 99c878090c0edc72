// Reads the tool's JSON output back in tests: a small strict parser (objects,
// arrays, strings with escapes, integers, true, false, null).
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmo::cli::testing {

// One value of any JSON kind: only the fields that match `kind` carry meaning, and the rest keep
// their defaults. Object members stay in document order in a vector, so duplicate keys are kept
// and lookups see the first one.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // Linear search over the members, which is enough for the small documents the tests read.
  bool has(std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return true;
    }
    return false;
  }
  // A missing key, or a lookup on a non-object, returns a shared Null value instead of throwing,
  // so chained lookups stay safe: doc["a"]["b"].number is 0 and .text is empty when "a" is absent.
  const JsonValue& operator[](std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return v;
    }
    static const JsonValue missing;
    return missing;
  }
  // Uses at(), so an index past the end throws std::out_of_range instead of returning a default.
  const JsonValue& operator[](std::size_t i) const { return items.at(i); }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  // The one document of the text (white space around it allowed), or nothing.
  std::optional<JsonValue> document() {
    JsonValue v;
    // The value must parse and be followed only by white space; any trailing text makes the whole
    // document fail.
    if (!value(v)) return std::nullopt;
    space();
    if (at_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  void space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Skips white space before checking, so callers never skip it themselves before punctuation.
  bool eat(char c) {
    space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Does not skip white space and checks no character after the word; value() has already skipped
  // the space before calling it.
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  bool string(std::string& out) {
    if (!eat('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      // Raw control characters inside a string are refused, as JSON requires them to be escaped.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      c = text_[at_++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          out += code < 0x80 ? std::string(1, static_cast<char>(code)) : std::string("?");
          break;
        }
        default:
          return false;
      }
    }
    // Also fails when the text ends before the closing quote, because the loop stops at the end.
    return eat('"');
  }
  bool value(JsonValue& v) {
    space();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      v.kind = JsonValue::Kind::Object;
      if (eat('}')) return true;
      do {
        std::string key;
        JsonValue member;
        // A key must be a string, so a trailing comma such as {"a":1,} fails here on the '}'.
        if (!string(key) || !eat(':') || !value(member)) return false;
        v.members.emplace_back(std::move(key), std::move(member));
      } while (eat(','));
      return eat('}');
    }
    if (c == '[') {
      ++at_;
      v.kind = JsonValue::Kind::Array;
      if (eat(']')) return true;
      do {
        JsonValue item;
        if (!value(item)) return false;
        v.items.push_back(std::move(item));
      } while (eat(','));
      return eat(']');
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return string(v.text);
    }
    if (word("true") || word("false")) {
      v.kind = JsonValue::Kind::Bool;
      // Tells the two words apart by their last letters: "true" ends in "ue" and "false" in "se",
      // so only true sets boolean.
      v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    // Kind stays Null, its default.
    if (word("null")) return true;
    std::size_t used = 0;
    try {
      // stoll reads an optional sign and decimal digits and reports how many characters it used:
      // for "-12,3]" it gives -12 with used 3. No digits, or a value beyond int64, throws and is
      // caught, and a fraction such as 1.5 leaves ".5" for the caller to reject.
      v.number = std::stoll(std::string(text_.substr(at_)), &used);
    } catch (...) {
      return false;
    }
    v.kind = JsonValue::Kind::Number;
    at_ += used;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

inline std::optional<JsonValue> parseJson(std::string_view text) {
  return JsonParser(text).document();
}

}  // namespace vexmo::cli::testing
