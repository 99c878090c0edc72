// The firmware upgrade in the window: the small modal dialog MyUPGRADE with
// its message and progress bar, and RunUpgradeDialog, which shows it while
// the device worker runs the upgrade flow and tidies the window up after it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/user_prompts.h"
#include "isp/upgrade_flow.h"

class QLabel;
class QProgressBar;

namespace vexmo::upgrade {

// The upgrade's texts in the current language.
struct UpgradeTexts {
  std::string caption = "Upgrade Firmware";                                        // msg_str27
  std::string upgrading = "Upgrading... Please wait and don't remove the mouse.";  // msg_str25
  std::string finished = "Upgrade finish.";                                        // msg_str26
};

// 216 x 82 dialog units at 10-point text: the message above a thin progress
// bar. It cannot be closed (Enter, Escape, the window manager's close) until
// the worker allows it.
class MyUPGRADE final : public QDialog {
 public:
  MyUPGRADE(QWidget* parent, const UpgradeTexts& texts);

  void setProgressRange(int maximum);
  void setProgress(int value);
  bool closeAllowed() const { return allowClose_; }
  // Allows closing and closes the dialog as if OK was pressed.
  void finish();

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* text_;
  QProgressBar* progress_;
  bool allowClose_ = false;
};

// What the window lends the upgrade.
struct UpgradeHooks {
  // Queues work on the window's device worker.
  std::function<void(std::function<void()>)> runOnDeviceWorker;
  // Questions and messages asked from the device worker (the window bridge).
  UserPrompts* workerPrompts = nullptr;
  // The upgrade-busy flag: device changes ignored and the tray's Exit
  // disabled while it is set.
  std::function<void(bool)> setUpgradeBusy;
  // After the dialog: the device panels removed, interaction back on, the
  // re-detection 500 ms later.
  std::function<void()> afterDialog;
};

// Runs `flow` (the upgrade flow, given an observer) on the device worker
// while MyUPGRADE is shown modally; the flow's ending message is shown by
// the worker through the window ("Upgrade finish." or "upgrade error !!"; a
// refusal before anything was erased closes the dialog silently). Returns
// how the flow ended.
isp::UpgradeResult RunUpgradeDialog(QWidget* parent, const UpgradeTexts& texts, UpgradeHooks& hooks,
                                    std::function<isp::UpgradeResult(isp::UpgradeObserver&)> flow);

// Asks for a firmware image file ("*.bin") on the interface thread and
// checks it before anything reaches the mouse; a refused file is explained
// in a message. Nothing when cancelled or refused.
std::optional<std::vector<std::uint8_t>> chooseFirmwareImage(UserPrompts& prompts,
                                                             const std::string& caption);

}  // namespace vexmo::upgrade
