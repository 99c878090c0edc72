// What the settings code asks of the window (or of the command-line tool,
// which runs the same operations headless). Workers call these from their own
// thread: an implementation that owns widgets posts to its UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vexmo::settings {

// The window's one-shot timers that the settings operations arm or stop.
inline constexpr int kShowButtonsTimer = 2;  // shows the active profile's buttons
inline constexpr int kDpiXTimer = 4;
inline constexpr int kDpiYTimer = 5;
inline constexpr int kCommitTimer = 6;  // commits two seconds after the last deferred write
inline constexpr int kReportTimer = 8;
inline constexpr int kWheelTimer = 10;

inline constexpr int kShowButtonsDelayMs = 100;
inline constexpr int kCommitDelayMs = 2000;

inline constexpr int kControlPanelPage = 5;

// Texts, values, enabled states and selections of the named elements
// ("profile 0", "zz_button 3", "static x1", "dpi x", "report rate", "angle
// snap", "wheel rate", ...). Every operation has an empty default so a
// front end implements only what it shows.
class SettingsView {
 public:
  virtual ~SettingsView() = default;

  // The element's text; for the button labels "zz_button %d" this is the
  // assigned-function text beside the button name.
  virtual void setText(const std::string& /*element*/, const std::string& /*text*/) {}
  // A slider or spin position, or a check state (0 or 1).
  virtual void setValue(const std::string& /*element*/, int /*value*/) {}
  virtual void setRange(const std::string& /*element*/, int /*minimum*/, int /*maximum*/,
                        int /*step*/) {}
  virtual void setEnabled(const std::string& /*element*/, bool /*enabled*/) {}
  virtual void setVisible(const std::string& /*element*/, bool /*visible*/) {}
  // A value stored with the element (the function code of a button label).
  virtual void setData(const std::string& /*element*/, int /*value*/) {}
  // Marks the element selected in its group without running its command.
  virtual void select(const std::string& /*element*/) {}

  virtual void showPage(int /*page*/) {}
  virtual void refreshMacroList() {}
  virtual void armTimer(int /*timerId*/, int /*milliseconds*/) {}
  virtual void killTimer(int /*timerId*/) {}
  // The window's interaction flag; a worker sets it back when it ends.
  virtual void setInteractionEnabled(bool /*enabled*/) {}
};

// Draws the progress overlay.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void progressShown(bool /*visible*/) {}
  virtual void progressChanged(double /*fraction*/) {}
};

// The shared progress overlay: a fraction from 0 to 1 (capped at 1) and a
// visible flag, set by long operations on any thread.
class Progress {
 public:
  explicit Progress(ProgressSink* sink = nullptr) : sink_(sink) {}

  void show(double fraction = 0.0);
  // Shows the overlay at 0 unless it is already visible.
  void showIfHidden();
  void set(double fraction);
  void hide();

  bool visible() const { return visible_.load(); }
  double fraction() const { return fraction_.load(); }

 private:
  ProgressSink* sink_;
  std::atomic<bool> visible_{false};
  std::atomic<double> fraction_{0.0};
};

// File choice, questions and message boxes of the whole-mouse operations.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // The save dialog for a backup, proposing `proposedName`; nothing when
  // cancelled.
  virtual std::optional<std::filesystem::path> chooseBackupToSave(
      const std::string& proposedName) = 0;
  // The open dialog for a restore; nothing when cancelled.
  virtual std::optional<std::filesystem::path> chooseBackupToOpen() = 0;
  // A Yes/No question; true for Yes.
  virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
  // A message box with an OK button.
  virtual void showMessage(const std::string& text) = 0;
};

}  // namespace vexmo::settings
