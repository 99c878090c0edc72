/*
 * Carries out one text control line against the emulator backend and returns the reply text plus a
 * flag asking the server to quit. "quit", "list" and "input" take no mouse index. Every other verb
 * reads a mouse index checked against the backend's current mice, then either acts at once or
 * reads a value.
 */
#include "emu_control.h"

#include <sstream>

#include "platform/hid/remote_protocol.h"

namespace vexmo::emu {
namespace {

ControlResult error(const std::string& text) {
  return {"error " + text + "\n", false};
}

}  // namespace

ControlResult runControlCommand(EmulatorBackend& backend, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  // A blank line gives an empty result with no "ok" and no quit.
  if (verb.empty()) return {};
  if (verb == "quit") return {"ok\n", true};
  if (verb == "list") {
    std::string out;
    for (const hid::InterfaceInfo& info : backend.enumerate()) out += info.path + "\n";
    return {out + "ok\n", false};
  }
  if (verb == "input") {
    std::string path, hex;
    words >> path >> hex;
    const auto report = hid::remote::fromHex(hex);
    if (path.empty() || !report || report->empty()) return error("usage: input PATH HEX");
    if (!backend.injectInput(path, *report)) return error("no interface " + path);
    return {"ok\n", false};
  }
  // An unknown verb without a valid index is reported as a missing mouse.
  long index = -1, value = 0;
  words >> index;
  const auto mice = backend.mice();
  if (!words || index < 0 || index >= static_cast<long>(mice.size())) {
    return error("no mouse " + std::to_string(index) + " (there are " +
                 std::to_string(mice.size()) + ")");
  }
  const auto& mouse = mice[static_cast<std::size_t>(index)];
  if (verb == "unplug" || verb == "plug") {
    if (verb == "unplug") {
      backend.unplugMouse(mouse);
    } else {
      backend.plugMouse(mouse);
    }
    return {"ok\n", false};
  }
  words >> value;
  // A known verb with a value outside its range gets the same error as an unknown verb.
  if (!words) return error("usage: " + verb + " N VALUE");
  if (verb == "tilt" && value >= -128 && value <= 127) {
    mouse->userTilt(static_cast<int>(value));
  } else if (verb == "profile" && value >= 0 && value < EmulatedMouse::kProfiles) {
    mouse->userSwitchProfile(static_cast<int>(value));
  } else if (verb == "dpi" && value >= 0 && value < EmulatedMouse::kDpiLevels) {
    mouse->userSwitchDpiLevel(static_cast<int>(value));
  } else {
    return error("unknown command or value out of range: " + line);
  }
  return {"ok\n", false};
}

}  // namespace vexmo::emu
