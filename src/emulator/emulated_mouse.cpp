/*
 * Emulates the mouse behind four interface objects that hold only a weak reference back, so their
 * calls fail once the mouse is destroyed instead of keeping it alive. Host traffic enters through
 * setFeature, which counts the request, applies the configured faults and runs execute to build a
 * reply. getFeature then returns busy status for a countdown of reads, and the stored reply after
 * that. All state sits under one mutex; the notification and unplug sinks are copied out and
 * called only after it is released.
 */
#include "emulator/emulated_mouse.h"

#include <algorithm>
#include <cstdio>

namespace vexmo::emu {
namespace {

constexpr std::uint8_t kBusy = 0x80;
constexpr std::uint8_t kReady = 0x40;
constexpr std::uint8_t kTrailer = 0x12;

// One of the mouse's interfaces; the vendor interface carries the traffic.
class MouseInterface final : public EmulatedInterface {
 public:
  MouseInterface(std::weak_ptr<EmulatedMouse> mouse, int index, hid::InterfaceInfo info)
      : mouse_(std::move(mouse)), index_(index), info_(std::move(info)) {}

  hid::InterfaceInfo info() const override { return info_; }
  bool setFeature(std::span<const std::uint8_t> report) override {
    // lock() yields null once the mouse is gone, and the call then reports failure.
    const auto mouse = mouse_.lock();
    return mouse && mouse->setFeature(index_, report);
  }
  bool getFeature(std::span<std::uint8_t> report) override {
    const auto mouse = mouse_.lock();
    return mouse && mouse->getFeature(index_, report);
  }
  std::optional<std::vector<std::uint8_t>> indexedString(int index) override {
    const auto mouse = mouse_.lock();
    if (!mouse) return std::nullopt;
    return mouse->indexedString(index_, index);
  }

 private:
  std::weak_ptr<EmulatedMouse> mouse_;
  int index_;
  hid::InterfaceInfo info_;
};

}  // namespace

EmulatedMouse::EmulatedMouse(MouseConfig config, int index) : config_(std::move(config)) {
  char base[96];
  std::snprintf(base, sizeof base, "emu#vid_%04x&pid_%04x", config_.vendorId, config_.productId);
  const std::string serial = config_.serial.empty() ? std::to_string(index) : config_.serial;
  idPart_ = base;
  serialPart_ = "#" + serial;
  memory_.assign(static_cast<std::size_t>(config_.memorySize), 0xFF);
  tracing_ = config_.trace;
  for (auto& level : registers_.dpi) level = {16, 16};
  for (auto& codes : registers_.buttonCode) codes.fill(0xFFFF);
  busyReads_ = config_.faults.initialBusy;
  // The device id goes low byte first at 0xFFFC and 0xFFFD, with the trailer at 0xFFFE; through
  // cell these land at memory size minus 4, 3 and 2.
  if (config_.deviceId) {
    poke(0xFFFC, static_cast<std::uint8_t>(*config_.deviceId & 0xFF));
    poke(0xFFFD, static_cast<std::uint8_t>(*config_.deviceId >> 8));
    poke(0xFFFE, kTrailer);
  }
}

std::shared_ptr<EmulatedMouse> EmulatedMouse::create(MouseConfig config, int index) {
  // The constructor is private, so make_shared cannot reach it. The shared_ptr must exist before
  // the interfaces are built, because each one takes a weak reference to it.
  std::shared_ptr<EmulatedMouse> mouse(new EmulatedMouse(std::move(config), index));
  for (int i = 0; i < 4; ++i) {
    mouse->interfaces_.push_back(
        std::make_shared<MouseInterface>(mouse, i, mouse->interfaceInfo(i)));
  }
  return mouse;
}

hid::InterfaceInfo EmulatedMouse::interfaceInfo(int interfaceIndex) const {
  // Usage page and usage of each collection: pointer, keyboard, vendor,
  // consumer control.
  static constexpr std::uint16_t kUsages[4][2] = {
      {0x0001, 0x0002}, {0x0001, 0x0006}, {0x0000, 0x0001}, {0x000C, 0x0001}};
  hid::InterfaceInfo info;
  info.path = path(interfaceIndex);
  info.vendorId = config_.vendorId;
  info.productId = config_.productId;
  // Only the vendor interface takes its usage page from the config and gets a feature report
  // length; the pointer interface reports 7-byte input reports, the others 9.
  info.usagePage =
      interfaceIndex == kVendorInterface ? config_.usagePage : kUsages[interfaceIndex][0];
  info.usage = kUsages[interfaceIndex][1];
  if (interfaceIndex == kVendorInterface) {
    info.featureReportLength = static_cast<std::uint16_t>(config_.faults.featureLength);
    info.inputReportLength = 9;
  } else {
    info.inputReportLength = interfaceIndex == 0 ? 7 : 9;
  }
  return info;
}

MouseConfig EmulatedMouse::config() const {
  std::lock_guard guard(lock_);
  return config_;
}

std::vector<std::shared_ptr<EmulatedInterface>> EmulatedMouse::interfaces() const {
  return interfaces_;
}

std::string EmulatedMouse::path(int interfaceIndex) const {
  return idPart_ + "&" + kInterfaceSuffixes[interfaceIndex] + serialPart_;
}

std::vector<std::string> EmulatedMouse::paths() const {
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i) out.push_back(path(i));
  return out;
}

