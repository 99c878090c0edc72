// The device link over the remote-device protocol: the same opens, feature
// reports, pauses and poll counts as on a local interface.
#include <gtest/gtest.h>

#include <fstream>

#include "device/gmlib.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "platform/forwarding_backend.h"
#include "platform/hid/remote_backend.h"
#include "platform/hid/remote_server.h"
#include "platform/temp_dir.h"

namespace vexmo::hid {
namespace {

using device::gmlib;

// Passes everything on and counts the handles open at any time.
class CountingBackend : public test::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  Handle open(const std::string& path, std::string* error) override {
    const Handle h = inner_.open(path, error);
    if (h != kInvalidHandle) {
      ++opens_;
      maxOpen_ = std::max(maxOpen_, opens_ - closes_);
    }
    return h;
  }
  void close(Handle h) override {
    ++closes_;
    inner_.close(h);
  }

  // Read after the server has answered (it closes before it replies).
  int opens_ = 0, closes_ = 0, maxOpen_ = 0;
};

// A trace as the wire carries it: a feature-report read sends only its length
// and report id, so the rest of the host's buffer is not part of it.
std::vector<emu::TraceEntry> onTheWire(std::vector<emu::TraceEntry> trace) {
  for (emu::TraceEntry& e : trace) {
    if (e.kind == emu::TraceEntry::Kind::GetFeature && !e.bytes.empty()) {
      std::fill(e.bytes.begin() + 1, e.bytes.end(), 0);
    }
  }
  return trace;
}

TEST(RemoteTransport, DiscoveryAndProbeMatchALocalMouseExactly) {
  test::TempDir dir;
  std::ofstream(dir / "mouse.txt") << "[mouse]\ndevice_id = 0x1234\nbusy_polls = 2\n"
                                   << "memory_size = 0x6000\nproduct_string = yes\n";
  std::string error;
  auto local = emu::createEmulatorBackend(dir / "mouse.txt", &error);
  auto served = emu::createEmulatorBackend(dir / "mouse.txt", &error);
  ASSERT_TRUE(local && served) << error;

  RecordingPacer localPacer, remotePacer;
  gmlib direct(*local, localPacer);
  ASSERT_EQ(direct.deviceCount(), 1u);
  EXPECT_EQ(direct.probeMemory(direct.devicePathAt(0)), 0x1234);

  CountingBackend counting(*served);
  RemoteServer server(counting);
  ASSERT_TRUE(server.start(dir / "s", &error)) << error;
  {
    RemoteBackend client(dir / "s");
    gmlib remote(client, remotePacer);
    ASSERT_EQ(remote.deviceCount(), 1u);
    EXPECT_EQ(remote.probeMemory(remote.devicePathAt(0)), 0x1234);
    EXPECT_EQ(remote.devices(), direct.devices());
  }
  server.stop();

  EXPECT_EQ(onTheWire(served->mice().at(0)->trace()), onTheWire(local->mice().at(0)->trace()));
  EXPECT_EQ(remotePacer.pauses(), localPacer.pauses());
  EXPECT_GT(counting.opens_, 4);
  EXPECT_EQ(counting.opens_, counting.closes_);
  EXPECT_EQ(counting.maxOpen_, 1);
}

}  // namespace
}  // namespace vexmo::hid
