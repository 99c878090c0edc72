#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <map>

namespace vexmo::hid {
namespace {

constexpr std::size_t kMaxGlobalStack = 32;
constexpr int kMaxCollectionDepth = 64;
// A report longer than this is not a report a device can send; lengths are capped here.
constexpr std::uint64_t kMaxReportBytes = 0xFFFE;

enum class Kind { Input, Output, Feature };

struct Globals {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

struct Pending {
  TopLevelCollection collection;
  // Bits per (kind, report id).
  std::map<std::pair<Kind, std::uint8_t>, std::uint64_t> bits;
};

std::uint16_t lengthOf(const Pending& p, Kind kind) {
  std::uint64_t longest = 0;
  bool any = false;
  for (const auto& [key, bits] : p.bits) {
    if (key.first != kind) continue;
    any = true;
    longest = std::max(longest, (bits + 7) / 8);
  }
  if (!any) return 0;
  return static_cast<std::uint16_t>(std::min(longest, kMaxReportBytes) + 1);
}

std::nullopt_t fail(std::string* error, const char* text) {
  if (error) *error = text;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<TopLevelCollection>> parseReportDescriptor(
    std::span<const std::uint8_t> d, std::string* error) {
  std::vector<TopLevelCollection> result;
  Globals globals;
  std::vector<Globals> stack;
  std::optional<std::uint32_t> usage;  // first usage of the current local state
  std::optional<std::uint32_t> usageMin;
  int depth = 0;
  std::optional<Pending> current;

  std::size_t pos = 0;
  while (pos < d.size()) {
    const std::uint8_t prefix = d[pos++];
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (pos + 2 > d.size()) return fail(error, "truncated long item");
      const std::size_t size = d[pos];
      pos += 2;
      if (size > d.size() - pos) return fail(error, "truncated long item");
      pos += size;
      continue;
    }
    static constexpr std::size_t kSizes[] = {0, 1, 2, 4};
    const std::size_t size = kSizes[prefix & 3];
    if (size > d.size() - pos) return fail(error, "truncated item");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{d[pos + i]} << (8 * i);
    pos += size;
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;

    if (type == 1) {  // global
      switch (tag) {
        case 0x0:
          globals.usagePage = value;
          break;
        case 0x7:
          globals.reportSize = value;
          break;
        case 0x8:
          if (value == 0 || value > 0xFF) {
            return fail(error, "report id out of range");
          }
          globals.reportId = static_cast<std::uint8_t>(value);
          break;
        case 0x9:
          globals.reportCount = value;
          break;
        case 0xA:
          if (stack.size() == kMaxGlobalStack) return fail(error, "push too deep");
          stack.push_back(globals);
          break;
        case 0xB:
          if (stack.empty()) return fail(error, "pop without push");
          globals = stack.back();
          stack.pop_back();
          break;
        default:
          break;
      }
      continue;
    }
    if (type == 2) {  // local
      // A 4-byte usage carries its own page in the high half.
      const std::uint32_t full = size == 4 ? value : (globals.usagePage << 16) | (value & 0xFFFF);
      if (tag == 0x0 && !usage) usage = full;
      if (tag == 0x1 && !usageMin) usageMin = full;
      continue;
    }
    if (type != 0) continue;  // reserved item type

    // Main items.
    switch (tag) {
      case 0xA: {  // collection
        if (depth == kMaxCollectionDepth) return fail(error, "collections too deep");
        if (depth == 0) {
          const std::uint32_t u = usage.value_or(usageMin.value_or(globals.usagePage << 16));
          current.emplace();
          current->collection.usagePage = static_cast<std::uint16_t>(u >> 16);
          current->collection.usage = static_cast<std::uint16_t>(u & 0xFFFF);
        }
        ++depth;
        break;
      }
      case 0xC:  // end collection
        if (depth == 0) return fail(error, "end collection without collection");
        if (--depth == 0) {
          TopLevelCollection& c = current->collection;
          c.inputReportLength = lengthOf(*current, Kind::Input);
          c.outputReportLength = lengthOf(*current, Kind::Output);
          c.featureReportLength = lengthOf(*current, Kind::Feature);
          for (const auto& entry : current->bits) {
            if (entry.first.second != 0) c.reportIds.push_back(entry.first.second);
          }
          std::sort(c.reportIds.begin(), c.reportIds.end());
          c.reportIds.erase(std::unique(c.reportIds.begin(), c.reportIds.end()), c.reportIds.end());
          result.push_back(std::move(c));
          current.reset();
        }
        break;
      case 0x8:
      case 0x9:
      case 0xB:
        if (current) {  // a report outside any collection belongs to none
          const Kind kind = tag == 0x8 ? Kind::Input : tag == 0x9 ? Kind::Output : Kind::Feature;
          std::uint64_t& bits = current->bits[{kind, globals.reportId}];
          bits = std::min(bits + std::uint64_t{globals.reportSize} * globals.reportCount,
                          kMaxReportBytes * 8);
        }
        break;
      default:
        break;
    }
    usage.reset();
    usageMin.reset();
  }
  if (depth != 0) return fail(error, "collection not closed");
  return result;
}

}  // namespace vexmo::hid
