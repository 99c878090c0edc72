// The mouse as the program sees it: four HID interfaces, the identity
// strings, a memory of 8 to 32 KB mirrored across the 16-bit address space,
// the registers, the connection tag, the busy/ready handshake, the commit
// request and the notification reports. It records every request it gets,
// and shows the faults its configuration asks for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "emulator/emulated_interface.h"
#include "emulator/mouse_config.h"

namespace vexmo::emu {

// One request the mouse received, in arrival order.
struct TraceEntry {
  enum class Kind { GetFeature, SetFeature, IndexedString };
  std::string path;
  Kind kind = Kind::SetFeature;
  std::vector<std::uint8_t> bytes;  // the report as sent; the index for strings
  friend bool operator==(const TraceEntry&, const TraceEntry&) = default;
};

// Interface suffixes of a mouse, in the order the mouse presents them.
inline constexpr const char* kInterfaceSuffixes[] = {"mi_00", "mi_01&col01", "mi_01&col02",
                                                     "mi_01&col03"};
// The vendor interface, the one the program talks to.
inline constexpr int kVendorInterface = 2;

class EmulatedMouse : public std::enable_shared_from_this<EmulatedMouse> {
 public:
  static constexpr int kProfiles = 5;
  static constexpr int kButtons = 16;  // button ids per profile
  static constexpr int kDpiLevels = 4;

  // Register state, as the mouse keeps it.
  struct Registers {
    std::array<std::array<std::uint8_t, 2>, kDpiLevels> dpi{};  // X, Y per level
    std::array<std::array<std::uint8_t, kButtons>, kProfiles> buttonStatus{};
    std::array<std::array<std::uint16_t, kButtons>, kProfiles> buttonCode{};
    std::uint8_t dpiIndex = 0;
    std::uint8_t profile = 0;
    std::uint16_t macroEnd = 0x0800;
    std::uint8_t reportConfig = 0x01;
    std::uint8_t wheelRate = 1;
  };

  // `index` makes the paths unique when the config gives no serial.
  static std::shared_ptr<EmulatedMouse> create(MouseConfig config, int index = 0);

  // The configuration, with the faults in force now.
  MouseConfig config() const;
  // The four interfaces (vendor interface at kVendorInterface).
  std::vector<std::shared_ptr<EmulatedInterface>> interfaces() const;
  // Paths look like "emu#vid_3f5a&pid_0098&mi_01&col02#0": the ids, the
  // interface, and the serial (or the mouse's index).
  std::vector<std::string> paths() const;
  std::string vendorPath() const;

  // Memory: 16-bit addresses repeat every memory size, and the top of the
  // address space ends on the last byte of the memory.
  std::uint8_t peek(std::uint32_t address) const;
  void poke(std::uint32_t address, std::uint8_t value);
  std::vector<std::uint8_t> memory() const;  // the whole memory
  void loadMemory(std::span<const std::uint8_t> image);

  Registers registers() const;
  void setRegisters(const Registers& registers);
  std::uint8_t tag() const;
  int commitCount() const;    // commit requests received
  int preambleCount() const;  // product preambles received

  // The recorded traffic, and the set-feature requests alone (bytes only).
  std::vector<TraceEntry> trace() const;
  std::vector<std::vector<std::uint8_t>> requests() const;
  void clearTrace();
  // Recording can be turned off for long runs (a server, a benchmark).
  void setTracing(bool on);

  // Changes the faults at run time (the request counter keeps running; the
  // feature report length stays what the mouse was made with).
  void setFaults(const MouseFaults& faults);
  // Requests received so far (set-feature calls).
  int requestCount() const;
  bool unplugged() const;

  // The user acts on the mouse: it changes its state and sends the
  // notification report (through the input sink).
  void userSwitchProfile(int profile);
  void userSwitchDpiLevel(int level);
  void userTilt(int step);

  // Where notification reports and the unplug request go; set by the backend
  // that serves the mouse.
  using InputSink = std::function<void(const std::string& path, std::vector<std::uint8_t>)>;
  using UnplugSink = std::function<void(const std::shared_ptr<EmulatedMouse>&)>;
  void setSinks(InputSink input, UnplugSink unplug);
  // A mouse plugged in again answers again (faults that fired stay counted).
  void replugged();

  // Called by the interfaces.
  bool setFeature(int interfaceIndex, std::span<const std::uint8_t> report);
  bool getFeature(int interfaceIndex, std::span<std::uint8_t> report);
  std::optional<std::vector<std::uint8_t>> indexedString(int interfaceIndex, int index);
  hid::InterfaceInfo interfaceInfo(int interfaceIndex) const;

 private:
  EmulatedMouse(MouseConfig config, int index);
  std::string path(int interfaceIndex) const;
  std::size_t cell(std::uint32_t address) const;
  using Reply = std::array<std::uint8_t, 9>;
  using RequestByte = std::function<std::uint8_t(std::size_t)>;  // 0 past the end
  static constexpr int kBlock = 32;
  // Carry out a request and prepare its reply (lock_ held).
  void execute(std::span<const std::uint8_t> request);
  void executeRegister(const RequestByte& at, Reply& out);
  void executeMemory(const RequestByte& at, Reply& out);
  void sendInput(std::vector<std::uint8_t> report);
  void record(int interfaceIndex, TraceEntry::Kind kind,
              std::vector<std::uint8_t> bytes);                            // lock_ held
  std::vector<std::uint8_t> notificationReport(std::uint8_t event) const;  // lock_ held

  MouseConfig config_;
  std::string idPart_;      // "emu#vid_xxxx&pid_xxxx"
  std::string serialPart_;  // "#serial"
  std::vector<std::shared_ptr<EmulatedInterface>> interfaces_;

  mutable std::mutex lock_;
  std::vector<std::uint8_t> memory_;
  Registers registers_;
  std::uint8_t tag_ = 0;
  std::array<std::uint8_t, kBlock> block_{};
  Reply reply_{};
  bool replyReady_ = false;
  int busyReads_ = 0;
  int requests_ = 0;
  int commits_ = 0;
  int preambles_ = 0;
  bool unplugged_ = false;
  bool corrupt_ = false;
  bool tracing_ = true;
  std::vector<TraceEntry> trace_;
  InputSink inputSink_;
  UnplugSink unplugSink_;
};

}  // namespace vexmo::emu
