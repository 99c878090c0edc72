// One row per element of a page: everything its creation needs. The page files
// hold tables of these rows; CreateElements turns a table into elements, row by
// row, with the creation operation of the row's kind.
#pragma once

#include <span>
#include <string_view>

#include "pages/page_texts.h"
#include "skin/skin_manager.h"

namespace vexmo::pages {

// Switches of an element beyond its creation parameters.
enum ElementFlag : unsigned {
  kVerticalText = 1u << 0,
  kDragSource = 1u << 1,
  kTreeList = 1u << 2,
  kMacroList = 1u << 3,
  kRenameRows = 1u << 4,
  kEditable = 1u << 5,
  kShowMarkers = 1u << 6,
  kTooltipIsText = 1u << 7,  // the element's own text is its tooltip
  kHidden = 1u << 8,
  kIconAbove = 1u << 9,
  kTextShadow = 1u << 10,
  kHoverShade = 1u << 11,
  kLineToPanelOff = 1u << 12,
  kValueColumn = 1u << 13,
  kDropTarget = 1u << 14,  // documentation only: the element accepts drops
};

// Colours of the dark skin.
inline constexpr skin::Argb kWhite = 0xFFFFFFFF;
inline constexpr skin::Argb kSoftWhite = 0xFFE8E8E8;
inline constexpr skin::Argb kHeadingColour = 0xFFB1CB38;  // lime accent
inline constexpr skin::Argb kAccent = 0xFFE06A00;         // orange accent
inline constexpr skin::Argb kNoFill = 0x00000000;
inline constexpr skin::Argb kPanelFill = 0x60202020;
inline constexpr skin::Argb kBarFill = 0xFF3A3A40;
inline constexpr skin::Argb kBorder = 0xFF141414;

struct ElementSpec {
  std::string_view name = {};
  int kind = skin::EK_PICTURE;
  int page = 0;
  int x = 0;
  int y = 0;
  int width = 0;  // 0: the picture's size (pictures, buttons, tabs)
  int height = 0;
  int command = 0;
  std::string_view textKey = {};  // language key of the text, or
  std::string_view literal = {};  // a fixed text (a number, "X:", an untranslated word)
  std::string_view tooltipKey = {};
  int normal = 0;  // image ids; hover..selected 0 reuse the normal one
  int hover = 0;
  int pressed = 0;
  int disabled = 0;
  int selectedImage = 0;
  int group = 0;
  int font = -1;  // -1 keeps the kind's default
  unsigned flags = 0;
  skin::Argb textColor = kWhite;
  skin::Argb color2 = kNoFill;
  skin::Argb color3 = kNoFill;
  skin::Argb color4 = kNoFill;
  int align = 0;
  int minimum = 0;  // sliders and spin boxes
  int maximum = 100;
  int step = 1;
};

// Creates the elements of `rows` in order; returns nothing (lookups go by name).
void CreateElements(skin::_SKIN_MANAGER& skin, std::span<const ElementSpec> rows,
                    const PageTexts& texts);
// The text of a row: its language text, else its fixed text.
std::string RowText(const ElementSpec& row, const PageTexts& texts);

}  // namespace vexmo::pages
