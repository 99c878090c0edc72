/*
 * Composes the window's frames into a work image. Paint asks ComposeFrame for a full frame.
 * ComposeFrame copies a cached page background, which Background builds once per page from the
 * page picture, a darkened title strip, the icon and shadowed title text. Over that it draws the
 * skin elements, an even-odd spotlight veil, the recording prompt and the progress box. The rest
 * of the window sets overlay and texts, and the pages register spotlight callbacks that are
 * queried every frame. Page pictures are decoded lazily, or ahead of time on a prefetch thread.
 */
#include "skin/window_painter.h"

#include <QPainterPath>
#include <cstdio>

#include "skin/skin_paint.h"

namespace vexmo::skin {

using namespace paint;

namespace {

constexpr std::array<int, WindowPainter::kPageCount> kPageImageIds = {246, 249, 250, 248, 252, 247};
constexpr int kTitleIconId = 131;
constexpr Argb kDim = 0x80404040;
constexpr Argb kVeil = 0xC8202020;

// Any page outside 0..5 falls back to index 4, so both -1 and 7 draw page 4's background.
int BackgroundIndex(int page) {
  return page >= 0 && page < WindowPainter::kPageCount ? page : 4;
}

// Only the first "%s" is replaced. For example, "Press %s to start recording." with "F9" gives
// "Press F9 to start recording."; text without "%s" comes back unchanged.
std::string WithName(std::string text, const std::string& name) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// Four shadow layers under a modal box of size w x h whose corner sits at (n - dx, n).
// Each layer is its rectangle clipped to its own rounded outline, that is the outline filled.
void BoxShadow(QPainter& p, int start, int dx, int w, int h) {
  // Layer k sits at n = start - k, so each layer moves one pixel up and left. The alpha byte rises
  // 0x20, 0x40, 0x60, 0x80 while the colour stays 0x202020.
  for (int k = 0; k < 4; ++k) {
    const int n = start - k;
    p.fillPath(RoundedCorners(n - dx, n, n - dx + w, n + h, 6),
               Colour(0x20202020u + static_cast<Argb>(k) * 0x20000000u));
  }
}

}  // namespace

WindowPainter::WindowPainter(_SKIN_MANAGER& skin) : skin_(skin) {}

void WindowPainter::SetPageImage(int page, const QImage& image) {
  if (page >= 0 && page < kPageCount) pageImages_[static_cast<std::size_t>(page)] = image;
}

void WindowPainter::LoadDefaultImages() {
  // Each background is decoded when its page is first drawn, or ahead of that by
  // PrefetchBackgrounds.
  defaultPageImages_ = true;
  titleIcon_ = LoadSkinImage(kTitleIconId);
}

void WindowPainter::PrefetchBackgrounds() {
  // Runs at most once per painter: a jthread stays joinable after its work ends until it is joined
  // or replaced.
  if (!defaultPageImages_ || prefetch_.joinable()) return;
  std::vector<int> ids;
  for (std::size_t index = 0; index < kPageImageIds.size(); ++index) {
    // Pictures already supplied by SetPageImage or already decoded are not requested again.
    if (pageImages_[index].isNull()) ids.push_back(kPageImageIds[index]);
  }
  prefetch_ = PrefetchSkinImages(std::move(ids));
}

void WindowPainter::BuildPageBackground(int page, QPainter& p) const {
  p.save();
  const auto index = static_cast<std::size_t>(BackgroundIndex(page));
  // A const method can fill the cache here only because pageImages_ is mutable.
  if (pageImages_[index].isNull() && defaultPageImages_) {
    pageImages_[index] = LoadSkinImage(kPageImageIds[index]);
  }
  p.drawImage(QPoint(0, 0), pageImages_[index]);
  Fill(p, 0, 0, kWidth, 28, 0x72181818);
  // Centres the icon in the 28-pixel strip and uses the same inset on the left; a 16-pixel icon
  // gives at = 6.
  const int at = (28 - titleIcon_.height()) / 2;
  p.drawImage(QPoint(at, at), titleIcon_);
  // The dark copy one pixel lower acts as a drop shadow under the white text drawn next.
  Text(p, QRectF(31, 1, kWidth, 28), title, 0xE8000000, SkinFont(0), 0);
  Text(p, QRectF(31, 0, kWidth, 28), title, 0xFFFFFFFF, SkinFont(0), 0);
  p.restore();
}

const QImage& WindowPainter::Background(int page) {
  // Once built, a background is kept, so later changes to the page picture, icon or title don't
  // reach a page already drawn.
  QImage& bg = backgrounds_[static_cast<std::size_t>(BackgroundIndex(page))];
  if (bg.isNull()) {
    bg = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // The new image's pixels are undefined, so black gives transparent parts of the page picture a
    // defined backdrop.
    bg.fill(Qt::black);
    QPainter p(&bg);
    BuildPageBackground(BackgroundIndex(page), p);
  }
  return bg;
}

const QImage& WindowPainter::ComposeFrame(bool editBoxVisible) {
  if (work_.isNull()) work_ = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&work_);
  // Source mode replaces every pixel of the previous frame, alpha included, instead of blending
  // the new background over it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), Background(skin_.currentPage));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  DrawPageOverlays(p, editBoxVisible);
  // Drawn last, so the progress box sits above the veil and the recording prompt.
  if (overlay.progressVisible) DrawProgressBox(p);
  return work_;
}

