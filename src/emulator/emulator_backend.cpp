#include "emulator/emulator_backend.h"

#include <algorithm>

#include "common/file_bytes.h"

namespace vexmo::emu {

EmulatorBackend::~EmulatorBackend() {
  // The mice's sinks capture this backend, so they are cleared before it is destroyed; a mouse
  // kept alive elsewhere then drops its notifications.
  for (const auto& mouse : mice()) mouse->setSinks(nullptr, nullptr);
}

std::vector<hid::InterfaceInfo> EmulatorBackend::enumerate() {
  releaseStandIns();
  std::lock_guard guard(lock_);
  std::vector<hid::InterfaceInfo> out;
  out.reserve(present_.size());
  for (const auto& iface : present_) out.push_back(iface->info());
  return out;
}

hid::Handle EmulatorBackend::open(const std::string& path, std::string* error) {
  std::lock_guard guard(lock_);
  const auto it =
      std::ranges::find_if(present_, [&](const auto& iface) { return iface->info().path == path; });
  if (it == present_.end()) {
    if (error) *error = "no emulated HID interface " + path;
    return hid::kInvalidHandle;
  }
  // Handles only count up, so opening one path twice gives two independent handles.
  const hid::Handle handle = nextHandle_++;
  handles_[handle] = *it;
  return handle;
}

void EmulatorBackend::close(hid::Handle handle) {
  std::lock_guard guard(lock_);
  handles_.erase(handle);
}

std::shared_ptr<EmulatedInterface> EmulatorBackend::live(hid::Handle handle) const {
  std::lock_guard guard(lock_);
  const auto it = handles_.find(handle);
  // An unknown handle and a handle whose interface was unplugged both give null, so every call
  // through them fails. The interface is returned by shared pointer, so the call itself runs
  // without the lock.
  if (it == handles_.end()) return nullptr;
  return it->second;
}

std::optional<hid::InterfaceInfo> EmulatorBackend::capabilities(hid::Handle handle) {
  const auto iface = live(handle);
  if (!iface) return std::nullopt;
  return iface->info();
}

bool EmulatorBackend::setFeature(hid::Handle handle, std::span<const std::uint8_t> report) {
  const auto iface = live(handle);
  return iface && iface->setFeature(report);
}

bool EmulatorBackend::getFeature(hid::Handle handle, std::span<std::uint8_t> report) {
  const auto iface = live(handle);
  return iface && iface->getFeature(report);
}

std::optional<std::vector<std::uint8_t>> EmulatorBackend::indexedString(hid::Handle handle,
                                                                        int index) {
  const auto iface = live(handle);
  if (!iface) return std::nullopt;
  return iface->indexedString(index);
}

void EmulatorBackend::setEventSink(hid::EventSink sink) {
  std::lock_guard guard(lock_);
  // The sink is kept as a shared pointer to const so that emit can copy it under the lock and call
  // it afterwards; a sink replaced mid-call stays alive until that call ends.
  sink_ = sink ? std::make_shared<const hid::EventSink>(std::move(sink)) : nullptr;
}

void EmulatorBackend::emit(const hid::Event& event) {
  std::shared_ptr<const hid::EventSink> sink;
  {
    std::lock_guard guard(lock_);
    sink = sink_;
  }
  if (sink) (*sink)(event);
}

void EmulatorBackend::plug(const std::vector<std::shared_ptr<EmulatedInterface>>& interfaces) {
  std::vector<std::string> arrived;
  {
    std::lock_guard guard(lock_);
    for (const auto& iface : interfaces) {
      const std::string path = iface->info().path;
      // A path already present is skipped and emits no second Arrival.
      const bool known = std::ranges::any_of(
          present_, [&](const auto& other) { return other->info().path == path; });
      if (known) continue;
      present_.push_back(iface);
      arrived.push_back(path);
    }
  }
  for (auto& path : arrived) emit({hid::Event::Kind::Arrival, std::move(path), {}});
}

void EmulatorBackend::addStandIn(std::shared_ptr<EmulatedInterface> standIn,
                                 std::function<bool()> released,
                                 std::shared_ptr<EmulatedMouse> mouse,
                                 std::vector<std::shared_ptr<EmulatedInterface>> interfaces) {
  {
    std::lock_guard guard(lock_);
    standIns_.push_back({standIn, std::move(released), std::move(mouse), std::move(interfaces)});
  }
  plug(standIn);
}

void EmulatorBackend::releaseStandIns() {
  std::vector<StandIn> due;
  {
    std::lock_guard guard(lock_);
    std::vector<StandIn> waiting;
    for (StandIn& s : standIns_) (s.released() ? due : waiting).push_back(std::move(s));
    standIns_ = std::move(waiting);
  }
  for (auto& s : due) {
    unplug({s.standIn->info().path});
    if (s.interfaces.empty()) {
      addMouse(s.mouse);
    } else {
      addMouse(s.mouse, std::move(s.interfaces));
    }
  }
}

void EmulatorBackend::plug(const std::shared_ptr<EmulatedInterface>& iface) {
  plug(std::vector<std::shared_ptr<EmulatedInterface>>{iface});
}

int EmulatorBackend::unplug(const std::vector<std::string>& paths) {
  std::vector<std::string> removed;
  {
    std::lock_guard guard(lock_);
    for (const auto& path : paths) {
      const auto it = std::ranges::find_if(
          present_, [&](const auto& iface) { return iface->info().path == path; });
      if (it == present_.end()) continue;
      for (auto& [handle, open] : handles_) {
        if (open == *it) open = nullptr;  // dead for good, even after a replug
      }
      present_.erase(it);
      removed.push_back(path);
    }
  }
  for (const auto& path : removed) emit({hid::Event::Kind::Removal, path, {}});
  return static_cast<int>(removed.size());
}

void EmulatorBackend::addMouse(const std::shared_ptr<EmulatedMouse>& mouse,
                               std::vector<std::shared_ptr<EmulatedInterface>> interfaces) {
  {
    std::lock_guard guard(lock_);
    // The key is the raw pointer; plugMouse presents these interfaces instead of the mouse's own.
    served_[mouse.get()] = std::move(interfaces);
  }
  addMouse(mouse);
}

void EmulatorBackend::addMouse(const std::shared_ptr<EmulatedMouse>& mouse) {
  {
    std::lock_guard guard(lock_);
    if (std::ranges::find(mice_, mouse) == mice_.end()) mice_.push_back(mouse);
  }
  mouse->setSinks(
      [this](const std::string& path, std::vector<std::uint8_t> report) {
        injectInput(path, std::move(report));
      },
      [this](const std::shared_ptr<EmulatedMouse>& self) { unplug(self->paths()); });
  plugMouse(mouse);
}

void EmulatorBackend::plugMouse(const std::shared_ptr<EmulatedMouse>& mouse) {
  // replugged resets the mouse's reply and busy countdown before its interfaces appear.
  mouse->replugged();
  std::vector<std::shared_ptr<EmulatedInterface>> interfaces;
  {
    std::lock_guard guard(lock_);
    if (const auto it = served_.find(mouse.get()); it != served_.end()) interfaces = it->second;
  }
  plug(interfaces.empty() ? mouse->interfaces() : interfaces);
}

void EmulatorBackend::unplugMouse(const std::shared_ptr<EmulatedMouse>& mouse) {
  // Only the paths are removed. The mouse's own unplugged flag is left as it was, but its open
  // handles stay dead.
  unplug(mouse->paths());
}

std::vector<std::shared_ptr<EmulatedMouse>> EmulatorBackend::mice() const {
  std::lock_guard guard(lock_);
  return mice_;
}

bool EmulatorBackend::isPresent(const std::string& path) const {
  std::lock_guard guard(lock_);
  return std::ranges::any_of(present_,
                             [&](const auto& iface) { return iface->info().path == path; });
}

bool EmulatorBackend::injectInput(const std::string& path, std::vector<std::uint8_t> report) {
  // Input for a path that is not present is dropped and reported as false.
  if (!isPresent(path)) return false;
  emit({hid::Event::Kind::Input, path, std::move(report)});
  return true;
}

namespace {

// What the mice of the data file (and the default mouse) have when they come
// new: the first mouse's device id when the file gives none (the next mice
// count on from it), and the macro area's end with its marker byte.
constexpr std::uint16_t kFactoryDeviceId = 0x5E10;
// A data file is a few sections of keys; a memory image at most 64 KB.
constexpr std::size_t kLargestConfigFile = 1024 * 1024;
constexpr std::size_t kLargestMemoryImage = 0x10000;
constexpr std::uint16_t kFactoryMacroEnd = 0x1F00;
constexpr std::uint8_t kFactoryMacroMarker = 0x12;

}  // namespace

std::unique_ptr<EmulatorBackend> createEmulatorBackend(const std::string& configFile,
                                                       std::string* error,
                                                       const LoaderFitting& fitLoader) {
  const auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return nullptr;
  };
  // Without a data file, the backend serves one mouse with the default config.
  std::vector<MouseConfig> configs{MouseConfig{}};
  if (!configFile.empty()) {
    FileRefusal refusal;
    const auto text = readFileText(configFile, kLargestConfigFile, &refusal);
    if (!text) return fail("emulator file: " + refusal.text);
    const auto slash = configFile.find_last_of('/');
    // The file's directory, or "." when the path has no slash, is handed to the parser along with
    // the text.
    const std::string dir = slash == std::string::npos ? "." : configFile.substr(0, slash);
    std::string message;
    auto parsed = parseMouseConfigs(*text, dir, &message);
    if (!parsed) return fail(configFile + ": " + message);
    configs = std::move(*parsed);
  }
  auto backend = std::make_unique<EmulatorBackend>();
  for (std::size_t i = 0; i < configs.size(); ++i) {
    // A mouse as it leaves the factory: a device id that stays the same from
    // run to run, and the macro area a reset leaves (end register and marker).
    if (!configs[i].deviceId) {
      // Mice without a device id count up from the factory id by their position: the third mouse
      // gets 0x5E12.
      configs[i].deviceId = static_cast<std::uint16_t>(kFactoryDeviceId + i);
    }
    auto mouse = EmulatedMouse::create(configs[i], static_cast<int>(i));
    EmulatedMouse::Registers registers = mouse->registers();
    registers.macroEnd = kFactoryMacroEnd;
    mouse->setRegisters(registers);
    mouse->poke(kFactoryMacroEnd, kFactoryMacroMarker);
    // The image is loaded after the factory marker and device id are written, so an image covering
    // those addresses replaces them.
    if (!configs[i].memoryImage.empty()) {
      FileRefusal refusal;
      const auto image = readFileBytes(configs[i].memoryImage, kLargestMemoryImage, &refusal);
      if (!image) return fail("memory image: " + refusal.text);
      mouse->loadMemory(*image);
    }
    // A mouse with an ISP controller is handed to fitLoader, which decides how it is served;
    // without fitLoader, creation fails.
    if (configs[i].isp == IspController::kNone) {
      backend->addMouse(mouse);
    } else if (fitLoader) {
      fitLoader(*backend, mouse);
    } else {
      // Mice are numbered from 1 in the message. A failure part-way discards the whole backend,
      // including the mice already added.
      return fail(configFile + ": mouse " + std::to_string(i + 1) +
                  " has a loader, but this program has no emulated loader");
    }
  }
  return backend;
}

}  // namespace vexmo::emu
