// Composition of the window's frames: cached page backgrounds with the title strip,
// the elements, the spotlight veil, the recording prompt and the progress box.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "skin/skin_manager.h"

namespace vexmo::skin {

// What the rest of the window decides and the painter only shows.
struct OverlayState {
  int recordingMode = 0;  // 0 off, 1 armed or running, 2..10 waiting for an action
  bool recordingRunning = false;
  std::string hotKeyName;  // name of the recording hot key
  int dragHint = 0;        // 0 none, 1..5 by drag source
  bool progressVisible = false;
  double progress = 0.0;  // 0..1
};

// Texts of the recording prompt ("%s" stands for the hot key name).
struct PromptTexts {
  std::string startRecording = "Press %s to start recording.";
  std::string stopRecording = "Press %s to stop recording.";
  std::string waitKeyboard = "Wait keyboard action ...";
  std::string waitMouse = "Wait mouse action ...";
  std::string waitScroll = "Wait scroll action ...";
  std::string pressKey = "Press a key which you want to set.";
};

// A spotlight hole: a rounded rectangle, or a plain one when `corner` is 0.
struct SpotlightHole {
  QRect area;
  int corner = 10;
  bool operator==(const SpotlightHole&) const = default;
};

class WindowPainter {
 public:
  static constexpr int kWidth = 1005;
  static constexpr int kHeight = 710;
  static constexpr int kPageCount = 6;

  explicit WindowPainter(_SKIN_MANAGER& skin);

  // Background picture of page 0..5 and the 16 x 16 application picture of the title.
  void SetPageImage(int page, const QImage& image);
  void SetTitleIcon(const QImage& image) { titleIcon_ = image; }
  // Loads the page pictures and the title picture from the skin resources.
  void LoadDefaultImages();

  void SetPaintingEnabled(bool enabled) { paintingEnabled_ = enabled; }
  bool paintingEnabled() const { return paintingEnabled_; }

  OverlayState overlay;
  PromptTexts texts;
  std::string title = "Korvane Vexmo Mouse 1.2";

  // Composes a frame and copies only `invalid` to `screen`, leaving out the area of a
  // visible edit box. Returns false (and draws nothing) while painting is disabled.
  bool Paint(QPainter& screen, const QRect& invalid, const std::optional<QRect>& editBox);
  // Composes the whole frame into the work image and returns it.
  const QImage& ComposeFrame(bool editBoxVisible);

  void BuildPageBackground(int page, QPainter& painter) const;
  void DrawPageOverlays(QPainter& painter, bool editBoxVisible);
  void DrawRecordingPrompt(QPainter& painter) const;
  void DrawProgressBox(QPainter& painter) const;

  // Holes of the spotlight veil; none when no veil is drawn.
  std::optional<std::vector<SpotlightHole>> SpotlightHoles(bool editBoxVisible) const;
  std::string RecordingPromptText() const;
  static std::string ProgressText(double fraction);

 private:
  void EnsureBackgrounds();

  _SKIN_MANAGER& skin_;
  bool paintingEnabled_ = false;
  std::array<QImage, kPageCount> pageImages_{};
  QImage titleIcon_;
  std::array<QImage, kPageCount> backgrounds_{};
  QImage work_;
};

}  // namespace vexmo::skin
