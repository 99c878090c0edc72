// A small hid::Backend serving emulated interfaces, for the ISP tests.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "emulator/emulated_interface.h"
#include "platform/hid/hid_backend.h"

namespace vexmo::isp::test {

// Stores raw pointers to interfaces it does not own, so each added interface must outlive the
// backend's use of it. Every member takes the one mutex.
class InterfaceBackend final : public hid::Backend {
 public:
  // The order of adds is the order enumerate() reports.
  void add(emu::EmulatedInterface& iface) {
    std::lock_guard lock(mutex_);
    interfaces_.push_back(&iface);
  }
  // Paths whose open fails, as for a device the user may not open.
  void refuseOpen(const std::string& path) {
    std::lock_guard lock(mutex_);
    refused_.insert(path);
  }
  // Counts successful opens only; closing does not lower it.
  int opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }
  // Counts handles opened and not yet closed, so a test can check that every open was matched by
  // close.
  int openHandles() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handles_.size());
  }

  std::vector<hid::InterfaceInfo> enumerate() override {
    std::lock_guard lock(mutex_);
    std::vector<hid::InterfaceInfo> infos;
    for (auto* iface : interfaces_) infos.push_back(iface->info());
    return infos;
  }
  // A path may be opened many times, each giving a new handle numbered upward from 1. A refused or
  // unknown path fills error if one was passed and returns kInvalidHandle.
  hid::Handle open(const std::string& path, std::string* error) override {
    std::lock_guard lock(mutex_);
    for (auto* iface : interfaces_) {
      if (iface->info().path == path && !refused_.contains(path)) {
        ++opens_;
        handles_[nextHandle_] = iface;
        return nextHandle_++;
      }
    }
    if (error) *error = "cannot open " + path;
    return hid::kInvalidHandle;
  }
  void close(hid::Handle handle) override {
    std::lock_guard lock(mutex_);
    // Closing an unknown or already closed handle does nothing.
    handles_.erase(handle);
  }
  std::optional<hid::InterfaceInfo> capabilities(hid::Handle handle) override {
    // find releases the lock before returning, so the calls on the interface below run without
    // holding the mutex.
    auto* iface = find(handle);
    if (!iface) return std::nullopt;
    return iface->info();
  }
  bool setFeature(hid::Handle handle, std::span<const std::uint8_t> report) override {
    auto* iface = find(handle);
    return iface && iface->setFeature(report);
  }
  bool getFeature(hid::Handle handle, std::span<std::uint8_t> report) override {
    auto* iface = find(handle);
    return iface && iface->getFeature(report);
  }
  std::optional<std::vector<std::uint8_t>> indexedString(hid::Handle handle, int index) override {
    auto* iface = find(handle);
    if (!iface) return std::nullopt;
    return iface->indexedString(index);
  }
  // The sink is dropped, so this backend never delivers events.
  void setEventSink(hid::EventSink /*sink*/) override {}

 private:
  emu::EmulatedInterface* find(hid::Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
  }

  mutable std::mutex mutex_;
  std::vector<emu::EmulatedInterface*> interfaces_;
  std::set<std::string> refused_;
  std::map<hid::Handle, emu::EmulatedInterface*> handles_;
  hid::Handle nextHandle_ = 1;
  int opens_ = 0;
};

}  // namespace vexmo::isp::test
