// A small HID report-descriptor reader: the top-level collections with their
// usage page, usage, report ids and the report lengths as Windows counts them
// (payload bytes of the longest report of each kind, plus the report id byte).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexmo::hid {

struct TopLevelCollection {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 0;  // 0 when the collection has no input report
  std::uint16_t outputReportLength = 0;
  std::uint16_t featureReportLength = 0;
  std::vector<std::uint8_t> reportIds;  // every id its reports use, ascending; empty when none

  friend bool operator==(const TopLevelCollection&, const TopLevelCollection&) = default;
};

// Reads a report descriptor. Returns nothing (and a reason in `error`) for a
// truncated item, an unbalanced collection or push/pop, or nesting too deep.
std::optional<std::vector<TopLevelCollection>> parseReportDescriptor(
    std::span<const std::uint8_t> descriptor, std::string* error = nullptr);

}  // namespace vexmo::hid
