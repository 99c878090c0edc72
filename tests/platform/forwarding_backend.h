// A backend that passes every call on to another one; tests derive from it
// and override the calls they watch or change.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace vexmo::hid::test {

class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
  std::vector<InterfaceInfo> enumerate() override { return inner_.enumerate(); }
  Handle open(const std::string& path, std::string* error) override {
    return inner_.open(path, error);
  }
  void close(Handle h) override { inner_.close(h); }
  std::optional<InterfaceInfo> capabilities(Handle h) override { return inner_.capabilities(h); }
  bool setFeature(Handle h, std::span<const std::uint8_t> r) override {
    return inner_.setFeature(h, r);
  }
  bool getFeature(Handle h, std::span<std::uint8_t> r) override { return inner_.getFeature(h, r); }
  std::optional<std::vector<std::uint8_t>> indexedString(Handle h, int i) override {
    return inner_.indexedString(h, i);
  }
  void setEventSink(EventSink sink) override { inner_.setEventSink(std::move(sink)); }

 protected:
  Backend& inner_;
};

}  // namespace vexmo::hid::test
