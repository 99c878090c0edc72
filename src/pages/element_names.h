// The names under which the pages store their elements. Every other part of the
// window reaches an element only through these; a test checks that each of them
// exists once the pages are created.
#pragma once

#include <string>
#include <string_view>

namespace vexmo::pages {

// Page ids.
inline constexpr int kPageButtons = 0;
// Page ids are what the page field of an element spec holds, for example kPageButtons for each
// element of the button page.
inline constexpr int kPageMacros = 1;
inline constexpr int kPageDpi = 2;
inline constexpr int kPageDeviceList = 3;
inline constexpr int kPageControlPanel = 5;
inline constexpr int kPageNoDevice = 99;
// The tab strip and the close element are given this page value, so they are not tied to one page.
inline constexpr int kEveryPage = -1;

namespace names {

// Every page.
inline constexpr std::string_view kTabHome = "tab home";
// Each string is the key an element is created under and later found by, so the constants must
// stay distinct for each lookup to reach its own element.
inline constexpr std::string_view kTabList = "tab list";
inline constexpr std::string_view kTabButton = "tab button";
inline constexpr std::string_view kTabMacro = "tab macro";
inline constexpr std::string_view kTabDpi = "tab dpi";
inline constexpr std::string_view kClose = "_close";

// Control panel.
inline constexpr std::string_view kFunctionButton = "function button";
inline constexpr std::string_view kFunctionMacro = "function macro";
inline constexpr std::string_view kFunctionDpi = "function dpi";
inline constexpr std::string_view kFunctionButtonTitle = "function_bts";
inline constexpr std::string_view kFunctionMacroTitle = "function_ms";
inline constexpr std::string_view kFunctionDpiTitle = "function_dpis";
// The heading over the backup, restore and reset buttons of the control panel.
inline constexpr std::string_view kManagementHeading = "bt_mnangems";
inline constexpr std::string_view kBackup = "bt_backup";
inline constexpr std::string_view kRestore = "bt_restore";
inline constexpr std::string_view kReset = "bt_reset";

// Device list and no device.
inline constexpr std::string_view kSelectDevice = "select device";
inline constexpr std::string_view kDeviceNotFound = "device not found";
// The recovery of a controller left in its programming loader (page 99).
inline constexpr std::string_view kRecoveryPanel = "recovery panel";
inline constexpr std::string_view kRecoveryHeading = "recovery heading";
inline constexpr std::string_view kRecoveryText = "recovery text";
inline constexpr std::string_view kRecover = "bt_recover";

// Button page.
inline constexpr std::string_view kButtonMouse = "_mouse 2";
inline constexpr std::string_view kBuiltInHeading = "bt_buts";
// kFunctionList, kUserMacroList and kStoredList are the three tree lists that ShowProfileMarkers
// walks; FillFunctionList and FillUserMacroList fill the first two.
inline constexpr std::string_view kFunctionList = "list macro";
inline constexpr std::string_view kUserMacroHeading = "bt_mcs";
inline constexpr std::string_view kUserMacroList = "list macro 3";
inline constexpr std::string_view kDefaults = "bt_defaults";
inline constexpr std::string_view kNoFunction = "bt_nofunc";

// Macro page.
inline constexpr std::string_view kStoredHeading = "bt_mss";
inline constexpr std::string_view kStoredList = "list macro 2";
inline constexpr std::string_view kEditorHeading = "bt_mes";
inline constexpr std::string_view kEditorList = "list macro edit";
inline constexpr std::string_view kLibraryList = "list macro pc";
inline constexpr std::string_view kMacroType = "bt_type_n";
inline constexpr std::string_view kMacroTypeName = "static bt type";
inline constexpr std::string_view kLoadMacro = "bt_type_load_macro";
inline constexpr std::string_view kSaveMacro = "bt_type_save_macro";
inline constexpr std::string_view kClearMacro = "bt_mreset";
inline constexpr std::string_view kRecord = "bt_mrecord";
inline constexpr std::string_view kStop = "bt_mstop";
inline constexpr std::string_view kHotKey = "bt_hotkey";
inline constexpr std::string_view kExport = "bt_mexport";
inline constexpr std::string_view kImport = "bt_mimport";
inline constexpr std::string_view kRecordCheck = "record check";
// The palette tools have word names here, while PaletteTool builds numbered names with the same
// "icon tool " prefix. The two sets do not collide because digits never spell one of these words.
inline constexpr std::string_view kToolDelete = "icon tool delete";
inline constexpr std::string_view kToolNew = "icon tool new";
inline constexpr std::string_view kToolLoad = "icon tool load";
inline constexpr std::string_view kToolSave = "icon tool save";
inline constexpr std::string_view kToolRecord = "icon tool rec";
inline constexpr std::string_view kToolStop = "icon tool stop";
inline constexpr std::string_view kMemoryHeading = "memory info s";
inline constexpr std::string_view kMemoryBar = "memory process bar";
inline constexpr std::string_view kMemoryInfo = "memory info";
// The editor's macro size against the free memory, on the gauge's heading row.
inline constexpr std::string_view kEditorSize = "editor size";
inline constexpr std::string_view kMemoryBlock = "_memory block";

// DPI page.
inline constexpr std::string_view kDpiMouse = "_mouse 3";
// kCaptionX and kCaptionY carry no number, while LevelX and LevelY append the level, so LevelX(0)
// is "static x0" and differs from "static x".
inline constexpr std::string_view kCaptionX = "static x";
inline constexpr std::string_view kCaptionY = "static y";
inline constexpr std::string_view kDpiX = "dpi x";
inline constexpr std::string_view kDpiY = "dpi y";
inline constexpr std::string_view kDpiXValue = "dpi x value";
inline constexpr std::string_view kDpiYValue = "dpi y value";
inline constexpr std::string_view kXyIndependent = "x y indep";
inline constexpr std::string_view kAngleSnap = "angle snap";
// Each caption name differs from its text name only by the trailing " 1", so that suffix decides
// which element a lookup finds.
inline constexpr std::string_view kReportCaption = "static reprot 1";
inline constexpr std::string_view kReportRate = "report rate";
inline constexpr std::string_view kReportText = "static reprot";
inline constexpr std::string_view kWheelCaption = "static wheel 1";
inline constexpr std::string_view kWheelRate = "wheel rate";
inline constexpr std::string_view kWheelText = "static wheel";

// Joins the prefix and the decimal index with no separator, so the prefix carries its own trailing
// space: Numbered("profile ", 2) is "profile 2".
inline std::string Numbered(std::string_view prefix, int index) {
  return std::string(prefix) + std::to_string(index);
}

// Patterned names; `index` as the page layout counts it.
inline std::string Profile(int index) {
  // Indexes run 0 to 4, matching the five profile buttons the button page creates.
  return Numbered("profile ", index);
}  // 0..4
inline std::string ButtonLabel(int position) {
  return Numbered("zz_button ", position);
}
inline std::string ButtonIcon(int position) {
  return Numbered("zz_button_pic ", position);
}
inline std::string ButtonIconLit(int position) {
  return Numbered("aa_button_pic ", position);
}
// Overlay names extend the icon prefix with "_1", and the space before the number keeps them
// apart: ButtonIcon(1) is "zz_button_pic 1", while ButtonOverlay(1) is "zz_button_pic_1 1".
inline std::string ButtonOverlay(int position) {
  return Numbered("zz_button_pic_1 ", position);
}
inline std::string ButtonOverlayLit(int position) {
  return Numbered("aa_button_pic_1 ", position);
}
inline std::string DpiGauge(int level) {
  // Levels count from 0 but the names count from 1, so level 0 gives "z_dpi1"; DpiLevel shifts the
  // same way.
  return Numbered("z_dpi", level + 1);
}  // level 0..3
inline std::string DpiLevel(int level) {
  return Numbered("dpi level ", level + 1);
}
inline std::string LevelX(int level) {
  // Unlike DpiGauge and DpiLevel, LevelX and LevelY use the level unshifted.
  return Numbered("static x", level);
}
inline std::string LevelY(int level) {
  return Numbered("static y", level);
}
inline std::string PaletteTool(int index) {
  return Numbered("icon tool ", index);
}  // 0..5
inline std::string DevicePanel(int index) {
  return Numbered("device ", index);
}  // 0..9

// Turns a name constant into the std::string that the skin lookups here are given, as in
// FindElement(names::Str(list)).
inline std::string Str(std::string_view name) {
  return std::string(name);
}

}  // namespace names
}  // namespace vexmo::pages