std::string EmulatedMouse::vendorPath() const {
  return path(kVendorInterface);
}

std::size_t EmulatedMouse::cell(std::uint32_t address) const {
  // The memory repeats every memory size. Where the size does not divide the
  // address space, the top of the address space still ends on the last byte
  // of the memory: a value written near 0xFFFF reappears at the memory size
  // minus the same distance, and the low addresses map one to one.
  const std::size_t size = memory_.size();
  const std::size_t a = address & 0xFFFF;
  const std::size_t top = 0x10000 - size;
  // With 24 KB (0x6000), top is 0xA000: 0xFFFF maps to 0x5FFF, 0xA000 to 0, and 0x7000 to 0x1000
  // by the modulo. With 32 KB, top is 0x8000 and both branches give the same cell.
  return a >= top ? a - top : a % size;
}

std::uint8_t EmulatedMouse::peek(std::uint32_t address) const {
  std::lock_guard guard(lock_);
  return memory_[cell(address)];
}

void EmulatedMouse::poke(std::uint32_t address, std::uint8_t value) {
  std::lock_guard guard(lock_);
  memory_[cell(address)] = value;
}

std::vector<std::uint8_t> EmulatedMouse::memory() const {
  std::lock_guard guard(lock_);
  return memory_;
}

void EmulatedMouse::loadMemory(std::span<const std::uint8_t> image) {
  std::lock_guard guard(lock_);
  // An image shorter than the memory leaves the rest as it was; a longer one is cut off at the
  // memory size.
  std::copy_n(image.begin(), std::min(image.size(), memory_.size()), memory_.begin());
}

EmulatedMouse::Registers EmulatedMouse::registers() const {
  std::lock_guard guard(lock_);
  return registers_;
}

void EmulatedMouse::setRegisters(const Registers& registers) {
  std::lock_guard guard(lock_);
  registers_ = registers;
}

std::uint8_t EmulatedMouse::tag() const {
  std::lock_guard guard(lock_);
  return tag_;
}

int EmulatedMouse::commitCount() const {
  std::lock_guard guard(lock_);
  return commits_;
}

int EmulatedMouse::preambleCount() const {
  std::lock_guard guard(lock_);
  return preambles_;
}

std::vector<TraceEntry> EmulatedMouse::trace() const {
  std::lock_guard guard(lock_);
  return trace_;
}

std::vector<std::vector<std::uint8_t>> EmulatedMouse::requests() const {
  std::lock_guard guard(lock_);
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& entry : trace_) {
    if (entry.kind == TraceEntry::Kind::SetFeature) out.push_back(entry.bytes);
  }
  return out;
}

void EmulatedMouse::clearTrace() {
  std::lock_guard guard(lock_);
  trace_.clear();
}

void EmulatedMouse::setTracing(bool on) {
  std::lock_guard guard(lock_);
  tracing_ = on;
}

