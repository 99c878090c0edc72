/*
 * Builds and rearranges the main window's elements through the skin manager. CreateAllPages runs
 * the page steps once, in drawing order. SwitchPage, ApplyFamilyLayout, ShowButtonSelection and
 * ResetPicturesForConnect then change the visibility, selection, pictures and positions of
 * elements, which they find by the names in names. ApplyFamilyLayout ends by handing its result to
 * ShowButtonSelection, which lights one button and repaints the whole window. The two helpers in
 * the anonymous namespace do the per-element moves and picture changes.
 */
#include "pages/pages.h"

#include <array>

#include "pages/button_page_view.h"
#include "pages/family_layout.h"
#include "pages/page_steps.h"

namespace vexmo::pages {

using namespace skin;

void CreateAllPages(_SKIN_MANAGER& skin, const PageTexts& texts) {
  // The mouse pictures come first: the store draws in creation order, and the
  // overlays, connector ends and level gauge must lie on top of them.
  steps::ButtonPicture(skin, texts);
  steps::DpiPicture(skin, texts);
  steps::DpiGauges(skin, texts);
  steps::Tabs(skin, texts);
  steps::ControlPanels(skin, texts);
  steps::ButtonLists(skin, texts);
  steps::MacroLists(skin, texts);
  steps::ButtonLabels(skin, texts);
  steps::Profiles(skin, texts);
  steps::DpiControls(skin, texts);
  steps::MacroTools(skin, texts);
  steps::RateControls(skin, texts);
  steps::NoDevice(skin, texts);
  steps::DeviceListHeading(skin, texts);
  steps::ControlPanelButtons(skin, texts);
  steps::ButtonPageButtons(skin, texts);
  steps::MacroPageButtons(skin, texts);
  // The translucent block lies under the memory gauge.
  steps::MemoryBlock(skin, texts);
  steps::MemoryGauge(skin, texts);
  steps::Close(skin, texts);
  // The function list is filled with the settings texts. The user macro list starts empty and is
  // refilled with the stored names by SettingsPresenter::macroListsChanged. Both lists receive the
  // language's caption_str0 text.
  FillFunctionList(skin, texts.settingsTexts(), texts.text("caption_str0"));
  FillUserMacroList(skin, {}, texts.text("caption_str0"));
}

// Names are collected in a fixed order: the single elements, then five profiles, then five names
// per button (label, icon, lit icon, overlay, lit overlay), four per DPI level and six palette
// tools. The per-button loop alone adds 5 × kButtonCount names.
std::vector<std::string> FixedElementNames() {
  using namespace names;
  std::vector<std::string> out;
  for (std::string_view n : {kTabHome,
                             kTabList,
                             kTabButton,
                             kTabMacro,
                             kTabDpi,
                             kClose,
                             kFunctionButton,
                             kFunctionMacro,
                             kFunctionDpi,
                             kFunctionButtonTitle,
                             kFunctionMacroTitle,
                             kFunctionDpiTitle,
                             kManagementHeading,
                             kBackup,
                             kRestore,
                             kReset,
                             kSelectDevice,
                             kDeviceNotFound,
                             kRecoveryPanel,
                             kRecoveryHeading,
                             kRecoveryText,
                             kRecover,
                             kButtonMouse,
                             kBuiltInHeading,
                             kFunctionList,
                             kUserMacroHeading,
                             kUserMacroList,
                             kDefaults,
                             kNoFunction,
                             kStoredHeading,
                             kStoredList,
                             kEditorHeading,
                             kEditorList,
                             kLibraryList,
                             kMacroType,
                             kMacroTypeName,
                             kLoadMacro,
                             kSaveMacro,
                             kClearMacro,
                             kRecord,
                             kStop,
                             kHotKey,
                             kExport,
                             kImport,
                             kRecordCheck,
                             kToolDelete,
                             kToolNew,
                             kToolLoad,
                             kToolSave,
                             kToolRecord,
                             kToolStop,
                             kMemoryHeading,
                             kMemoryBar,
                             kMemoryInfo,
                             kEditorSize,
                             kMemoryBlock,
                             kDpiMouse,
                             kCaptionX,
                             kCaptionY,
                             kDpiX,
                             kDpiY,
                             kDpiXValue,
                             kDpiYValue,
                             kXyIndependent,
                             kAngleSnap,
                             kReportCaption,
                             kReportRate,
                             kReportText,
                             kWheelCaption,
                             kWheelRate,
                             kWheelText}) {
    out.emplace_back(n);
  }
  for (int i = 0; i < 5; ++i) out.push_back(Profile(i));
  for (int b = 0; b < kButtonCount; ++b) {
    for (const std::string& n :
         {ButtonLabel(b), ButtonIcon(b), ButtonIconLit(b), ButtonOverlay(b), ButtonOverlayLit(b)}) {
      out.push_back(n);
    }
  }
  for (int level = 0; level < 4; ++level) {
    for (const std::string& n : {DpiGauge(level), DpiLevel(level), LevelX(level), LevelY(level)}) {
      out.push_back(n);
    }
  }
  for (int i = 0; i < 6; ++i) out.push_back(PaletteTool(i));
  return out;
}

// Invalidates the rectangle at (0, 0), 1005 wide and 710 high. With no host window this does
// nothing, so it may be called before the window exists.
void RepaintAll(_SKIN_MANAGER& skin) {
  if (skin.host() != nullptr) skin.host()->Invalidate(QRect(0, 0, 1005, 710));
}

// Only the button, DPI, macro and list tabs follow mouseSelected; the home tab keeps its
// visibility. Example: with no mouse and deviceCount 0, requested becomes kPageDeviceList and
// shown becomes kPageNoDevice. The home tab, which maps to kPageDeviceList, is then marked while
// the no-device page is displayed. With a mouse selected, both the request and the shown page stay
// unchanged.
int SwitchPage(_SKIN_MANAGER& skin, int& requested, bool mouseSelected, std::size_t deviceCount) {
  using namespace names;
  int shown = requested;
  for (std::string_view tab : {kTabButton, kTabDpi, kTabMacro, kTabList}) {
    skin.SetVisible(Str(tab), mouseSelected ? 1 : 0);
  }
  if (!mouseSelected) {
    requested = kPageDeviceList;
    shown = deviceCount > 0 ? kPageDeviceList : kPageNoDevice;
  }
  struct TabOfPage {
    std::string_view tab;
    int page;
  };
  constexpr std::array<TabOfPage, 5> kTabPages = {{{kTabButton, kPageButtons},
                                                   {kTabMacro, kPageMacros},
                                                   {kTabDpi, kPageDpi},
                                                   {kTabHome, kPageDeviceList},
                                                   {kTabList, kPageControlPanel}}};
  // Only the tab whose page equals the request is marked. A request that matches none of the five
  // pages leaves every tab unmarked.
  for (const TabOfPage& t : kTabPages) skin.SetSelected(Str(t.tab), t.page == requested ? 1 : 0);
  // currentPage takes the shown page, not the request. DeviceListPresenter reads it to decide
  // whether to request the device list again.
  skin.currentPage = shown;
  RepaintAll(skin);
  return shown;
}

namespace {

// The element is invalidated at its old place and again at its new place, so both the area it
// leaves and the area it enters repaint. An unknown name is ignored.
void MoveTo(_SKIN_MANAGER& skin, const std::string& name, int x, int y) {
  _SKIN_ELEMENT* e = skin.FindElement(name);
  if (e == nullptr) return;
  skin.InvalidateElement(e);
  e->x = x;
  e->y = y;
  skin.InvalidateElement(e);
}

// All four images given to SetImages get the same id. Slot 4 is then copied from slot 0, so it
// shows the same picture too; it is only written when the element exists.
void SetPicture(_SKIN_MANAGER& skin, const std::string& name, int id) {
  skin.SetImages(name, id, id, id, id);
  if (_SKIN_ELEMENT* e = skin.FindElement(name)) e->images[4] = e->images[0];
}

}  // namespace

// Buttons the family leaves out have all five of their elements hidden. For a shown button only
// the label is made visible. Its icons and overlays are moved, but whether they show plain or lit
// is decided by ShowButtonSelection at the end.
void ApplyFamilyLayout(_SKIN_MANAGER& skin, std::string_view familyKey) {
  using namespace names;
  const FamilyLayout& family = LayoutFor(familyKey);
  SetPicture(skin, Str(kButtonMouse), family.buttonPictureId);
  SetPicture(skin, Str(kDpiMouse), family.dpiPictureId);
  _SKIN_ELEMENT* selected = nullptr;
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonPlace place = PlaceButton(family, b);
    if (!place.shown) {
      for (const std::string& n : {ButtonLabel(b), ButtonIcon(b), ButtonIconLit(b),
                                   ButtonOverlay(b), ButtonOverlayLit(b)}) {
        skin.SetVisible(n, 0);
      }
      continue;
    }
    skin.SetVisible(ButtonLabel(b), 1);
    MoveTo(skin, ButtonLabel(b), place.label.x, place.label.y);
    skin.SetCalloutPoints(ButtonLabel(b), place.line.targetX, place.line.targetY, place.line.bendX,
                          place.line.bendY);
    MoveTo(skin, ButtonIcon(b), place.icon.x, place.icon.y);
    MoveTo(skin, ButtonIconLit(b), place.icon.x, place.icon.y);
    MoveTo(skin, ButtonOverlay(b), place.overlay.x, place.overlay.y);
    MoveTo(skin, ButtonOverlayLit(b), place.overlay.x, place.overlay.y);
    // A selected label is remembered during the loop. If several are selected, the last in button
    // order wins, and the label of a hidden button is never considered.
    _SKIN_ELEMENT* label = skin.FindElement(ButtonLabel(b));
    if (label != nullptr && label->selected != 0) selected = label;
  }
  // A label's tag minus 100 is taken as its position, so tag 103 gives position 3. With no
  // selected label, -1 is passed; it matches no j, so every button shows plain.
  ShowButtonSelection(skin, selected != nullptr ? selected->tag - 100 : -1, familyKey);
}

