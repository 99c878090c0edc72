/*
 * Turns a HID source name into a backend, and supplies the default name from the environment.
 */
#include "wiring/hid_source.h"

#include <cstdlib>

#include "emulator/isp/mouse_with_loader.h"
#include "platform/hid/hidraw_backend.h"
#include "platform/hid/remote_backend.h"

namespace vexmo::hid {

std::unique_ptr<Backend> createBackend(const std::string& source, std::string* error) {
  const auto fail = [&](const std::string& text) -> std::unique_ptr<Backend> {
    if (error) *error = text;
    return nullptr;
  };
  if (source == "system") return std::make_unique<HidrawBackend>();
  if (source == "emulator" || source.starts_with("emulator:")) {
    // substr(9) drops "emulator:"; plain "emulator" passes an empty file name on.
    const std::string file = source == "emulator" ? std::string() : source.substr(9);
    if (source != "emulator" && file.empty()) return fail("no emulator file given in " + source);
    return emu::createEmulatorBackendWithLoaders(file, error);
  }
  if (source.starts_with("remote:")) {
    // substr(7) drops "remote:"; an empty path is refused before any backend is made.
    const std::string path = source.substr(7);
    if (path.empty()) return fail("no socket path given in " + source);
    return std::make_unique<RemoteBackend>(path);
  }
  return fail("unknown HID source \"" + source +
              "\" (use system, emulator, emulator:FILE or remote:PATH)");
}

std::string defaultHidSource() {
  const char* value = std::getenv(kHidSourceVariable);
  // A variable that is set but empty counts as unset and gives "system".
  return value && *value ? std::string(value) : std::string("system");
}

}  // namespace vexmo::hid