bool WindowPainter::Paint(QPainter& screen, const QRect& invalid,
                          const std::optional<QRect>& editBox) {
  if (!paintingEnabled_) return false;
  ComposeFrame(editBox.has_value());
  screen.save();
  // Keeps the copy off the edit box, so the frame never paints over the edit widget.
  if (editBox) screen.setClipRegion(QRegion(invalid).subtracted(QRegion(*editBox)));
  // The source rectangle equals the target area, so work_ and the screen share coordinates.
  screen.drawImage(invalid.topLeft(), work_, invalid);
  screen.restore();
  return true;
}

SpotlightHole HoleAround(const _SKIN_ELEMENT& e, int grow, int corner) {
  // For example, an element at (100, 50) of size 20 x 10 with grow 3 gives (97, 47) of size 26 x
  // 16.
  return {QRect(e.x - grow, e.y - grow, e.width + 2 * grow, e.height + 2 * grow), corner};
}

std::optional<SpotlightHole> TooltipHole(const _SKIN_MANAGER& skin) {
  if (skin.tooltipTicks <= 0) return std::nullopt;
  const QRect box = skin.tooltipRect.toRect();
  // The two corners are inclusive, so a box at x 10, width 100 gives a hole from x 11 to 109, 99
  // wide, with the box's own height.
  return SpotlightHole{QRect(QPoint(box.left() + 1, box.top()),
                             QPoint(box.left() + box.width() - 1, box.top() + box.height() - 1)),
                       0};
}

void WindowPainter::SetDragSpotlight(DragHint hint, SpotlightHoles holes) {
  const auto index = static_cast<std::size_t>(hint);
  // Hints outside the spotlight array are ignored.
  if (index < dragSpotlights_.size()) dragSpotlights_[index] = std::move(holes);
}

void WindowPainter::SetRecordingSpotlight(SpotlightHoles holes) {
  recordingSpotlight_ = std::move(holes);
}

std::optional<std::vector<SpotlightHole>> WindowPainter::CurrentSpotlight(
    bool editBoxVisible) const {
  const SpotlightHoles* holes = nullptr;
  // Capture modes match neither branch, so holes stays null and no veil is drawn.
  if (overlay.recordingMode == RecordingMode::Recording) {
    holes = &recordingSpotlight_;
  } else if (overlay.recordingMode == RecordingMode::Off) {
    const auto index = static_cast<std::size_t>(overlay.dragHint);
    if (index < dragSpotlights_.size()) holes = &dragSpotlights_[index];
  }
  // An unset callback draws no veil, and so does a callback that returns nothing.
  if (holes == nullptr || !*holes) return std::nullopt;
  return (*holes)(editBoxVisible);
}

