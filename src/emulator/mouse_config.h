// What one emulated mouse is: identity, memory, interfaces and the faults it
// shows. Read from the emulator's data file (docs/emulator.md):
//
//   # one section per mouse
//   [mouse]
//   family = 8
//   firmware = 60
//   memory_size = 0x4000
//   busy_polls = 2
//   isp = sn8f2288     # the vendor interface has the controller's loader
//   isp = sn8f2288-stranded  # ... and the controller sits in it (an upgrade was cut off)
//
// Keys are case-insensitive; numbers are decimal or 0x-hex; flags are
// yes/no, true/false, on/off or 1/0; '#' and ';' start comment lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/usb_ids.h"

namespace vexmo::emu {

struct MouseFaults {
  int initialBusy = 0;               // the first N reads after plugging answer busy
  int busyPolls = 0;                 // after each request, N reads answer busy before the reply
  bool neverReady = false;           // requests are never answered with the ready bit
  int failFrom = 0;                  // request K (1-based) and every later I/O fail; 0: never
  int unplugAt = 0;                  // the mouse unplugs at request K; 0: never
  int corruptFrom = 0;               // replies to request K and later carry inverted data; 0: never
  std::uint8_t identifyByte = 0x15;  // identify reply byte 2 (0x15 and 0x76 are accepted)
  int featureLength = 9;             // feature report length of the vendor interface
  bool productString = false;        // indexed string 199 reads "QZ-1"
  int loseAt = 0;                    // request K alone is lost: no reply ever comes; 0: never

  friend bool operator==(const MouseFaults&, const MouseFaults&) = default;
};

// The programming loader behind the mouse's vendor interface, if any. The
// loader itself lives in the emulator's ISP library (emulator/isp).
// kSn8f2288Stranded: an upgrade was cut off, so the controller starts in its
// loader and the mouse is listed as the loader alone (its ids) until a
// programming run returns it to user mode.
enum class IspController { kNone, kSn8f2288, kSn8f2288Stranded };

struct MouseConfig {
  int family = 8;
  int firmware = 60;
  int sensorClass = 1;
  int dpiStep = 100;
  int maxDpiSteps = 56;
  int memorySize = 0x4000;                // 0x2000 to 0x8000, a multiple of 0x1000
  std::optional<std::uint16_t> deviceId;  // stored at 0xFFFC with its marker
  std::string memoryImage;                // file, loaded from memory address 0; empty: erased
  std::uint16_t vendorId = kMouseVendorId;
  std::uint16_t productId = kMouseProductId;
  std::uint16_t usagePage = 0xFF12;  // vendor page of the notification reports
  std::string serial;                // tells the paths of several mice apart
  bool trace = true;                 // record every request (EmulatedMouse::trace)
  IspController isp = IspController::kNone;
  MouseFaults faults;

  friend bool operator==(const MouseConfig&, const MouseConfig&) = default;
};

// Parses the data file's text. `baseDir` resolves relative memory image
// names. On error returns nothing and, when `error` is given, a message with
// the line number.
std::optional<std::vector<MouseConfig>> parseMouseConfigs(std::string_view text,
                                                          const std::string& baseDir,
                                                          std::string* error);

}  // namespace vexmo::emu
