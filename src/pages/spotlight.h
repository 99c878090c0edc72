// The spotlight veils of the pages: while something is dragged, holes around where it
// may be dropped (and around where it came from); while a recording is armed or runs,
// a hole around the macro editor.
#pragma once

#include "skin/skin_manager.h"
#include "skin/window_painter.h"

namespace vexmo::pages {

// Gives `painter` the holes of every drag hint and of a recording; `skin` must outlive it.
void InstallSpotlights(const skin::_SKIN_MANAGER& skin, skin::WindowPainter& painter);

// The holes while something of kind `hint` is dragged.
std::vector<skin::SpotlightHole> DragHoles(const skin::_SKIN_MANAGER& skin, skin::DragHint hint,
                                           bool editBoxVisible);

}  // namespace vexmo::pages
