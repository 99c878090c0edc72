// Populated windows for the preview program, the frame benchmark and the skin tests.
// Images come from the skin resources when present, else simple stand-ins are painted in
// memory.
#pragma once

#include "skin/skin_manager.h"
#include "skin/window_painter.h"

namespace vexmo::skin::demo {

// Stand-in images and the page backgrounds, so a window composes without resources.
void PrepareImages(_SKIN_MANAGER& skin, WindowPainter& window);

// A busy page 0: tabs, eleven callout labels with connector lines and their pictures,
// profile tabs, three lists of 64 rows and more than 150 elements in all, a tooltip.
void BuildBusyPage(_SKIN_MANAGER& skin);

// Every element kind in its states, side by side, on page 0.
void BuildGallery(_SKIN_MANAGER& skin);

// The spotlights of the busy page, as the pages set them: a dragged built-in function
// lights "list macro" and the usable button labels; a recording lights the editor.
void SetSpotlights(_SKIN_MANAGER& skin, WindowPainter& window);

}  // namespace vexmo::skin::demo
