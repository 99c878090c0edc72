// The desktop input of an X server: XInput 2 raw key and button events of
// the master devices, selected on the root window, so they arrive whichever
// client has the focus.
#pragma once

#include <memory>
#include <string>

#include "platform/input/desktop_input.h"

namespace vexmo::platform {

// Opens its own connection to `display`; an unavailable source with the
// reason when the display cannot be opened or lacks XInput 2.1.
std::unique_ptr<DesktopInput> openX11DesktopInput(const std::string& display);

}  // namespace vexmo::platform
