/*
 * Works out the rectangles left open in the spotlight veil for each kind of drag and for a
 * recording, looking elements up by name whenever the painter asks. InstallSpotlights registers
 * one callback per drag hint and one for recording. Each callback holds the skin by reference and
 * computes the holes again, so the holes follow elements that have since moved or been hidden.
 */
#include "pages/spotlight.h"

#include "pages/element_names.h"
#include "pages/family_layout.h"

namespace vexmo::pages {

using namespace skin;

namespace {

// Margins passed to HoleAround: 6 around lists, 3 around button labels.
constexpr int kGrow = 6;
constexpr int kLabelGrow = 3;

void Around(const _SKIN_MANAGER& skin, std::vector<SpotlightHole>& holes, std::string_view name) {
  if (const _SKIN_ELEMENT* e = skin.FindElement(names::Str(name))) {
    holes.push_back(HoleAround(*e, kGrow));
  }
}

}  // namespace

std::vector<SpotlightHole> DragHoles(const _SKIN_MANAGER& skin, DragHint hint,
                                     bool editBoxVisible) {
  std::vector<SpotlightHole> holes;
  // An open edit box sends every hint into this branch, but only a function or an assignable macro
  // adds its source list.
  if (hint == DragHint::Function || hint == DragHint::AssignableMacro || editBoxVisible) {
    // A function on its way to a button: its list and the labels that take it.
    if (hint == DragHint::Function) Around(skin, holes, names::kFunctionList);
    if (hint == DragHint::AssignableMacro) Around(skin, holes, names::kUserMacroList);
    for (int b = 0; b < kButtonCount; ++b) {
      const _SKIN_ELEMENT* label = skin.FindElement(names::ButtonLabel(b));
      // Hidden or disabled labels get no hole.
      if (label != nullptr && label->visible != 0 && label->enabled != 0) {
        holes.push_back(HoleAround(*label, kLabelGrow));
      }
    }
    return holes;
  }
  Around(skin, holes, names::kEditorList);
  // A dragged tool opens only the editor list.
  if (hint == DragHint::Tool) return holes;
  Around(skin, holes, names::kStoredList);
  if (hint == DragHint::LibraryMacro) Around(skin, holes, names::kLibraryList);
  const _SKIN_ELEMENT* bin = skin.FindElement(names::Str(names::kToolDelete));
  if (bin != nullptr && bin->visible != 0) {
    // The bin's hole is built directly with 5 pixels on each side. For example, a 20 × 20 bin at
    // (100, 50) gives (95, 45)-(125, 75).
    holes.push_back({QRect(QPoint(bin->x - 5, bin->y - 5),
                           QPoint(bin->x + bin->width + 5, bin->y + bin->height + 5)),
                     5});
  }
  if (auto tooltip = TooltipHole(skin)) holes.push_back(*tooltip);
  return holes;
}

void InstallSpotlights(const _SKIN_MANAGER& skin, WindowPainter& painter) {
  for (DragHint hint : {DragHint::MacroRows, DragHint::Function, DragHint::LibraryMacro,
                        DragHint::Tool, DragHint::AssignableMacro}) {
    painter.SetDragSpotlight(hint, [&skin, hint](bool editBoxVisible) {
      return std::optional(DragHoles(skin, hint, editBoxVisible));
    });
  }
  // The recording callback ignores its flag and always opens only the editor list.
  painter.SetRecordingSpotlight([&skin](bool) {
    std::vector<SpotlightHole> holes;
    Around(skin, holes, names::kEditorList);
    return std::optional(holes);
  });
}

}  // namespace vexmo::pages
