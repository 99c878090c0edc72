// Composition of the window's frames: cached page backgrounds with the title strip,
// the elements, the spotlight veil, the recording prompt and the progress box.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "skin/skin_manager.h"

namespace vexmo::skin {

// What macro recording is doing; the values are the recorder's own.
enum class RecordingMode : int {
  Off = 0,
  Recording = 1,       // armed, or running once the hot key was pressed
  CaptureKeyDown = 2,  // one instruction from the next action
  CaptureKeyUp = 3,
  CaptureButtonDown = 4,
  CaptureButtonUp = 5,
  CaptureScroll = 6,
  CaptureHotKey = 10,  // the next key becomes the recording hot key
};

// What is being dragged, by kind of drag source; the pages decide which spotlight holes
// each one shows.
enum class DragHint : int {
  None = 0,
  MacroRows = 1,        // rows of the macro editor or a macro stored in the mouse
  Function = 2,         // a built-in function to assign to a button
  LibraryMacro = 3,     // a macro of the macro library
  Tool = 4,             // an instruction tool of the palette
  AssignableMacro = 5,  // a user macro to assign to a button
};
inline constexpr int kDragHintCount = 6;

// What the rest of the window decides and the painter only shows.
struct OverlayState {
  RecordingMode recordingMode = RecordingMode::Off;
  bool recordingRunning = false;
  std::string hotKeyName;  // name of the recording hot key
  // Whether recordings hear the whole desktop; without it (a Wayland session) they
  // take only the window's own keys and clicks, and the prompt says so.
  bool desktopInputAvailable = true;
  DragHint dragHint = DragHint::None;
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
  // The line added while the desktop's input is unavailable.
  std::string windowOnly = "Only keys and clicks made in this window are recorded.";
};

// A spotlight hole: a rounded rectangle, or a plain one when `corner` is 0.
struct SpotlightHole {
  QRect area;
  int corner = 10;
  bool operator==(const SpotlightHole&) const = default;
};

// The holes of one spotlight veil, or nothing when that state draws no veil. The pages
// know their elements and supply these; the painter asks at every frame, with whether
// the in-place edit box is visible.
using SpotlightHoles =
    std::function<std::optional<std::vector<SpotlightHole>>(bool editBoxVisible)>;

// The hole around element `e` grown by `grow` on every side.
SpotlightHole HoleAround(const _SKIN_ELEMENT& e, int grow, int corner = 10);
// The hole of the tooltip box while a tooltip is counting; nothing otherwise.
std::optional<SpotlightHole> TooltipHole(const _SKIN_MANAGER& skin);

class WindowPainter {
 public:
  static constexpr int kWidth = 1005;
  static constexpr int kHeight = 710;
  static constexpr int kPageCount = 6;

  explicit WindowPainter(_SKIN_MANAGER& skin);

  // Background picture of page 0..5 and the 16 x 16 application picture of the title.
  void SetPageImage(int page, const QImage& image);
  void SetTitleIcon(const QImage& image) { titleIcon_ = image; }
  // Chooses the page pictures of the skin resources and loads the title picture.
  void LoadDefaultImages();
  // Decodes the default page pictures not yet drawn on a thread of their own, so
  // that the first visit of a page finds its picture ready.
  void PrefetchBackgrounds();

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

  // The spotlight while something of kind `hint` is dragged, and while a recording is
  // armed or running. Unset states draw no veil; while a capture waits for an action
  // there is never one.
  void SetDragSpotlight(DragHint hint, SpotlightHoles holes);
  void SetRecordingSpotlight(SpotlightHoles holes);
  // Holes of the spotlight veil; none when no veil is drawn.
  std::optional<std::vector<SpotlightHole>> CurrentSpotlight(bool editBoxVisible) const;
  std::string RecordingPromptText() const;
  static std::string ProgressText(double fraction);

 private:
  // Page `page`'s background with its title strip, built on first use.
  const QImage& Background(int page);

  _SKIN_MANAGER& skin_;
  bool paintingEnabled_ = false;
  // Decoded on first use when the default pictures are chosen.
  mutable std::array<QImage, kPageCount> pageImages_{};
  bool defaultPageImages_ = false;
  QImage titleIcon_;
  std::array<SpotlightHoles, kDragHintCount> dragSpotlights_{};
  SpotlightHoles recordingSpotlight_;
  std::array<QImage, kPageCount> backgrounds_{};
  QImage work_;
  // Last: stopped and joined before the pictures above go.
  std::jthread prefetch_;
};

}  // namespace vexmo::skin
