/*
 * Tests for reading the emulator's mouse data file and for building a backend from such files.
 * parseMouseConfigs takes the text and a folder, and gives either a list of MouseConfig or nothing
 * with a message in the error string. The first test checks every key against a hand-built config.
 * The second checks rejected input and its exact message. The third drives createEmulatorBackend
 * with no file, a good file, a missing file, a missing image and a mouse with a loader.
 */
#include <gtest/gtest.h>

#include "emulator/emulator_backend.h"
#include "emulator/mouse_config.h"

namespace vexmo::emu {
namespace {

TEST(MouseConfigFile, ParsesSectionsKeysAndFaults) {
  // The text mixes spacing around '=', a trailing CR, padded lines, '#' and ';' comment lines, hex
  // and decimal values, and mixed-case key and section names. The closing "[MOUSE]" header starts
  // a second mouse with no keys.
  const char* text =
      "# two mice\n"
      "[mouse]\n"
      "Family = 9\n"
      "firmware=47\n"
      "  sensor_class = 0  \r\n"
      "dpi_step = 90\n"
      "max_dpi_steps = 0x50\n"
      "memory_size = 0x3000\n"
      "device_id = 0xBEEF\n"
      "memory_image = image.bin\n"
      "vendor_id = 0x1234\n"
      "product_id = 0x5678\n"
      "usage_page = 0xFF03\n"
      "serial = Left-1\n"
      "trace = no\n"
      "isp = SN8F2288\n"
      "; faults\n"
      "initial_busy = 2\n"
      "busy_polls = 3\n"
      "never_ready = yes\n"
      "fail_from = 10\n"
      "unplug_at = 11\n"
      "corrupt_from = 12\n"
      "identify_byte = 0x76\n"
      "feature_length = 8\n"
      "product_string = on\n"
      "lose_at = 13\n"
      "[MOUSE]\n";
  std::string error;
  const auto mice = parseMouseConfigs(text, "/data", &error);
  ASSERT_TRUE(mice) << error;
  ASSERT_EQ(mice->size(), 2u);
  MouseConfig expected;
  expected.family = 9;
  expected.firmware = 47;
  expected.sensorClass = 0;
  expected.dpiStep = 90;
  expected.maxDpiSteps = 0x50;
  expected.memorySize = 0x3000;
  expected.deviceId = 0xBEEF;
  // A relative memory_image is joined to the folder argument, so "image.bin" read under "/data"
  // becomes "/data/image.bin".
  expected.memoryImage = "/data/image.bin";
  expected.vendorId = 0x1234;
  expected.productId = 0x5678;
  expected.usagePage = 0xFF03;
  // The serial is kept in lower case: "Left-1" in the file is expected as "left-1".
  expected.serial = "left-1";
  expected.trace = false;
  expected.isp = IspController::kSn8f2288;
  // The aggregate follows MouseFaults' member order, which is the order of initial_busy through
  // lose_at in the text.
  expected.faults = {2, 3, true, 10, 11, 12, 0x76, 8, true, 13};
  EXPECT_EQ((*mice)[0], expected);
  // A section with no keys yields exactly the defaults.
  EXPECT_EQ((*mice)[1], MouseConfig{});
}

TEST(MouseConfigFile, RejectsBadInputWithTheLine) {
  // Line numbers count from 1 and name the offending line. memory_size 0x2800 lies inside the
  // range but fails because it is not a multiple of 0x1000.
  const std::pair<const char*, const char*> cases[] = {
      {"family = 1\n", "line 1: a key before the first [mouse] section"},
      {"[mouse]\nfamily = 256\n", "line 2: family: expected a number from 0 to 255"},
      {"[mouse]\nfamily = x1\n", "line 2: family: expected a number from 0 to 255"},
      {"[mouse]\nmemory_size = 0x2800\n",
       "line 2: memory_size: expected 0x2000 to 0x8000 in steps of 0x1000"},
      {"[mouse]\nmemory_size = 0x9000\n",
       "line 2: memory_size: expected 0x2000 to 0x8000 in steps of 0x1000"},
      {"[mouse]\ncolour = red\n", "line 2: unknown key colour"},
      {"[keyboard]\n", "line 1: unknown section [keyboard]"},
      {"[mouse]\nfamily\n", "line 2: expected key = value"},
      {"[mouse]\nnever_ready = maybe\n", "line 2: never_ready: expected yes or no"},
      {"[mouse]\nserial = a/b\n", "line 2: serial: expected letters, digits, '_' or '-'"},
      {"[mouse]\ndevice_id = 0x10000\n", "line 2: device_id: expected a number from 0 to 65535"},
      {"[mouse]\nfail_from = -1\n", "line 2: fail_from: expected a number from 0 to 1000000"},
      {"[mouse]\nisp = sn8f2289\n", "line 2: isp: expected sn8f2288, sn8f2288-stranded or none"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(parseMouseConfigs(text, "", &error)) << text;
    EXPECT_EQ(error, message);
  }
}

TEST(MouseConfigFile, BackendFromFiles) {
  std::string error;
  // An empty path gives one default mouse.
  auto single = createEmulatorBackend("", &error);
  ASSERT_TRUE(single) << error;
  EXPECT_EQ(single->mice().size(), 1u);

  auto two = createEmulatorBackend(VEXMO_TEST_DATA "/emulator/two_mice.ini", &error);
  ASSERT_TRUE(two) << error;
  ASSERT_EQ(two->mice().size(), 2u);
  // Each mouse lists four interfaces, so two mice give 8.
  EXPECT_EQ(two->enumerate().size(), 8u);
  const auto& imaged = *two->mice()[1];
  // Both bytes come from the image file that the second mouse's section names.
  EXPECT_EQ(imaged.peek(2), 'V');
  EXPECT_EQ(imaged.peek(0xFFFE), 0x12);

  EXPECT_FALSE(createEmulatorBackend(VEXMO_TEST_DATA "/emulator/missing.ini", &error));
  EXPECT_NE(error.find("missing.ini"), std::string::npos);
  EXPECT_FALSE(createEmulatorBackend(VEXMO_TEST_DATA "/emulator/bad_image.ini", &error));
  EXPECT_NE(error.find("no_such_image.bin"), std::string::npos);
  // A mouse with a loader needs the emulator's ISP library to build it.
  EXPECT_FALSE(createEmulatorBackend(VEXMO_TEST_DATA "/emulator/upgradable.ini", &error));
  // The message starts with the file name and counts mice from 1, since this file holds a single
  // mouse.
  EXPECT_NE(error.find("upgradable.ini: mouse 1 has a loader"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexmo::emu