void WindowPainter::DrawPageOverlays(QPainter& p, bool editBoxVisible) {
  skin_.DrawElements(p);
  if (auto holes = CurrentSpotlight(editBoxVisible)) {
    // The canvas with the holes as inner outlines, filled even-odd: the holes of one veil
    // never overlap, and one path fill is much cheaper than a clip made by subtraction.
    QPainterPath veil;
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(0, 0, kWidth, kHeight);
    for (const SpotlightHole& hole : *holes) {
      if (hole.corner == 0) {
        veil.addRect(hole.area);
      } else {
        // RoundedCorners takes left, top, right and bottom, so right and bottom are derived from
        // the width and height.
        veil.addPath(RoundedCorners(hole.area.left(), hole.area.top(),
                                    hole.area.left() + hole.area.width(),
                                    hole.area.top() + hole.area.height(), hole.corner));
      }
    }
    p.fillPath(veil, Colour(kVeil));
  }
  // The prompt goes above the veil in every mode except Off.
  if (overlay.recordingMode != RecordingMode::Off) DrawRecordingPrompt(p);
}

std::string WindowPainter::RecordingPromptText() const {
  std::string text;
  switch (overlay.recordingMode) {
    case RecordingMode::Recording:
      text = WithName(overlay.recordingRunning ? texts.stopRecording : texts.startRecording,
                      overlay.hotKeyName);
      break;
    case RecordingMode::CaptureKeyDown:
    case RecordingMode::CaptureKeyUp:
      text = texts.waitKeyboard;
      break;
    case RecordingMode::CaptureButtonDown:
    case RecordingMode::CaptureButtonUp:
      text = texts.waitMouse;
      break;
    case RecordingMode::CaptureScroll:
      text = texts.waitScroll;
      break;
    case RecordingMode::CaptureHotKey:
      text = texts.pressKey;
      break;
    // Off, and any value not listed, returns an empty prompt before the window-only line could be
    // added.
    default:
      return {};
  }
  // Keys and clicks made in other windows would silently go missing otherwise.
  if (!overlay.desktopInputAvailable && !texts.windowOnly.empty()) {
    text += "\n" + texts.windowOnly;
  }
  return text;
}

void WindowPainter::DrawRecordingPrompt(QPainter& p) const {
  p.save();
  // While armed or running, only the spotlight veil darkens the page; capture modes dim the whole
  // window.
  if (overlay.recordingMode != RecordingMode::Recording) Fill(p, 0, 0, kWidth, kHeight, kDim);
  BoxShadow(p, 314, 28, 440, 90);
  // A 440 x 90 box; (1005 - 440) / 2 rounded down gives the left edge 282, so the box is centred
  // horizontally and matches the text rectangle below.
  p.fillPath(RoundedCorners(282, 310, 722, 400, 6), Colour(kDim));
  Text(p, QRectF(282, 310, 440, 90), RecordingPromptText(), 0xFFFFFFFF, SkinFont(5), 1);
  p.restore();
}

std::string WindowPainter::ProgressText(double fraction) {
  char text[32];
  // For example, 0.425 gives "42.5%".
  std::snprintf(text, sizeof text, "%-3.1f%%", fraction * 100.0);
  return text;
}

void WindowPainter::DrawProgressBox(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  Fill(p, 0, 0, kWidth, kHeight, kDim);
  BoxShadow(p, 319, 23, 420, 80);
  p.fillPath(RoundedCorners(292, 315, 712, 395, 6), Colour(0x40808080));
  // Clamping keeps the filled part inside the 290-pixel track; 0.5 fills 145 pixels.
  const double fraction = std::clamp(overlay.progress, 0.0, 1.0);
  Fill(p, 322, 351, 290, 8, 0xFF606060);
  Fill(p, 322, 351, static_cast<int>(fraction * 290), 8, 0xFFE06A00);
  for (int i = 0; i < 4; ++i) HLine(p, 322, 612, 351 + i, kShadowTop[i]);
  HLine(p, 322, 612, 358, kShadowBottom[0]);
  HLine(p, 322, 612, 357, kShadowBottom[1]);
  // The outline starts one pixel outside the track on the left and top.
  Outline(p, 321, 350, 291, 9, 0xFF000000);
  Text(p, QRectF(622, 335, 80, 40), ProgressText(fraction), 0xFFFFFFFF, SkinFont(0), 0);
  p.restore();
}

}  // namespace vexmo::skin
