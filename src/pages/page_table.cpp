/*
 * Turns tables of ElementSpec rows into skin elements. CreateElements first collects the image ids
 * of all rows and, when there are two or more, starts a prefetch thread for them. It then creates
 * each row in table order through CreateOne, which picks the skin manager's creation call by the
 * row's kind. Afterwards it sets visibility, slider limits, size, font, colour, alignment,
 * tooltips and flag switches on the returned element. RowText supplies one text per row, used both
 * for creation and for a kTooltipIsText tooltip.
 */
#include "pages/page_table.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace vexmo::pages {

using namespace skin;

// A set textKey always wins, so the literal is ignored even when the language lookup returns an
// empty text for that key.
std::string RowText(const ElementSpec& row, const PageTexts& texts) {
  if (!row.textKey.empty()) return texts.text(row.textKey);
  return std::string(row.literal);
}

namespace {

_SKIN_ELEMENT* CreateOne(_SKIN_MANAGER& skin, const ElementSpec& r, const std::string& text) {
  const std::string name(r.name);
  // Only labels, callouts and image elements take this value at creation; CreateElements sets
  // visibility again for every kind.
  const int visible = (r.flags & kHidden) != 0 ? 0 : 1;
  switch (r.kind) {
    case EK_SLIDER:
      return skin.CreateSlider(name, r.page, r.x, r.y, r.width, r.height, r.color2, r.color3,
                               r.color4, r.normal, r.disabled, r.command);
    // Its argument order differs from the other calls: step and x come before the name and page.
    case EK_SPIN:
      return skin.CreateSpinBox(r.step, r.x, name, r.page, r.y, r.width, r.height, r.minimum,
                                r.maximum, r.textColor, r.color2, r.color3, r.color4, r.command,
                                r.normal);
    case EK_PROGRESS:
      return skin.CreateProgressBar(name, r.page, r.x, r.y, r.width, r.height, r.color2, r.color3,
                                    r.color4);
    case EK_CHECK:
      return skin.CreateCheckBox(name, r.page, text, r.x, r.y, r.width, r.height, r.textColor,
                                 r.normal, r.hover, r.command);
    case EK_RADIO:
      return skin.CreateRadioPanel(name, r.page, r.x, r.y, r.width, r.height, text, r.textColor,
                                   r.normal, r.hover, r.group, r.command);
    case EK_LABEL:
      // A font of -1 ("keep the kind's default") becomes 2 here, because the label call needs a
      // concrete font index.
      return skin.CreateTextLabel(name, r.page, text, r.x, r.y, r.font < 0 ? 2 : r.font, r.width,
                                  r.height, r.textColor, r.color2, r.normal, visible);
    case EK_CALLOUT:
      return skin.CreateCalloutLabel(name, r.page, r.x, r.y, r.width, r.height, r.textColor,
                                     r.color2, r.color3, r.color4, text, 0, 0, -1, 0, r.normal, 0,
                                     r.command, visible);
    case EK_TOGGLE:
      return skin.CreateToggleLabel(name, r.page, r.x, r.y, r.width, r.height, r.textColor,
                                    r.color2, r.color3, r.color4, text, r.command);
    // Pictures, buttons, tabs, lists and any other kind fall here, passing the kind through with
    // all five image ids.
    default:
      return skin.CreateImageElement(r.normal, name, r.kind, r.x, r.y, text, r.page, r.command,
                                     visible, 1, r.hover, r.pressed, r.disabled, r.selectedImage);
  }
}

}  // namespace

void CreateElements(_SKIN_MANAGER& skin, std::span<const ElementSpec> rows,
                    const PageTexts& texts) {
  // The rows' pictures are decoded from the last row back on a second thread
  // while the rows are created from the first: each picture is decoded once,
  // by whichever of the two comes to it first.
  std::vector<int> pictures;
  // Walks the rows from last to first, taking each row's ids in the order selected, disabled,
  // pressed, hover, normal. Zeros and repeats are skipped, so an id shared by several rows is
  // queued once.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    for (int id : {r->selectedImage, r->disabled, r->pressed, r->hover, r->normal}) {
      if (id != 0 && std::find(pictures.begin(), pictures.end(), id) == pictures.end()) {
        pictures.push_back(id);
      }
    }
  }
  // With zero or one picture no thread is started. The jthread's destructor joins, so this
  // function does not return before the decoding thread has finished.
  const std::jthread decoding =
      pictures.size() > 1 ? PrefetchSkinImages(std::move(pictures)) : std::jthread();
  for (const ElementSpec& r : rows) {
    const std::string text = RowText(r, texts);
    _SKIN_ELEMENT* e = CreateOne(skin, r, text);
    // Applied to every kind, including sliders, spins, checks and toggles, whose creation calls
    // take no visibility.
    e->visible = (r.flags & kHidden) != 0 ? 0 : 1;
    if (r.kind == EK_SLIDER) {
      // The slider's value starts at its minimum. For example, the report-rate slider gets the
      // range 1..8, step 1 and value 1.
      e->minValue = e->minLimit = r.minimum;
      e->maxValue = r.maximum;
      e->step = r.step;
      e->value = r.minimum;
    }
    const bool sized = r.width > 0 && r.height > 0;
    // Lists are always sized from the row. Buttons, tabs and pictures are sized only when their
    // normal image did not load. A width or height of 0 always keeps the created size.
    if (sized && (r.kind == EK_LIST || e->images[0].isNull()) &&
        (r.kind == EK_BUTTON || r.kind == EK_TAB || r.kind == EK_LIST || r.kind == EK_PICTURE)) {
      skin.SetSize(std::string(r.name), r.width, r.height);
    }
    if (r.font >= 0) e->fontIndex = r.font;
    // Spins and labels keep the text colour they were created with, so the row's textColor is not
    // applied to them a second time.
    if (r.kind != EK_SPIN && r.kind != EK_LABEL) e->textColor = r.textColor;
    e->textAlign = r.align;
    if (!r.tooltipKey.empty()) {
      e->hasTooltip = 1;
      e->tooltipText = texts.text(r.tooltipKey);
    }
    // Checked after tooltipKey, so on a row with both, the row's own text replaces the keyed
    // tooltip.
    if ((r.flags & kTooltipIsText) != 0) {
      e->hasTooltip = 1;
      e->tooltipText = text;
    }
    // Each switch is written as 0 or 1 on every row, so an absent flag clears the field;
    // kDropTarget is not read here.
    e->verticalText = (r.flags & kVerticalText) != 0 ? 1 : 0;
    e->dragSource = (r.flags & kDragSource) != 0 ? 1 : 0;
    e->treeList = (r.flags & kTreeList) != 0 ? 1 : 0;
    e->macroList = (r.flags & kMacroList) != 0 ? 1 : 0;
    e->renameRows = (r.flags & kRenameRows) != 0 ? 1 : 0;
    e->editable = (r.flags & kEditable) != 0 ? 1 : 0;
    e->showMarkers = (r.flags & kShowMarkers) != 0 ? 1 : 0;
    e->iconAbove = (r.flags & kIconAbove) != 0 ? 1 : 0;
    e->textShadow = (r.flags & kTextShadow) != 0 ? 1 : 0;
    e->hoverShade = (r.flags & kHoverShade) != 0 ? 1 : 0;
    e->lineToPanelOff = (r.flags & kLineToPanelOff) != 0 ? 1 : 0;
    e->valueColumn = (r.flags & kValueColumn) != 0 ? 1 : 0;
  }
}

}  // namespace vexmo::pages
