// Chooses the HID backend by source name:
//   "system"         the system's HID interfaces (hidraw on Linux)
//   "emulator"       one emulated mouse in this process
//   "emulator:FILE"  the emulated mice the data file FILE describes
//   "remote:PATH"    a device side speaking the remote-device protocol at PATH
#pragma once

#include <memory>
#include <string>

#include "platform/hid/hid_backend.h"

namespace vexmo::hid {

// The environment variable that names the source when no option does.
inline constexpr const char* kHidSourceVariable = "VEXMO_HID";

// Null and a message when the source is unknown or cannot be set up.
std::unique_ptr<Backend> createBackend(const std::string& source, std::string* error);

// The source named by VEXMO_HID, or "system".
std::string defaultHidSource();

}  // namespace vexmo::hid