void EmulatedMouse::record(int interfaceIndex, TraceEntry::Kind kind,
                           std::vector<std::uint8_t> bytes) {
  if (tracing_) {
    trace_.push_back({path(interfaceIndex), kind, std::move(bytes)});
  }
}

void EmulatedMouse::setFaults(const MouseFaults& faults) {
  std::lock_guard guard(lock_);
  // The interfaces captured their info, including this length, when create built them. Keeping the
  // length here keeps what the mouse accepts in line with what enumeration reports.
  const int featureLength = config_.faults.featureLength;  // fixed with the interfaces
  config_.faults = faults;
  config_.faults.featureLength = featureLength;
  busyReads_ = faults.initialBusy;
}

int EmulatedMouse::requestCount() const {
  std::lock_guard guard(lock_);
  return requests_;
}

bool EmulatedMouse::unplugged() const {
  std::lock_guard guard(lock_);
  return unplugged_;
}

void EmulatedMouse::setSinks(InputSink input, UnplugSink unplug) {
  std::lock_guard guard(lock_);
  inputSink_ = std::move(input);
  unplugSink_ = std::move(unplug);
}

void EmulatedMouse::replugged() {
  std::lock_guard guard(lock_);
  unplugged_ = false;
  replyReady_ = false;
  busyReads_ = config_.faults.initialBusy;
}

bool EmulatedMouse::setFeature(int interfaceIndex, std::span<const std::uint8_t> report) {
  // The unplug sink is taken out under the lock and called after it, because the backend's handler
  // unplugs the mouse's paths and emits events that can call back into this mouse.
  UnplugSink unplug;
  {
    std::lock_guard guard(lock_);
    // Every call is traced, including the ones rejected just below.
    record(interfaceIndex, TraceEntry::Kind::SetFeature, {report.begin(), report.end()});
    if (unplugged_ || interfaceIndex != kVendorInterface ||
        report.size() != static_cast<std::size_t>(config_.faults.featureLength)) {
      return false;
    }
    // requests_ counts only vendor-interface requests of the right length, and it keeps counting
    // after failFrom.
    const int number = ++requests_;
    const auto& faults = config_.faults;
    // The faults are checked in this order, and at most one acts per request. With unplugAt 3, the
    // third request marks the mouse unplugged and returns false, and every later request fails
    // until replugged clears the flag.
    if (faults.unplugAt != 0 && number == faults.unplugAt) {
      unplugged_ = true;
      unplug = unplugSink_;
    } else if (faults.failFrom != 0 && number >= faults.failFrom) {
      return false;
    } else if (faults.loseAt != 0 && number == faults.loseAt) {
      replyReady_ = false;  // taken, never answered
      return true;
    } else {
      corrupt_ = faults.corruptFrom != 0 && number >= faults.corruptFrom;
      execute(report);
      return true;
    }
  }
  if (unplug) unplug(shared_from_this());
  return false;
}

