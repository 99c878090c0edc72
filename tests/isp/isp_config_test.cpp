// Configuration of the ISP library and the image checks: everything that is
// refused before a single report reaches the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "emulator/isp/isp_loader.h"
#include "emulator/isp/synthetic_firmware.h"
#include "isp/firmware_image.h"
#include "isp/isp_programmer.h"

namespace vexmo::isp {
namespace {

using emu::IspLoader;
using emu::IspLoaderConfig;

// isp is declared after backend and pacer because members are built in declaration order and it is
// constructed with both.
class IspConfigTest : public ::testing::Test {
 protected:
  RecordingPacer pacer;
  emu::EmulatorBackend backend;
  IspProgrammer isp{backend, pacer};
};

// A name matches only as the full string, trailing space and upper case included, so "SN8F2288"
// and "sn8f2288 " are not found.
TEST(ChipTableTest, NamesMatchOverTheirFullLength) {
  struct Case {
    const char* name;
    std::optional<int> family;
  };
  const Case cases[] = {
      {"SN8F2288 ", 2},
      {"SN8F2288B ", 5},
      {"SN8F2251 ", 0},
      {"SN8F22711B ", 4},
      {"SN8F2288", std::nullopt},
      {"SN8F228 ", std::nullopt},
      {"sn8f2288 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chipFamily(c.name), c.family) << c.name;
  EXPECT_NE(chipParameters(2), nullptr);
  // Family 5, the B part, is in the name table but has no parameters.
  EXPECT_EQ(chipParameters(5), nullptr);
}

TEST(ChipTableTest, FamilyWaitsIncludeTheExtraFourMilliseconds) {
  const std::pair<int, int> cases[] = {{0, 21}, {1, 15}, {2, 34}, {3, 21}, {4, 15}, {5, 34}};
  for (auto [family, eraseStep] : cases) {
    EXPECT_EQ(familyWaits(family).eraseStepMs, eraseStep) << family;
    // blockMs is 4 for every family from 0 to 5.
    EXPECT_EQ(familyWaits(family).blockMs, 4) << family;
  }
}

TEST_F(IspConfigTest, ChipNameGetsItsTrailingSpaceAndMustBeInTheTable) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {{"SN8F2288", true},    {"SN8F2288 ", true}, {"SN8F2288B", true},
                        {"SN8F2288  ", false}, {"", false},         {"SN8F22", false}};
  for (const Case& c : cases) {
    IspProgrammer fresh(backend, pacer);
    EXPECT_EQ(fresh.SetChipName(c.name), c.accepted) << c.name;
    // Each case uses a fresh programmer, because a refusal stays in Status() across later calls.
    EXPECT_EQ(fresh.Status(), c.accepted ? IspStatus::kOk : IspStatus::kUnknownChip) << c.name;
  }
  // A refusal stays visible through later accepted calls.
  EXPECT_FALSE(isp.SetChipName("SN8F22"));
  EXPECT_TRUE(isp.SetChipName("SN8F2288"));
  // The second call succeeds, but Status() still reports the earlier refusal.
  EXPECT_EQ(isp.Status(), IspStatus::kUnknownChip);
}

TEST_F(IspConfigTest, ZeroIdsAreRefused) {
  EXPECT_FALSE(isp.SetVendorId(0));
  EXPECT_EQ(isp.Status(), IspStatus::kNoVendorId);
  EXPECT_FALSE(isp.SetProductId(0));
  EXPECT_EQ(isp.Status(), IspStatus::kNoProductId);
  // IDs are checked only for being non-zero.
  EXPECT_TRUE(isp.SetVendorId(0x7E57));
  EXPECT_TRUE(isp.SetProductId(0x0098));
}

// The first eight characters must be digits and are packed two to a byte, so "58204736" becomes 58
// 20 47 36. Anything after the eighth is ignored. A blank or a letter among the first eight is
// refused.
TEST_F(IspConfigTest, PasswordIsEightDigitsPackedTwoToAByte) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"58204736", true},  {"582047361", true}, {"58204736x", true},
                        {"5820473", false},  {"5820473x", false}, {"", false},
                        {"5820 736", false}, {"ABCDEFGH", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isp.SetPassword(c.text), c.accepted) << c.text;
    if (c.accepted) {
      // Every accepted text begins with the same eight digits, so the packed bytes are the same
      // each time.
      EXPECT_EQ(isp.packedPassword(), (std::array<std::uint8_t, 4>{0x58, 0x20, 0x47, 0x36}));
    } else {
      EXPECT_EQ(isp.Status(), IspStatus::kBadPassword) << c.text;
    }
  }
}

TEST_F(IspConfigTest, StartRefusesARefusedPasswordBeforeAnyWait) {
  ASSERT_TRUE(isp.SetPassword("58204736"));
  EXPECT_FALSE(isp.SetPassword("1234567"));
  // StartProgramming returns 1 here. The empty pause list shows the password is checked before any
  // wait.
  EXPECT_EQ(isp.StartProgramming(), 1);
  EXPECT_EQ(isp.Status(), IspStatus::kBadPassword);
  EXPECT_TRUE(pacer.pauses().empty());
  EXPECT_FALSE(isp.Finished());
}