// For each button touched, the lit pair and the plain pair are set to opposite values, so exactly
// one of the two pairs is visible. Ends with a full-window repaint.
void ShowButtonSelection(_SKIN_MANAGER& skin, int position, std::string_view familyKey) {
  using namespace names;
  const bool za6 = familyKey == "za6";
  for (int j = 0; j < kButtonCount; ++j) {
    // For "za6" these two positions keep whatever visibility they already have, including any set
    // by ApplyFamilyLayout.
    if (za6 && (j == 5 || j == 6)) continue;
    const int lit = j == position ? 1 : 0;
    skin.SetVisible(ButtonOverlayLit(j), lit);
    skin.SetVisible(ButtonIconLit(j), lit);
    skin.SetVisible(ButtonOverlay(j), 1 - lit);
    skin.SetVisible(ButtonIcon(j), 1 - lit);
  }
  RepaintAll(skin);
}

// Puts the pictures back to their defaults and the DPI-page controls back to fixed coordinates.
// Each of the four gauges gets its own picture from kDpiGaugeIds, but all four share one position.
// No full-window repaint is issued here; MoveTo invalidates only the elements it moves.
void ResetPicturesForConnect(_SKIN_MANAGER& skin, std::string_view familyKey) {
  using namespace names;
  SetPicture(skin, Str(kButtonMouse), kDefaultButtonPictureId);
  SetPicture(skin, Str(kDpiMouse), kDefaultDpiPictureId);
  for (int level = 0; level < 4; ++level) {
    SetPicture(skin, DpiGauge(level), kDpiGaugeIds[static_cast<std::size_t>(level)]);
    MoveTo(skin, DpiGauge(level), kDpiGaugeX, kDpiGaugeY);
  }
  MoveTo(skin, Str(kDpiMouse), kDpiPictureX, kDpiPictureY);
  // Only the "rv10" family places this control lower, at 385 instead of 375.
  MoveTo(skin, Str(kXyIndependent), 410, familyKey == "rv10" ? 385 : 375);
  MoveTo(skin, Str(kDpiX), 441, 280);
  MoveTo(skin, Str(kDpiY), 441, 330);
  // The value boxes are moved through MoveSpinBox rather than MoveTo.
  skin.MoveSpinBox(Str(kDpiXValue), 730, 272);
  skin.MoveSpinBox(Str(kDpiYValue), 730, 322);
  MoveTo(skin, Str(kCaptionX), 407, 270);
  MoveTo(skin, Str(kCaptionY), 407, 320);
}

}  // namespace vexmo::pages
