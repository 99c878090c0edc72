// backup, restore, reset and the firmware upgrade.
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/command_context.h"
#include "device/families.h"
#include "isp/chip_table.h"
#include "isp/firmware_image.h"
#include "isp/isp_programmer.h"

namespace vexmo::cli {

namespace {

// What the upgrade hands the ISP library besides the family's chip.
constexpr std::uint16_t kUpgradeProductId = 0x0098;
constexpr std::string_view kUpgradePassword = "58204736";
// Polls without a change of progress before the upgrade counts as stuck, and
// the count a second password rejection starts from.
constexpr int kIdleLimit = 11500;
constexpr int kIdleAfterSecondRejection = 5555;
constexpr std::string_view kUpgradeErrorText = "upgrade error !!";

// The run's status when it ended: the checksum and the return to user mode
// decide whether the new firmware is really in place.
bool finishedCleanly(isp::IspStatus status) {
  return status != isp::IspStatus::kChecksumFailed && status != isp::IspStatus::kChecksumMismatch &&
         status != isp::IspStatus::kReturnFailed;
}

// Why the image cannot go into the controller, before anything is asked or
// sent: too large for its code area, or not an image for it.
std::optional<std::string> imageProblem(CommandContext& c, std::string_view chipName,
                                        const std::vector<std::uint8_t>& image) {
  const auto family = isp::chipFamily(std::string(chipName) + " ");
  const isp::ChipParameters* chip = family ? isp::chipParameters(*family) : nullptr;
  if (chip && image.size() > chip->imageSize) {
    return "larger than the controller's code area (" +
           std::to_string(chip->imageSize - isp::kImageHeaderSize) + " bytes)";
  }
  isp::IspProgrammer check(c.backend, c.pacer);
  if (!check.SetChipName(chipName) || !check.LoadFirmware(image)) {
    return std::string("not a firmware image for this controller");
  }
  return std::nullopt;
}

}  // namespace

int runWholeMouse(CommandContext& c) {
  const Invocation& inv = c.invocation;
  const std::string file = inv.operands.empty() ? std::string() : inv.operands[0];
  // The file and the question come before the mouse is read.
  if (inv.command == CommandId::Restore) {
    if (const auto problem = unreadableFile(file)) return c.fail(*problem);
    if (!c.prompter.ask(
            "restore replaces every setting and macro on the mouse with " + file + "; continue?",
            "")) {
      return kExitFailure;
    }
  }
  if (inv.command == CommandId::Backup) {
    if (const auto problem = unwritableFile(file)) return c.fail(*problem);
  }
  if (const int status = c.connect(); status != kExitSuccess) return status;
  c.prompter.setFile(file);
  bool complete = false;
  switch (inv.command) {
    case CommandId::Backup:
      complete = c.session.backupSettings(c.prompter);
      break;
    case CommandId::Restore:
      complete = c.session.restoreSettings(c.prompter);
      break;
    default:
      complete = c.session.resetSettings(c.prompter);
      break;
  }
  // The operations report most failures by a message; a question answered no
  // ends them without one.
  if (c.prompter.messageShown() || c.prompter.declined()) return kExitFailure;
  if (inv.command == CommandId::Backup && !std::filesystem::is_regular_file(file)) {
    return c.fail("cannot write " + file);
  }
  // A restore or reset whose writes the mouse did not all take says nothing
  // in the window, but it did not reach the mouse completely.
  if (!complete) return c.fail("error");
  c.print(Json{{"done", true}, {"settings", settingsJson(c)}},
          inv.command == CommandId::Backup ? "saved to " + file + "\n" : settingsText(c));
  return kExitSuccess;
}

int runFirmwareUpgrade(CommandContext& c) {
  const std::string caption = c.words.text("msg_str", 27);
  if (const int status = c.selectMouse(); status != kExitSuccess) return status;
  // Only with exactly one mouse connected is it sure which one gets the firmware.
  if (c.lib.deviceCount() != 1) {
    c.prompter.message(c.words.text("msg_str", 23), caption);
    return kExitFailure;
  }
  const std::string_view chip = device::familyOf(c.mouse().family).upgradeChip;
  if (chip.empty()) return c.fail("this mouse's controller cannot be upgraded");
  const std::string& file = *c.invocation.image;
  if (const auto problem = unreadableFile(file)) return c.fail(*problem);
  std::string error;
  std::vector<std::uint8_t> image = isp::loadFirmwareFile(file, &error);
  if (image.empty()) return c.fail(error);
  if (const auto problem = imageProblem(c, chip, image)) return c.fail(file + ": " + *problem);

  std::optional<std::uint16_t> vendorId;
  for (const hid::InterfaceInfo& info : c.backend.enumerate()) {
    if (info.path == c.path()) vendorId = info.vendorId;
  }
  if (!vendorId) return c.fail("error");

  if (!c.prompter.ask(c.words.text("msg_str", 24), caption)) {
    const std::string& cancelled = c.words.text("msg_str", 28);
    if (!c.prompter.refused() && !cancelled.empty() && cancelled != i18n::kEndMarker) {
      c.prompter.message(cancelled, caption);
    }
    return kExitFailure;
  }

  isp::IspProgrammer isp(c.backend, c.pacer);
  const auto refused = [&c, &isp] {
    return c.fail("upgrade not started: " + std::string(isp::describe(isp.Status())));
  };
  bool identityRetried = false;
  bool passwordRetried = false;
  bool reached100 = false;
  c.progress.show(0.0);
  for (bool attempt = true; attempt;) {
    attempt = false;
    if (!isp.SetChipName(chip) || !isp.SetVendorId(*vendorId) ||
        !isp.SetProductId(kUpgradeProductId) || !isp.LoadFirmware(image) ||
        !isp.SetPassword(kUpgradePassword) || isp.StartProgramming() != 0) {
      c.progress.hide();
      return refused();
    }
    // "Upgrading..." once programming runs (a retry does not say it again).
    if (!identityRetried && !passwordRetried) {
      c.console.err << oneLine(c.words.text("msg_str", 25)) << '\n';
    }
    int last = 0;
    int idle = 0;
    while (true) {
      const int p = isp.Progress();
      c.progress.set(p / 100.0);
      const isp::IspStatus s = isp.Status();
      if (s == isp::IspStatus::kWrongLoaderId) {
        if (!identityRetried) {
          identityRetried = attempt = true;
          break;
        }
        idle = std::max(idle, 1);
        break;
      }
      if (s == isp::IspStatus::kPasswordRejected) {
        if (!passwordRetried) {
          passwordRetried = attempt = true;
          break;
        }
        idle = std::max(idle, kIdleAfterSecondRejection);
      }
      if (p == 100) {
        reached100 = true;
        break;
      }
      // A run that ended short of the last block has failed, whatever its
      // status says (with several loaders present nothing is programmed).
      if (isp.Finished() && isp.Progress() != 100) {
        idle = std::max(idle, 1);
        break;
      }
      idle = p == last ? idle + 1 : 0;
      last = p;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (idle > kIdleLimit) break;
    }
  }
  if (!reached100) {
    c.progress.hide();
    c.prompter.message(kUpgradeErrorText, "");
    return kExitFailure;
  }
  while (!isp.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const isp::IspStatus status = isp.Status();
  c.progress.set(1.0);
  c.progress.hide();
  if (!finishedCleanly(status)) {
    c.prompter.message(kUpgradeErrorText, "");
    return kExitFailure;
  }
  c.pacer.pauseMs(1000);
  c.prompter.message(c.words.text("msg_str", 26), "");
  c.print(Json{{"upgraded", true}, {"status", static_cast<int>(status)}}, "");
  return kExitSuccess;
}

}  // namespace vexmo::cli
