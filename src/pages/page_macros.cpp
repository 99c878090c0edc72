// Page 1, macro management: the macros stored in the mouse, the editor, the macro
// library, the command palette, the editor tools and the memory gauge. The page's
// commands belong to the macro side of the window; this file only creates it.
#include <array>

#include "i18n/format.h"
#include "pages/element_names.h"
#include "pages/page_steps.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

// The stored list spans x 44..324, the editor x 340..740, and the button column x 752..878.
constexpr int kStoredX = 44;
constexpr int kStoredWidth = 280;
constexpr int kEditorX = 340;
constexpr int kEditorWidth = 400;
constexpr int kColumnX = 752;
constexpr int kColumnWidth = 126;

// Headings sit at y 68, directly above the lists that start at y 96.
constexpr ElementSpec Heading(std::string_view name, int x, int width, std::string_view key) {
  return {.name = name,
          .kind = EK_LABEL,
          .page = kPageMacros,
          .x = x,
          .y = 68,
          .width = width,
          .height = 26,
          .textKey = key,
          .font = 5,
          .textColor = kHeadingColour};
}

// The stored list and the editor are drop targets and editable. The library list starts hidden as
// a tree list. Commands run 90, 91, 92 for the three lists and 41 for the record checkbox.
constexpr std::array<ElementSpec, 6> kLists = {{
    Heading(names::kStoredHeading, kStoredX, kStoredWidth, "caption_str1"),
    {.name = names::kStoredList,
     .kind = EK_LIST,
     .page = kPageMacros,
     .x = kStoredX,
     .y = 96,
     .width = kStoredWidth,
     .height = 254,
     .command = 90,
     .textKey = "caption_str1",
     .normal = 141,
     .flags = kDragSource | kRenameRows | kEditable | kDropTarget},
    Heading(names::kEditorHeading, kEditorX, kEditorWidth, "caption_str2"),
    {.name = names::kEditorList,
     .kind = EK_LIST,
     .page = kPageMacros,
     .x = kEditorX,
     .y = 96,
     .width = kEditorWidth,
     .height = 424,
     .command = 91,
     .textKey = "caption_str2",
     .normal = 141,
     .flags = kDragSource | kMacroList | kEditable | kDropTarget},
    {.name = names::kLibraryList,
     .kind = EK_LIST,
     .page = kPageMacros,
     .x = kStoredX,
     .y = 362,
     .width = kStoredWidth,
     .height = 154,
     .command = 92,
     .textKey = "caption_str10",
     .normal = 230,
     .hover = 231,
     .flags = kDragSource | kTreeList | kHidden},
    {.name = names::kRecordCheck,
     .kind = EK_CHECK,
     .page = kPageMacros,
     .x = kEditorX,
     .y = 628,
     .width = 400,
     .height = 24,
     .command = 41,
     .textKey = "msg_str10",
     .normal = 168,
     .hover = 169},
}};

// Palette rows carry no name or tooltip; MacroTools adds both per index. Row y is 158 + 40*index,
// so index 5 is at y 358 with command 205.
constexpr ElementSpec PaletteTool(int index, int image) {
  return {.kind = EK_BUTTON,
          .page = kPageMacros,
          .x = 890,
          .y = 158 + 40 * index,
          .command = 200 + index,
          .normal = image,
          .flags = kDragSource};
}

// The row sets y = 360 + 40*row. Row -1 puts Delete at y 320, above New, and row 4 puts Stop at
// 520.
constexpr ElementSpec EditorTool(std::string_view name, int row, int command,
                                 std::string_view literal, std::string_view tip, int image,
                                 int disabled = 0) {
  return {.name = name,
          .kind = EK_BUTTON,
          .page = kPageMacros,
          .x = 941,
          .y = 360 + 40 * row,
          .command = command,
          .literal = literal,
          .tooltipKey = tip,
          .normal = image,
          .disabled = disabled};
}

// One image id per palette index 0..5, read by MacroTools.
constexpr std::array<int, 6> kPaletteImages = {206, 208, 209, 204, 205, 212};

// Only Record and Stop give a disabled image.
constexpr std::array<ElementSpec, 6> kEditorTools = {
    EditorTool(names::kToolDelete, -1, 215, "Delete", "tooltip_str11", 245),
    EditorTool(names::kToolNew, 0, 212, "New", "tooltip_str6", 220),
    EditorTool(names::kToolLoad, 1, 214, "load", "tooltip_str10", 243),
    EditorTool(names::kToolSave, 2, 213, "Save", "tooltip_str9", 235),
    EditorTool(names::kToolRecord, 3, 210, "Record", "tooltip_str7", 216, 217),
    EditorTool(names::kToolStop, 4, 211, "Stop", "tooltip_str8", 218, 219),
};

constexpr ElementSpec TextButton(std::string_view name, int x, int y, int width, int command,
                                 std::string_view key, std::string_view tip, unsigned flags = 0) {
  return {.name = name,
          .kind = EK_BUTTON,
          .page = kPageMacros,
          .x = x,
          .y = y,
          .width = width,
          .height = 32,
          .command = command,
          .textKey = key,
          .tooltipKey = tip,
          .flags = flags};
}