// The image checks, each on an otherwise valid image for "SN8F2288".
TEST_F(IspConfigTest, ImageMustBeNamedForTheChipAndOfItsSize) {
  // The synthetic image is the accepted baseline, 24832 bytes for "SN8F2288". resized cuts it or
  // pads it with zeros to make each size case.
  const auto good = emu::buildSyntheticFirmware();
  auto resized = [&](std::size_t size) {
    auto image = good;
    image.resize(size, 0);
    return image;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    IspStatus status;
  };
  const Case cases[] = {
      {"synthetic image", good, IspStatus::kOk},
      {"one byte short", resized(24831), IspStatus::kImageNotForChip},
      {"one byte long", resized(24833), IspStatus::kImageNotForChip},
      {"header only", resized(256), IspStatus::kNoImage},
      {"header and one byte", resized(257), IspStatus::kImageNotForChip},
      {"empty", {}, IspStatus::kNoImage},
      {"named for the B part", emu::buildSyntheticFirmware({.chipName = "SN8F2288B"}),
       IspStatus::kImageNotForChip},
      {"named for another part", emu::buildSyntheticFirmware({.chipName = "SN8F2277"}),
       IspStatus::kImageNotForChip},
  };
  for (const Case& c : cases) {
    // The chip name is set again before each load, since setting it drops any image already
    // loaded.
    ASSERT_TRUE(isp.SetChipName("SN8F2288"));
    EXPECT_EQ(isp.LoadFirmware(c.image), c.status == IspStatus::kOk) << c.what;
    EXPECT_EQ(isp.Status(), c.status) << c.what;
  }
}

TEST_F(IspConfigTest, ImageNeedsAKnownChipWithParameters) {
  const auto image = emu::buildSyntheticFirmware();
  EXPECT_FALSE(isp.LoadFirmware(image));  // no chip name yet
  EXPECT_EQ(isp.Status(), IspStatus::kUnknownChip);

  // The B part is known by name, but no image is accepted for it.
  ASSERT_TRUE(isp.SetChipName("SN8F2288B"));
  // Naming the B part succeeds, but without chip parameters its image is still refused as not for
  // the chip.
  EXPECT_FALSE(isp.LoadFirmware(emu::buildSyntheticFirmware({.chipName = "SN8F2288B"})));
  EXPECT_EQ(isp.Status(), IspStatus::kImageNotForChip);
}

// A loader that would qualify, so only the configuration decides.
class IspStartTest : public IspConfigTest {
 protected:
  // Configures everything to match the plugged loader, so each test changes only the one setting
  // it examines.
  void SetUp() override {
    backend.plug(loader);
    ASSERT_TRUE(isp.SetChipName("SN8F2288"));
    ASSERT_TRUE(isp.SetVendorId(loader->info().vendorId));
    ASSERT_TRUE(isp.SetProductId(loader->info().productId));
    ASSERT_TRUE(isp.SetPassword("58204736"));
    ASSERT_TRUE(isp.LoadFirmware(emu::buildSyntheticFirmware()));
  }
  std::shared_ptr<IspLoader> loader = std::make_shared<IspLoader>();
};

// Unlike the password check, the missing image is found only after one 204 ms pause, and before
// any transfer.
TEST_F(IspStartTest, SettingTheChipNameAgainForgetsTheImage) {
  ASSERT_TRUE(isp.SetChipName("SN8F2288"));
  EXPECT_EQ(isp.StartProgramming(), 5);
  EXPECT_EQ(isp.Status(), IspStatus::kNoImage);
  EXPECT_EQ(pacer.pausesMs(), std::vector<int>{204});
  EXPECT_TRUE(loader->transfers().empty());
}

TEST_F(IspStartTest, AnUnknownChipStopsTheStart) {
  EXPECT_FALSE(isp.SetChipName("SN8F9999"));
  EXPECT_EQ(isp.StartProgramming(), 4);
  EXPECT_TRUE(loader->transfers().empty());
}

// Each case puts a single loader, differing in vendor, product or feature report length, on its
// own backend. So no interface qualifies, and the start must fail with 7 and send nothing.
TEST_F(IspStartTest, NoQualifyingInterfaceIsStatus7) {
  struct Case {
    const char* what;
    IspLoaderConfig config;
  };
  const Case cases[] = {
      {"other vendor", {.path = "emu:isp:other", .vendorId = 0x1111}},
      {"other product", {.path = "emu:isp:other", .productId = 0x2222}},
      {"feature report of 8", {.path = "emu:isp:other", .featureReportLength = 8}},
  };
  for (const Case& c : cases) {
    auto other = std::make_shared<IspLoader>(c.config);
    emu::EmulatorBackend only;
    only.plug(other);
    IspProgrammer lone(only, pacer);
    lone.SetChipName("SN8F2288");
    lone.SetVendorId(loader->info().vendorId);
    lone.SetProductId(loader->info().productId);
    lone.SetPassword("58204736");
    lone.LoadFirmware(emu::buildSyntheticFirmware());
    EXPECT_EQ(lone.StartProgramming(), 7) << c.what;
    EXPECT_EQ(lone.Status(), IspStatus::kNoDevice) << c.what;
    EXPECT_TRUE(other->transfers().empty()) << c.what;
  }
}

