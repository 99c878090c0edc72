// Everything a device side writes on the remote-device protocol's two
// connections: each input line through every reply and event parser, and
// what parses must format back to a line that parses the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hid/remote_protocol.h"

using namespace vexmo::hid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t lf = input.find('\n');
    const std::string_view line = input.substr(0, lf);
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

    for (auto payload :
         {remote::OkPayload::None, remote::OkPayload::Bytes, remote::OkPayload::Version}) {
      remote::parseReply(line, payload);
    }
    if (const auto info = remote::parseDevLine(line)) {
      if (remote::parseDevLine(remote::formatDevLine(*info)) != info) std::abort();
    }
    if (const auto event = remote::parseEventLine(line)) {
      const auto again = remote::parseEventLine(remote::formatEventLine(*event));
      if (!again || again->kind != event->kind || again->path != event->path ||
          again->report != event->report) {
        std::abort();
      }
    }
  }
  return 0;
}