constexpr std::array<ElementSpec, 10> kButtons = {{
    TextButton(names::kMacroType, kEditorX, 532, 120, 81, "button_str3", "button_tip_str3"),
    {.name = names::kMacroTypeName,
     .kind = EK_LABEL,
     .page = kPageMacros,
     .x = kEditorX + 130,
     .y = 532,
     .width = 270,
     .height = 32,
     .font = 2,
     .color2 = kPanelFill},
    TextButton(names::kLoadMacro, kEditorX, 578, 195, 82, "button_str10", "button_tip_str10"),
    TextButton(names::kSaveMacro, kEditorX + 205, 578, 195, 83, "button_str11", "button_tip_str11"),
    TextButton(names::kRecord, kColumnX, 96, kColumnWidth, 210, "button_str4", "button_tip_str4"),
    TextButton(names::kStop, kColumnX, 96, kColumnWidth, 211, "button_str5", "button_tip_str5",
               kHidden),
    TextButton(names::kHotKey, kColumnX, 138, kColumnWidth, 84, "button_str9", "button_tip_str9"),
    TextButton(names::kClearMacro, kColumnX, 180, kColumnWidth, 212, "button_str8",
               "button_tip_str8"),
    TextButton(names::kExport, kColumnX, 222, kColumnWidth, 213, "button_str7", "button_tip_str7"),
    TextButton(names::kImport, kColumnX, 264, kColumnWidth, 214, "button_str6", "button_tip_str6"),
}};

// The block starts at y 525, below the library list, which ends at 362 + 154 = 516.
constexpr int kBlockX = 44;
constexpr int kBlockY = 525;

constexpr std::array<ElementSpec, 1> kBlock = {{
    {.name = names::kMemoryBlock,
     .kind = EK_LABEL,
     .page = kPageMacros,
     .x = kBlockX,
     .y = kBlockY,
     .width = 280,
     .height = 60,
     .color2 = 0x50000000},
}};

constexpr std::array<ElementSpec, 4> kGauge = {{
    {.name = names::kMemoryHeading,
     .kind = EK_LABEL,
     .page = kPageMacros,
     .x = kBlockX + 4,
     .y = kBlockY + 2,
     .width = 272,
     .height = 20,
     .textKey = "caption_str12",
     .font = 11,
     .textColor = kHeadingColour},
    {.name = names::kMemoryBar,
     .kind = EK_PROGRESS,
     .page = kPageMacros,
     .x = kBlockX + 8,
     .y = kBlockY + 24,
     .width = 264,
     .height = 10,
     .color2 = kAccent,
     .color3 = kBarFill,
     .color4 = kBorder},
    {.name = names::kMemoryInfo,
     .kind = EK_LABEL,
     .page = kPageMacros,
     .x = kBlockX + 4,
     .y = kBlockY + 37,
     .width = 272,
     .height = 20,
     .font = 11,
     .textColor = kSoftWhite},
    {.name = names::kEditorSize,
     .kind = EK_LABEL,
     .page = kPageMacros,
     .x = kBlockX + 4,
     .y = kBlockY + 2,
     .width = 272,
     .height = 20,
     .font = 11,
     .textColor = kSoftWhite,
     .align = 2},
}};

}  // namespace

void MacroLists(_SKIN_MANAGER& skin, const PageTexts& texts) {
  // The lists are created before the mode row is added, since AddListRow finds the editor by name.
  CreateElements(skin, kLists, texts);
  // The editor starts with its mode row: play once.
  skin.AddListRow(names::Str(names::kEditorList), 1, 0, 1, {0x04, 0, 0, 0}, 0);
}

void MacroTools(_SKIN_MANAGER& skin, const PageTexts& texts) {
  for (int i = 0; i < 6; ++i) {
    // The palette rows are built one at a time because each needs a generated name and tooltip
    // key.
    ElementSpec row = PaletteTool(i, kPaletteImages[static_cast<std::size_t>(i)]);
    const std::string name = names::PaletteTool(i);
    const std::string tip = names::Numbered("tooltip_str", i);
    // row.name and row.tooltipKey are string_views into the two local strings. These strings live
    // until the end of this iteration, which is after CreateElements has used them.
    row.name = name;
    row.tooltipKey = tip;
    CreateElements(skin, std::span(&row, 1), texts);
  }
  // The editor tools are created after the six palette rows, each table in its own call.
  CreateElements(skin, kEditorTools, texts);
}

void MacroPageButtons(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kButtons, texts);
}

void MemoryBlock(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kBlock, texts);
}

void MemoryGauge(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kGauge, texts);
  // The info line starts as msg_str2 formatted with 0 and 0, and the bar starts empty. Both stay
  // that way until something updates them.
  skin.SetText(names::Str(names::kMemoryInfo), i18n::formatText(texts.text("msg_str2"), 0, 0));
  skin.FindElement(names::Str(names::kMemoryBar))->progress = 0.0;
}

}  // namespace vexmo::pages::steps
