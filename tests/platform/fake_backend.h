// A Backend over a few in-memory interfaces for tests of the HID layer: each
// feature report written is kept and read back, indexed strings come from a
// table, and every call is recorded.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace vexmo::hid::test {

class FakeBackend : public Backend {
 public:
  explicit FakeBackend(std::vector<InterfaceInfo> interfaces)
      : interfaces_(std::move(interfaces)) {}

  std::vector<InterfaceInfo> enumerate() override {
    std::lock_guard lock(mutex_);
    return interfaces_;
  }
  Handle open(const std::string& path, std::string* error) override {
    std::lock_guard lock(mutex_);
    for (const InterfaceInfo& i : interfaces_) {
      if (i.path == path) {
        calls_.push_back("open " + path);
        open_[next_] = i;
        return next_++;
      }
    }
    if (error) *error = "no such interface";
    return kInvalidHandle;
  }
  void close(Handle h) override {
    std::lock_guard lock(mutex_);
    if (open_.count(h)) calls_.push_back("close " + open_[h].path);
    open_.erase(h);
  }
  std::optional<InterfaceInfo> capabilities(Handle h) override {
    std::lock_guard lock(mutex_);
    if (!open_.count(h)) return std::nullopt;
    return open_[h];
  }
  bool setFeature(Handle h, std::span<const std::uint8_t> report) override {
    std::lock_guard lock(mutex_);
    if (!open_.count(h) || failIo_) return false;
    lastReport_[open_[h].path].assign(report.begin(), report.end());
    return true;
  }
  bool getFeature(Handle h, std::span<std::uint8_t> report) override {
    std::lock_guard lock(mutex_);
    if (!open_.count(h) || failIo_) return false;
    const auto& last = lastReport_[open_[h].path];
    for (std::size_t i = 1; i < report.size(); ++i) report[i] = i < last.size() ? last[i] : 0;
    return true;
  }
  std::optional<std::vector<std::uint8_t>> indexedString(Handle h, int index) override {
    std::lock_guard lock(mutex_);
    if (!open_.count(h) || !strings_.count(index)) return std::nullopt;
    return strings_[index];
  }
  void setEventSink(EventSink sink) override {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
  }

  // Test side.
  void emit(const Event& e) {
    EventSink sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (sink) sink(e);
  }
  void setString(int index, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    strings_[index] = std::move(bytes);
  }
  void setFailIo(bool fail) {
    std::lock_guard lock(mutex_);
    failIo_ = fail;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t openCount() const {
    std::lock_guard lock(mutex_);
    return open_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<InterfaceInfo> interfaces_;
  std::map<Handle, InterfaceInfo> open_;
  Handle next_ = 1;
  std::map<std::string, std::vector<std::uint8_t>> lastReport_;
  std::map<int, std::vector<std::uint8_t>> strings_;
  std::vector<std::string> calls_;
  bool failIo_ = false;
  EventSink sink_;
};

}  // namespace vexmo::hid::test