bool EmulatedMouse::getFeature(int interfaceIndex, std::span<std::uint8_t> report) {
  std::lock_guard guard(lock_);
  record(interfaceIndex, TraceEntry::Kind::GetFeature, {report.begin(), report.end()});
  const auto& faults = config_.faults;
  if (unplugged_ || interfaceIndex != kVendorInterface ||
      report.size() != static_cast<std::size_t>(faults.featureLength) ||
      (faults.failFrom != 0 && requests_ >= faults.failFrom)) {
    return false;
  }
  // The report is zeroed first, so a read with no reply ready returns status 0, neither busy nor
  // ready. This covers a read before any request, a read after a lost request, and any read under
  // neverReady.
  std::fill(report.begin(), report.end(), 0);
  if (busyReads_ > 0) {
    --busyReads_;
    report[1] = kBusy;
    return true;
  }
  // Reading does not clear replyReady_, so the same reply can be read again until the next
  // request.
  if (replyReady_ && !faults.neverReady) {
    std::copy_n(reply_.begin(), std::min(report.size(), reply_.size()), report.begin());
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> EmulatedMouse::indexedString(int interfaceIndex,
                                                                      int index) {
  std::lock_guard guard(lock_);
  record(interfaceIndex, TraceEntry::Kind::IndexedString, {static_cast<std::uint8_t>(index)});
  if (unplugged_) return std::nullopt;
  // Index 120 returns the identity string: two fixed bytes, then config fields each cut to one
  // byte.
  if (index == 120) {
    return std::vector<std::uint8_t>{'V',
                                     '4',
                                     static_cast<std::uint8_t>(config_.firmware),
                                     static_cast<std::uint8_t>(config_.family),
                                     static_cast<std::uint8_t>(config_.sensorClass),
                                     static_cast<std::uint8_t>(config_.dpiStep),
                                     0,
                                     static_cast<std::uint8_t>(config_.maxDpiSteps)};
  }
  // Index 199 answers only when the faults ask for a product string.
  if (index == 199 && config_.faults.productString) {
    return std::vector<std::uint8_t>{'Q', 'Z', '-', '1'};
  }
  return std::nullopt;
}

void EmulatedMouse::execute(std::span<const std::uint8_t> request) {
  Reply out{};
  const auto at = [&](std::size_t i) -> std::uint8_t {
    return i < request.size() ? request[i] : 0;
  };
  const std::uint8_t command = at(1);
  switch (command) {
    case 0x00:  // connection tag
      // Sub-command 0x02 sets the tag; every other sub-command only reads it back in byte 7.
      if (at(2) == 0x02) tag_ = at(3);
      out[7] = tag_;
      break;
    case 0x01:
      executeRegister(at, out);
      break;
    case 0x02:
      executeMemory(at, out);
      break;
    case 0x07:  // wheel rate
      if (at(2) == 0x02) registers_.wheelRate = at(3);
      if (at(2) == 0x00) out[3] = registers_.wheelRate;
      break;
    case 0x08:
      ++preambles_;
      break;
    case 0x09:
      out[2] = config_.faults.identifyByte;
      break;
    default:
      break;
  }
  // Corruption flips bytes 2 to 8 only; the status byte is written afterwards and stays valid.
  if (corrupt_) {
    for (std::size_t i = 2; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
  }
  out[0] = 0;
  // The status puts the low six bits of the command beside the ready bit: command 0x02 gives 0x42.
  out[1] = static_cast<std::uint8_t>(kReady | (command & 0x3F));
  reply_ = out;
  replyReady_ = true;
  // max lets a longer countdown, such as initialBusy not yet used up, keep running; otherwise each
  // request leaves busyPolls busy reads before its reply shows.
  busyReads_ = std::max(busyReads_, config_.faults.busyPolls);
}

void EmulatedMouse::executeRegister(const RequestByte& at, Reply& out) {
  Registers& r = registers_;
  // Bit 7 of the sub-command marks a write, and the low seven bits choose the register. Reads and
  // writes both reply with the register's value after the request.
  const bool write = (at(2) & 0x80) != 0;
  // The modulos keep every index inside its array: button id 17 addresses button 1, and profile 6
  // addresses profile 1.
  const int level = at(4) % kDpiLevels;
  const int profile = at(3) % kProfiles;
  const int button = at(4) % kButtons;
  // word reads two request bytes little-endian: 0x34 then 0x12 give 0x1234.
  const auto word = [&](std::size_t low) {
    return static_cast<std::uint16_t>(at(low) | at(low + 1) << 8);
  };
  switch (at(2) & 0x7F) {
    case 0x02:
      ++commits_;
      break;
    case 0x03:
      // Byte 4 picks the level and bit 0 of byte 3 picks the axis (0 for X, 1 for Y); the reply
      // carries both axes.
      if (write) r.dpi[level][at(3) & 1] = at(5);
      out[2] = r.dpi[level][0];
      out[3] = r.dpi[level][1];
      break;
    case 0x05:
      if (write) {
        r.buttonStatus[profile][button] = at(5);
        r.buttonCode[profile][button] = word(6);
      }
      out[2] = r.buttonStatus[profile][button];
      out[3] = r.buttonCode[profile][button] & 0xFF;
      out[4] = r.buttonCode[profile][button] >> 8;
      break;
    case 0x07:
      if (write) r.dpiIndex = at(3);
      out[2] = r.dpiIndex;
      break;
    case 0x08:
      if (write) r.profile = at(3);
      out[2] = r.profile;
      break;
    case 0x0A:
      if (write) r.macroEnd = word(3);
      out[2] = r.macroEnd & 0xFF;
      out[3] = r.macroEnd >> 8;
      break;
    case 0x0B:
      if (write) r.reportConfig = at(3);
      out[2] = r.reportConfig;
      break;
    default:
      break;
  }
}

void EmulatedMouse::executeMemory(const RequestByte& at, Reply& out) {
  // Block chunks: sub-command, first block byte, byte count.
  static constexpr struct {
    std::uint8_t code;
    int first, size;
  } kChunks[] = {{0x03, 0, 6},  {0x05, 6, 6},  {0x06, 12, 6},
                 {0x07, 18, 6}, {0x08, 24, 6}, {0x09, 30, 2}};
  // The address is little-endian in bytes 3 and 4. cell maps each byte of a multi-byte access
  // separately, so an access past 0xFFFF continues at the start of memory.
  const std::uint32_t address = at(3) | (std::uint32_t(at(4)) << 8);
  const auto store = [&](int count) {
    for (int i = 0; i < count; ++i) memory_[cell(address + i)] = block_[i];
  };
  switch (const std::uint8_t sub = at(2)) {
    case 0x00:
      for (std::size_t i = 0; i < 7; ++i) out[2 + i] = memory_[cell(address + i)];
      break;
    case 0x01:
      memory_[cell(address)] = at(6);
      break;
    case 0x02:
      memory_[cell(address)] = at(6);
      memory_[cell(address + 1)] = at(7);
      break;
    case 0x04:
      // Stores the first byte-6 bytes of the staging block, at most 32; 0x0A stores all 32. Either
      // one writes whatever the chunk sub-commands last put in the block.
      store(std::min<int>(at(6), kBlock));
      break;
    case 0x0A:
      store(kBlock);
      break;
    default:
      // The six chunk sub-commands fill the 32-byte staging block: 0x03 copies request bytes 3 to
      // 8 into block bytes 0 to 5, and 0x09 fills bytes 30 and 31. Any other sub-command changes
      // nothing.
      for (const auto& chunk : kChunks) {
        if (chunk.code != sub) continue;
        for (int i = 0; i < chunk.size; ++i) block_[chunk.first + i] = at(3 + i);
      }
      break;
  }
}

std::vector<std::uint8_t> EmulatedMouse::notificationReport(std::uint8_t event) const {
  std::vector<std::uint8_t> report(9, 0);
  report[1] = kTrailer;
  report[2] = tag_;
  report[3] = event;
  return report;
}

void EmulatedMouse::sendInput(std::vector<std::uint8_t> report) {
  InputSink sink;
  {
    std::lock_guard guard(lock_);
    // An unplugged mouse sends nothing. The sink is called outside the lock, as the unplug sink
    // is.
    if (unplugged_) return;
    sink = inputSink_;
  }
  if (sink) sink(vendorPath(), std::move(report));
}

void EmulatedMouse::userSwitchProfile(int profile) {
  std::vector<std::uint8_t> report;
  {
    std::lock_guard guard(lock_);
    registers_.profile = static_cast<std::uint8_t>(profile % kProfiles);
    report = notificationReport(0x01);
    report[4] = registers_.profile;
  }
  sendInput(std::move(report));
}

void EmulatedMouse::userSwitchDpiLevel(int level) {
  std::vector<std::uint8_t> report;
  {
    std::lock_guard guard(lock_);
    registers_.dpiIndex = static_cast<std::uint8_t>(level % kDpiLevels);
    report = notificationReport(0x02);
    report[4] = registers_.dpiIndex;
    report[5] = 0xFA;
    report[6] = registers_.dpi[registers_.dpiIndex][0];
    report[7] = registers_.dpi[registers_.dpiIndex][1];
  }
  sendInput(std::move(report));
}

void EmulatedMouse::userTilt(int step) {
  std::vector<std::uint8_t> report;
  {
    std::lock_guard guard(lock_);
    report = notificationReport(0x03);
    // The step is clamped to a signed byte and sent as its two's-complement bits: -3 goes out as
    // 0xFD, and 300 as 0x7F.
    report[4] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(step, -128, 127)));
  }
  sendInput(std::move(report));
}

}  // namespace vexmo::emu
