// Where the mouse pictures sit and where each of the eleven buttons is on them, per model
// family: the pictures of the button page, the DPI page and the device list, the button
// overlays, the small icons beside the labels and the connector-line points of the labels.
// The artwork generator (tools/artgen) draws the pictures from these same numbers. The
// picture ids of a family come from the family table (device/families.h).
#pragma once

#include <array>
#include <cstdlib>
#include <string_view>

#include "device/families.h"

namespace vexmo::pages {

inline constexpr int kButtonCount = 11;

// Button page: the mouse picture (every family draws into the same canvas size).
inline constexpr int kButtonPictureX = 60;
inline constexpr int kButtonPictureY = 130;
inline constexpr int kButtonPictureWidth = 260;
inline constexpr int kButtonPictureHeight = 440;
// DPI page: the mouse picture lies on its side, nose to the right; its place is fixed.
inline constexpr int kDpiPictureX = 400;
inline constexpr int kDpiPictureY = 90;
inline constexpr int kDpiPictureWidth = 440;
inline constexpr int kDpiPictureHeight = 170;
// DPI level gauge (pictures 155, 156, 158, 159), left of the DPI-page mouse.
inline constexpr int kDpiGaugeX = 385;
inline constexpr int kDpiGaugeY = 100;
inline constexpr int kDpiGaugeWidth = 14;
inline constexpr int kDpiGaugeHeight = 150;
// Device list: the family picture of a mouse panel.
inline constexpr int kPanelPictureWidth = 180;
inline constexpr int kPanelPictureHeight = 180;

// Button overlays (267 to 288) are square and centred on the button.
inline constexpr int kOverlaySize = 24;
// Small icons beside the labels (177 to 186, 197; highlighted 187 to 196, 198).
inline constexpr int kIconSize = 28;
inline constexpr int kLabelWidth = 290;
inline constexpr int kLabelHeight = 32;

struct Point {
  int x = 0;
  int y = 0;
};

// The four connector numbers of a label in the order the label keeps them: target x,
// target y, bend x (-1 = automatic) and bend y.
struct Connector {
  int targetX = 0;
  int targetY = 0;
  int bendX = -1;
  int bendY = 0;
};

// One button of one family on the button page, in window coordinates.
struct ButtonPlace {
  bool shown = true;
  Point label;
  Point icon;
  Point overlay;
  Connector line;
};

struct FamilyLayout {
  std::string_view key;
  int buttonPictureId;  // "_mouse 2"
  int dpiPictureId;     // "_mouse 3"
  int panelPictureId;   // device list panel
  // Centre of each button position (0 to 10) on the button-page picture, relative to
  // the picture's top left corner.
  std::array<Point, kButtonCount> buttons;
  // Positions the mouse has (a hidden position has no label, icon or overlay).
  std::array<bool, kButtonCount> present;
};

// Default pictures shown before a mouse is selected.
inline constexpr int kDefaultButtonPictureId = 136;
inline constexpr int kDefaultDpiPictureId = 157;
// Hover picture of a device list panel.
inline constexpr int kPanelHoverId = 150;

inline constexpr std::array<FamilyLayout, 4> kFamilyLayouts = {{
    {"rv9",
     device::picturesOf("rv9").button,
     device::picturesOf("rv9").dpi,
     device::picturesOf("rv9").panel,
     {{{80, 96},
       {180, 96},
       {130, 98},
       {27, 196},
       {29, 250},
       {130, 150},
       {130, 174},
       {107, 98},
       {153, 98},
       {130, 64},
       {130, 132}}},
     {true, true, true, true, true, true, true, true, true, true, true}},
    {"za6",
     device::picturesOf("za6").button,
     device::picturesOf("za6").dpi,
     device::picturesOf("za6").panel,
     {{{86, 100},
       {174, 100},
       {130, 100},
       {46, 206},
       {48, 254},
       {130, 168},
       {130, 190},
       {107, 100},
       {153, 100},
       {130, 68},
       {130, 132}}},
     {true, true, true, true, true, false, false, true, true, true, true}},
    {"ra19",
     device::picturesOf("ra19").button,
     device::picturesOf("ra19").dpi,
     device::picturesOf("ra19").panel,
     {{{78, 100},
       {182, 100},
       {130, 100},
       {25, 200},
       {27, 252},
       {130, 168},
       {30, 302},
       {107, 100},
       {153, 100},
       {130, 66},
       {130, 134}}},
     {true, true, true, true, true, true, true, true, true, true, true}},
    {"rv10",
     device::picturesOf("rv10").button,
     device::picturesOf("rv10").dpi,
     device::picturesOf("rv10").panel,
     {{{76, 92},
       {184, 92},
       {130, 94},
       {23, 192},
       {25, 244},
       {52, 150},
       {130, 162},
       {107, 94},
       {153, 94},
       {130, 60},
       {130, 128}}},
     {true, true, true, true, true, true, true, true, true, true, true}},
}};

// The layout of family `key`; an unknown key gets the "rv9" layout, as an unknown
// family gets the "rv9" picture in the device list.
constexpr const FamilyLayout& LayoutFor(std::string_view key) {
  for (const FamilyLayout& layout : kFamilyLayouts) {
    if (layout.key == key) return layout;
  }
  return kFamilyLayouts[0];
}

// Row of the label of `position`: mice of family "za6" stack their nine labels in
// position order (positions 5 and 6 are absent); the others swap the rows of 3 and 4.
constexpr int LabelRow(std::string_view key, int position) {
  if (key == "za6") return position < 5 ? position : position - 2;
  if (position == 3) return 4;
  if (position == 4) return 3;
  return position;
}

constexpr Point LabelOrigin(std::string_view key, int position) {
  const int row = LabelRow(key, position);
  if (key == "za6") return {375, 107 + 54 * row};
  return {420, 178 + 44 * row};
}

// Connector from a label at `label` to `target`. The line leaves the label
// horizontally; a target close to the label's row is reached by one 45-degree step and
// a horizontal run (automatic bend), a far one by a vertical run in the lane 50 pixels
// left of the label and a final 45-degree step. Either way the line never turns back.
constexpr Connector Route(Point label, Point target) {
  const int row = label.y + kLabelHeight / 2;
  const int lane = label.x - 50;
  if (std::abs(target.y - row) >= lane - target.x) return {target.x, target.y, lane, row};
  return {target.x, target.y, -1, target.y};
}

constexpr ButtonPlace PlaceButton(const FamilyLayout& family, int position) {
  const Point centre = family.buttons[static_cast<std::size_t>(position)];
  const Point target{kButtonPictureX + centre.x, kButtonPictureY + centre.y};
  const Point label = LabelOrigin(family.key, position);
  ButtonPlace place;
  place.shown = family.present[static_cast<std::size_t>(position)];
  place.label = label;
  place.icon = {label.x - kIconSize - 8, label.y + (kLabelHeight - kIconSize) / 2};
  place.overlay = {target.x - kOverlaySize / 2, target.y - kOverlaySize / 2};
  place.line = Route(label, target);
  return place;
}

// Image ids of the button page for `position`: small icon, highlighted icon, overlay,
// highlighted overlay.
constexpr int SmallIconId(int position) {
  return position < 10 ? 177 + position : 197;
}
constexpr int HighlightedIconId(int position) {
  return position < 10 ? 187 + position : 198;
}
constexpr int OverlayId(int position) {
  return 268 + 2 * position;
}
constexpr int HighlightedOverlayId(int position) {
  return 267 + 2 * position;
}

// DPI gauge picture of level 1 to 4 ("z_dpi1" to "z_dpi4").
inline constexpr std::array<int, 4> kDpiGaugeIds = {158, 159, 155, 156};

}  // namespace vexmo::pages
