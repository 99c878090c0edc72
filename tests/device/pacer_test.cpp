/*
 * Checks that the recording pacer keeps the pauses it is given without sleeping, and that the
 * precise pacer never returns before the requested time.
 */
#include "device/pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vexmo {
namespace {

using namespace std::chrono_literals;

TEST(RecordingPacer, RecordsPausesWithoutSleeping) {
  RecordingPacer pacer;
  const auto start = std::chrono::steady_clock::now();
  pacer.pauseMs(4);
  pacer.pause(1500us);
  pacer.pauseMs(200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  // In milliseconds, 1500us is truncated to 1, while total keeps the exact 205500us.
  EXPECT_EQ(pacer.pausesMs(), (std::vector<int>{4, 1, 200}));
  EXPECT_EQ(pacer.total(), 205500us);
  pacer.clear();
  EXPECT_TRUE(pacer.pauses().empty());
}

TEST(PrecisePacer, NeverReturnsEarly) {
  PrecisePacer pacer;
  for (auto wanted : {0us, 300us, 2000us}) {
    const auto start = std::chrono::steady_clock::now();
    pacer.pause(wanted);
    EXPECT_GE(std::chrono::steady_clock::now() - start, wanted);
  }
}

}  // namespace
}  // namespace vexmo
