// What the program knows about each mouse family, in one table: the family
// code the identity string reports, the key that names its pictures and its
// settings (the "family key" of the device list and the settings cache), the
// name the device list shows, which settings it has, whether its controller
// takes new firmware, and the ids of its pictures.
#pragma once

#include <array>
#include <string_view>

namespace vexmo::device {

struct FamilyPictures {
  int button;  // the button page ("_mouse 2")
  int dpi;     // the DPI page ("_mouse 3")
  int panel;   // a panel of the device list
};

struct Family {
  int code;                      // identity string byte 3; -1 for the row of unknown codes
  std::string_view key;          // "rv9", "za6", "ra19", "rv10"
  std::string_view name;         // the device list's model name
  bool makerPrefixed;            // two-line device list text led by the maker's name
  bool wheelRate;                // has the wheel-rate register
  int angleSnapSensorClass;      // angle snapping exists on mice of this sensor class
  int reportedMaxStepsFrom;      // firmware from which the largest DPI value is the one
                                 // the identity reports (0: never; see maxDpiSteps)
  std::string_view upgradeChip;  // the controller part the upgrade programs; empty: none
  int upgradeBelowFirmware;      // firmware numbers below this must be upgraded
  FamilyPictures pictures;
};

inline constexpr FamilyPictures kRv9Pictures{137, 142, 146};
inline constexpr FamilyPictures kZa6Pictures{138, 143, 147};
inline constexpr FamilyPictures kRa19Pictures{139, 144, 148};
inline constexpr FamilyPictures kRv10Pictures{140, 145, 149};

// The last row stands for every code the table does not list.
inline constexpr std::array<Family, 6> kFamilies = {{
    {0, "rv9", "DO8 - Wired  Mouse", false, true, 1, 0, {}, 0, kRv9Pictures},
    {1, "za6", "ZA6 - Wired  Mouse", false, false, 1, 0, {}, 0, kZa6Pictures},
    {7, "ra19", "RA19 - Wired / Wireless Mouse", false, false, 1, 0, {}, 0, kRa19Pictures},
    {8, "rv10", "ZT-50XQN", true, true, 1, 0, "SN8F2288", 59, kRv10Pictures},
    {9, "rv9", "ZT-40XQN", true, true, 1, 46, {}, 0, kRv9Pictures},
    {-1, "rv9", "ZT-40XQN", true, true, 1, 0, {}, 0, kRv9Pictures},
}};

// The row of family `code`; the last row for a code the table does not list.
constexpr const Family& familyOf(int code) {
  for (const Family& family : kFamilies) {
    if (family.code == code) return family;
  }
  return kFamilies.back();
}

// The first row with picture key `key`, or null for a key no family has.
constexpr const Family* familyWithKey(std::string_view key) {
  for (const Family& family : kFamilies) {
    if (family.key == key) return &family;
  }
  return nullptr;
}

// The pictures of key `key`; the "rv9" pictures for a key no family has.
constexpr FamilyPictures picturesOf(std::string_view key) {
  // A plain walk: comparing a pointer into the table with null is not a
  // constant expression for every compiler (GCC with -fsanitize=undefined).
  for (const Family& family : kFamilies) {
    if (family.key == key) return family.pictures;
  }
  return kRv9Pictures;
}

// Whether the mice of family key `key` have a wheel rate (false for no key).
constexpr bool hasWheelRate(std::string_view key) {
  const Family* family = familyWithKey(key);
  return family && family->wheelRate;
}

// Whether a mouse of family `code` with firmware `firmware` must be upgraded
// before the program works with it.
constexpr bool needsUpgrade(int code, int firmware) {
  const Family& family = familyOf(code);
  return !family.upgradeChip.empty() && firmware < family.upgradeBelowFirmware;
}

}  // namespace vexmo::device
