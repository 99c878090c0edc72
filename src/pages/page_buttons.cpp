// Page 0, button functions: the mouse picture with one label, icon and overlay per
// mouse button, the five profile buttons, the function lists and the default and
// no-function buttons.
#include <array>

#include "pages/element_names.h"
#include "pages/family_layout.h"
#include "pages/page_steps.h"
#include "settings/settings_model.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

constexpr int kListX = 740;
constexpr int kListWidth = 250;

constexpr std::array<ElementSpec, 1> kPicture = {{
    {.name = names::kButtonMouse,
     .kind = EK_PICTURE,
     .page = kPageButtons,
     .x = kButtonPictureX,
     .y = kButtonPictureY,
     .normal = kDefaultButtonPictureId},
}};

constexpr ElementSpec Heading(std::string_view name, int y, std::string_view key) {
  return {.name = name,
          .kind = EK_LABEL,
          .page = kPageButtons,
          .x = kListX,
          .y = y,
          .width = kListWidth,
          .height = 26,
          .textKey = key,
          .font = 5,
          .textColor = kHeadingColour};
}

constexpr ElementSpec FunctionList(std::string_view name, int y, int height) {
  return {.name = name,
          .kind = EK_LIST,
          .page = kPageButtons,
          .x = kListX,
          .y = y,
          .width = kListWidth,
          .height = height,
          .command = 99,
          .textKey = "caption_str0",
          .normal = 230,
          .hover = 231,
          .flags = kDragSource | kTreeList | kShowMarkers};
}

// The lists reach the callout lines of assigned functions: built-in functions at
// y = 205, macros at y = 420, both at x = 740.
constexpr std::array<ElementSpec, 4> kLists = {
    Heading(names::kBuiltInHeading, 96, "caption_str3"),
    FunctionList(names::kFunctionList, 124, 256),
    Heading(names::kUserMacroHeading, 384, "caption_str4"),
    FunctionList(names::kUserMacroList, 412, 184),
};

constexpr ElementSpec ProfileButton(int index) {
  return {.kind = EK_TAB,
          .page = kPageButtons,
          .x = 250 + 110 * index,
          .y = 50,
          .command = 10 + index,
          .normal = 254 + 2 * index,
          .hover = 254 + 2 * index,
          .pressed = 255 + 2 * index,
          .disabled = 255 + 2 * index,
          .selectedImage = 255 + 2 * index,
          .font = 11,
          .flags = kEditable};
}

constexpr ElementSpec PageButton(std::string_view name, int x, int command, std::string_view key,
                                 std::string_view tip) {
  return {.name = name,
          .kind = EK_BUTTON,
          .page = kPageButtons,
          .x = x,
          .y = 610,
          .width = 120,
          .height = 34,
          .command = command,
          .textKey = key,
          .tooltipKey = tip};
}

constexpr std::array<ElementSpec, 2> kButtons = {
    PageButton(names::kDefaults, kListX, 92, "button_str12", "button_tip_str12"),
    PageButton(names::kNoFunction, kListX + 130, 93, "button_str13", "button_tip_str13"),
};

// Light enough that the button name under the fill stays readable.
constexpr Argb kLabelSelected = 0x98E06A00;
constexpr Argb kLabelNormal = 0x70303034;

}  // namespace

void ButtonPicture(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kPicture, texts);
}

void ButtonLists(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kLists, texts);
  for (std::string_view list : {names::kFunctionList, names::kUserMacroList}) {
    // The header row names the list; the rows come with the mouse.
    skin.FindElement(names::Str(list))->rowHeight = 28;
    skin.SetSize(names::Str(list), kListWidth, list == names::kFunctionList ? 256 : 184);
  }
}

// Label, icons and overlays, button by button; placed for the default family. The
// highlighted icon and overlay stay hidden until a label is selected.
void ButtonLabels(_SKIN_MANAGER& skin, const PageTexts& texts) {
  const FamilyLayout& family = LayoutFor("");
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonPlace place = PlaceButton(family, b);
    const std::string caption = texts.text(names::Numbered("button_cap_str", b));
    _SKIN_ELEMENT* label = skin.CreateCalloutLabel(
        names::ButtonLabel(b), kPageButtons, place.label.x, place.label.y, kLabelWidth,
        kLabelHeight, kWhite, kLabelSelected, kLabelNormal, 0, caption, place.line.targetX,
        place.line.targetY, place.line.bendX, place.line.bendY, 0, 100 + b, 100 + b);
    label->radioGroup = 2;
    label->fontIndex = 11;
    label->textInset = 150;
    label->secondText = caption;
    label->lineToPanelOff = b == 5 || b == 6 ? 1 : 0;
    skin.CreateImageElement(SmallIconId(b), names::ButtonIcon(b), EK_PICTURE, place.icon.x,
                            place.icon.y, "", kPageButtons, 0, 1);
    skin.CreateImageElement(HighlightedIconId(b), names::ButtonIconLit(b), EK_PICTURE, place.icon.x,
                            place.icon.y, "", kPageButtons, 0, 0);
    skin.CreateImageElement(OverlayId(b), names::ButtonOverlay(b), EK_PICTURE, place.overlay.x,
                            place.overlay.y, "", kPageButtons, 0, 1);
    skin.CreateImageElement(HighlightedOverlayId(b), names::ButtonOverlayLit(b), EK_PICTURE,
                            place.overlay.x, place.overlay.y, "", kPageButtons, 0, 0);
  }
}

void Profiles(_SKIN_MANAGER& skin, const PageTexts& texts) {
  for (int p = 0; p < 5; ++p) {
    ElementSpec row = ProfileButton(p);
    const std::string name = names::Profile(p);
    row.name = name;
    CreateElements(skin, std::span(&row, 1), texts);
    _SKIN_ELEMENT* e = skin.FindElement(name);
    e->selected = p == 0 ? 1 : 0;
    // The in-place editor stops where the mouse's name slot ends.
    e->editMaxChars = settings::profileNameLimit(p);
  }
}

void ButtonPageButtons(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kButtons, texts);
}

}  // namespace vexmo::pages::steps
