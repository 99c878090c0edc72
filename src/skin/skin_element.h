// Element records of the skinned window: one record per button, tab, label, list,
// slider, spin box, check box, radio panel or progress bar, and one per list row.
#pragma once

#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexmo::skin {

// 32-bit colour, alpha in the top byte. Alpha 0 draws nothing.
using Argb = std::uint32_t;

enum ElementKind : int {
  EK_PICTURE = 0,
  EK_BUTTON = 1,
  EK_CALLOUT = 2,
  EK_TAB = 3,
  EK_LIST = 4,
  EK_TOGGLE = 5,
  EK_SLIDER = 6,
  EK_LABEL = 7,
  EK_SPIN = 8,
  EK_CHECK = 9,
  EK_RADIO = 10,
  EK_PROGRESS = 11,
};

// Events handed to the command dispatcher with an element's commandId.
enum SkinEvent : int {
  SE_ACTIVATE = 0,
  SE_DROP = 1,
  SE_EDITED = 2,
  SE_DELETE = 3,
  SE_DOUBLE_CLICK = 4,
  SE_DRAG_START = 5,
  SE_DRAG_CANCEL = 6,
};

// Row id of a fixed row: it cannot be dragged, edited or deleted.
inline constexpr int kFixedRowId = 0xFFFF;
// Opcodes of the macro rows the toolkit itself looks at.
inline constexpr int kOpWaitShort = 136;
inline constexpr int kOpWaitLong = 137;

struct _LIST_ITEM {
  int offset = 0;
  int size = 1;
  std::array<std::uint8_t, 4> code{};
  int extra = 0;
  std::array<int, 5> marks{};
  std::string text;
  int id = 0;
  int value = 0;
  int expanded = 0;
  int level = 1;
  int allIndex = 0;
  int align = 0;
  Argb color = 0xFF000000;
};

// True for the row text prefix that marks a group row of a tree list.
inline bool IsGroupText(const std::string& text) {
  return text.rfind("_@", 0) == 0;
}

struct _SKIN_ELEMENT {
  std::array<QImage, 5> images{};  // normal, hover, pressed, disabled, selected
  int x = 0;
  int y = 0;
  int width = 0;
  int scrollOffset = 0;
  int editMaxChars = 14;
  int height = 0;
  int pointerState = 0;
  int visible = 1;
  int commandId = 0;
  int assignedFunction = 0xFF00;
  int page = 0;
  int noBackground = 0;
  int textShadow = 0;
  int kind = EK_PICTURE;
  int selected = 0;
  int enabled = 1;
  int radioGroup = 0;
  int selectedRow = 0;
  int iconAbove = 0;
  int topRow = 0;
  int scrollBarFade = 0;
  double progress = 0.0;
  int tag = 0;
  int maxValue = 100;
  int tickCount = 9;
  int rowHeight = 34;
  int hasTooltip = 0;
  int minLimit = 0;
  std::string tooltipText;
  std::array<QPoint, 3> upArrow{};
  std::array<QPoint, 3> downArrow{};
  int minValue = 0;
  int step = 1;
  int value = 50;
  Argb textColor = 0xFF000000;
  Argb color2 = 0xFF000000;
  Argb color3 = 0xFF000000;
  Argb color4 = 0xFF000000;
  std::vector<_LIST_ITEM> rows;
  std::vector<_LIST_ITEM> allRows;
  std::string text;
  std::string familyCode = "rv10";
  std::array<int, 4> linePoints{};
  int macroList = 0;
  int showMarkers = 0;
  int editable = 0;
  int dragSource = 0;
  std::string devicePath;
  int fontIndex = 0;
  int visibleRows = 1;
  int hoverRow = -1;
  int textAlign = 0;
  int hoverShade = 0;
  int renameRows = 0;
  int valueColumn = 0;
  int alwaysActive = 0;
  int treeList = 0;
  int tooltipWhileDragging = 0;
  int verticalText = 0;
  int lineToPanelOff = 0;
  std::string secondText;
  Argb secondTextColor = 0xFF000000;
  int textInset = 0;

  int rowCount() const { return static_cast<int>(rows.size()); }
  bool hasRow(int index) const { return index >= 0 && index < rowCount(); }
};

}  // namespace vexmo::skin
