// backup, restore, reset and the firmware upgrade.
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/command_context.h"
#include "cli/interruptions.h"
#include "device/families.h"
#include "isp/chip_table.h"
#include "isp/firmware_image.h"
#include "isp/isp_programmer.h"
#include "isp/upgrade_flow.h"

namespace vexmo::cli {

namespace {

// Follows the upgrade flow on the terminal: "Upgrading..." once programming
// runs, then the progress bar.
class ConsoleUpgrade final : public isp::UpgradeObserver {
 public:
  explicit ConsoleUpgrade(CommandContext& c) : c_(c) {}
  void programmingStarted() override {
    c_.console.err << oneLine(c_.words.text("msg_str", 25)) << '\n';
  }
  void progressed(int percent) override { c_.progress.set(percent / 100.0); }

 private:
  CommandContext& c_;
};

// The firmware file, checked before anything is asked or sent; nothing after
// saying why it cannot be used.
std::optional<std::vector<std::uint8_t>> checkedImage(CommandContext& c) {
  const std::string& file = *c.invocation.image;
  if (const auto problem = unreadableFile(file)) {
    c.fail(*problem);
    return std::nullopt;
  }
  std::string error;
  std::vector<std::uint8_t> image = isp::loadFirmwareFile(file, &error);
  if (image.empty()) {
    c.fail(error);
    return std::nullopt;
  }
  if (const std::string problem = isp::imageRefusal(image); !problem.empty()) {
    c.fail(file + ": " + problem);
    return std::nullopt;
  }
  return image;
}

// Runs the upgrade flow on `target`. The library waits on the command's
// pacer; the flow polls it in real time, a millisecond at a time.
int programFirmware(CommandContext& c, const std::vector<std::uint8_t>& image,
                    isp::UpgradeTarget target) {
  isp::IspProgrammer isp(c.backend, c.pacer);
  PrecisePacer polling;
  ConsoleUpgrade observer(c);
  c.progress.show(0.0);
  // Held until the mouse is back in user mode or the run has failed.
  std::optional<isp::UpgradeResult> result;
  {
    WriteSequence sequence;
    result = isp::runUpgrade(isp, image, target, polling, observer);
  }
  c.progress.hide();
  switch (result->outcome) {
    case isp::UpgradeOutcome::Refused:
      return c.fail("upgrade not started: " + std::string(isp::describe(result->status)));
    case isp::UpgradeOutcome::Failed:
      c.prompter.message(isp::kUpgradeErrorText, "");
      return kExitFailure;
    case isp::UpgradeOutcome::Finished:
      break;
  }
  c.prompter.message(c.words.text("msg_str", 26), "");
  c.print(Json{{"upgraded", true}, {"status", static_cast<int>(result->status)}}, "");
  return kExitSuccess;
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
  std::optional<WriteSequence> sequence;
  if (inv.command != CommandId::Backup) sequence.emplace();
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
  sequence.reset();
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
  const auto image = checkedImage(c);
  if (!image) return kExitFailure;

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

  if (const int status = c.snapshotFirst("firmware upgrade"); status != kExitSuccess) {
    return status;
  }
  return programFirmware(c, *image, {*vendorId});
}

int runFirmwareRecover(CommandContext& c) {
  const std::vector<hid::InterfaceInfo> loaders = isp::findStrandedLoaders(c.backend);
  if (loaders.empty()) {
    c.console.err << "vexmoctl: no controller waits in its loader to be recovered\n";
    return kExitNoMouse;
  }
  // With several, there is no telling which one the image is for.
  if (loaders.size() > 1) {
    return c.fail(std::to_string(loaders.size()) +
                  " controllers wait in their loaders; connect only the one to recover");
  }
  const auto image = checkedImage(c);
  if (!image) return kExitFailure;
  if (!c.prompter.ask("recovery writes " + *c.invocation.image + " into the controller at " +
                          loaders.front().path + "; continue?",
                      c.words.text("msg_str", 27))) {
    return kExitFailure;
  }
  return programFirmware(c, *image, isp::loaderTarget());
}

}  // namespace vexmo::cli
