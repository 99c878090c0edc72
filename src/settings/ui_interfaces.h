// What the settings code asks of the window (or of the command-line tool,
// which runs the same operations headless). Workers call these from their own
// thread: an implementation that owns widgets posts to its UI thread.
#pragma once

#include <array>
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

// What the window shows of the connected mouse's settings, said in
// meanings; the pages turn each call into their elements. Every operation has
// an empty default so a front end implements only what it shows.
struct ButtonLabel {
  std::string text;  // the assigned function, or the button's own name
  std::uint16_t code = 0xFFFF;
  bool enabled = true;  // false for the guarded only left click
  bool operator==(const ButtonLabel&) const = default;
};

// The DPI controls: the range of the sliders and spin boxes, the active level
// with its values in DPI, and the "X:"/"Y:" texts under each level button.
struct DpiShown {
  int level = 0;
  int step = 0;
  int minimum = 0;
  int maximum = 0;
  int x = 0;
  int y = 0;
  std::array<std::string, 4> xTexts;
  std::array<std::string, 4> yTexts;
  bool operator==(const DpiShown&) const = default;
};

class SettingsView {
 public:
  virtual ~SettingsView() = default;

  // Marks the profile selected without writing it (the mouse or a read chose it).
  virtual void showActiveProfile(int /*profile*/) {}
  virtual void showProfileName(int /*profile*/, const std::string& /*text*/) {}
  // The eleven button labels of the shown profile and the selected position.
  virtual void showButtons(const std::array<ButtonLabel, 11>& /*labels*/,
                           int /*selectedPosition*/) {}
  virtual void showDpi(const DpiShown& /*dpi*/) {}
  // The report interval (1..8 ms) and its text ("%d   Hz").
  virtual void showReportRate(int /*interval*/, const std::string& /*text*/) {}
  // The scroll acceleration; `supported` false disables its controls.
  virtual void showWheelRate(int /*rate*/, bool /*supported*/) {}
  virtual void showAngleSnap(bool /*on*/, bool /*supported*/) {}
  virtual void macroListsChanged() {}

  virtual void showPage(int /*page*/) {}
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

}  // namespace vexmo::settings