TEST_F(IspStartTest, SearchKeepsAtMostEightInterfaces) {
  // Together with the fixture's loader this plugs ten interfaces with matching IDs.
  for (int i = 1; i <= 9; ++i) {
    backend.plug(
        std::make_shared<IspLoader>(IspLoaderConfig{.path = "emu:isp:" + std::to_string(i)}));
  }
  EXPECT_TRUE(isp.SNX_Find_HID(loader->info().vendorId, loader->info().productId));
  // The first kMaxDevices in backend order are kept, from emu:isp:0 to emu:isp:7, and emu:isp:8
  // and emu:isp:9 are dropped.
  ASSERT_EQ(isp.devices().size(), kMaxDevices);
  EXPECT_EQ(isp.devices().front().path, "emu:isp:0");
  EXPECT_EQ(isp.devices().back().path, "emu:isp:7");

  EXPECT_TRUE(isp.SetVendorId(loader->info().vendorId));  // forgets the search
  EXPECT_TRUE(isp.devices().empty());
}

TEST(FirmwareImageTest, TheProgramCarriesNoFirmware) {
  RecordingPacer pacer;
  emu::EmulatorBackend backend;
  IspProgrammer isp(backend, pacer);
  ASSERT_TRUE(isp.SetChipName("SN8F2288"));
  const auto image = LoadFirmwareResource();
  // The built-in resource is empty, and loading an empty image reports no image.
  EXPECT_TRUE(image.empty());
  EXPECT_FALSE(isp.LoadFirmware(image));
  EXPECT_EQ(isp.Status(), IspStatus::kNoImage);
}

TEST(FirmwareImageTest, FilesAreReadWholeUpToTheBufferSize) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("vexmo-isp-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, std::size_t size) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path.string();
  };
  struct Case {
    std::string path;
    std::size_t size;  // 0: refused
  };
  // Files up to kMaxImageSize inclusive are returned whole. One byte more, an empty file or a
  // missing file gives no bytes and a non-empty error message.
  const Case cases[] = {
      {write("good.bin", 24832), 24832},
      {write("largest.bin", kMaxImageSize), kMaxImageSize},
      {write("too-large.bin", kMaxImageSize + 1), 0},
      {write("empty.bin", 0), 0},
      {(dir / "missing.bin").string(), 0},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(loadFirmwareFile(c.path, &error).size(), c.size) << c.path;
    EXPECT_EQ(error.empty(), c.size != 0) << c.path << ": " << error;
  }
  std::filesystem::remove_all(dir);
}

TEST(FirmwareImageTest, SyntheticImageHasThePartLayout) {
  const auto image = emu::buildSyntheticFirmware();
  ASSERT_EQ(image.size(), 24832u);
  // The chip name field is 16 bytes, padded with leading spaces and ending in the trailing space
  // that chip names carry.
  EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "       SN8F2288 ");
  EXPECT_EQ(std::string(image.begin() + 0x10, image.begin() + 0x20), "       EMU:0001 ");
  EXPECT_EQ(std::string(image.begin() + 0x40, image.begin() + 0x44), "0002");
  // The header from 0x44 up to 0x100 is all zero bytes.
  EXPECT_TRUE(std::all_of(image.begin() + 0x44, image.begin() + 0x100, [](auto b) { return !b; }));
  const auto code = std::span(image).subspan(kImageHeaderSize);
  // The code area starts after kImageHeaderSize bytes, and word addresses are turned into byte
  // offsets with wordOffset.
  EXPECT_TRUE(std::equal(emu::kEmulatedLoaderVersion.begin(), emu::kEmulatedLoaderVersion.end(),
                         code.begin() + wordOffset(0x288C)));
  const emu::CodeOption option = emu::SyntheticFirmwareOptions{}.codeOption;
  EXPECT_TRUE(std::equal(option.begin(), option.end(), code.begin() + wordOffset(0x2FFC)));
  // A different seed gives a different image.
  EXPECT_NE(emu::buildSyntheticFirmware({.seed = 2}), image);
}

TEST(FirmwareImageTest, ByteSumIsSixteenBitsOfUnsignedBytes) {
  const std::vector<std::uint8_t> bytes(0x5000, 0xFF);
  // 0x5000 bytes of 0xFF sum to 0x4FB000, whose low 16 bits are 0xB000.
  EXPECT_EQ(byteSum16(bytes), 0xB000);
  // 0x80 plus 0x81 is 0x0101 only if the bytes are added as unsigned values.
  EXPECT_EQ(byteSum16(std::vector<std::uint8_t>{0x80, 0x81}), 0x0101);
  EXPECT_EQ(byteSum16({}), 0);
}

}  // namespace
}  // namespace vexmo::isp
