// The button page and the DPI page: mouse pictures per family, button overlays, the
// small button icons beside the labels and the DPI level gauge.
#include <QLinearGradient>

#include "art.h"
#include "mouse_art.h"
#include "paint_kit.h"

namespace vexmo::artgen {

namespace {

using namespace colour;
using pages::kOverlaySize;

// Overlay marking button `position` on the mouse picture: a ring for the buttons, a
// chevron for the wheel's tilt and scroll directions.
QImage Overlay(int position, bool highlighted) {
  // The mark is centred on a square canvas of kOverlaySize, so the window can place the overlay by
  // its centre.
  QImage image = NewCanvas(kOverlaySize, kOverlaySize);
  QPainter p(&image);
  Smooth(p);
  const QPointF c(kOverlaySize / 2.0, kOverlaySize / 2.0);
  const QColor ink = highlighted ? kLime : WithAlpha(kFrost, 200);
  QPainterPath mark;
  // Positions 7–10 get a chevron whose direction arguments are (-1,0), (1,0), (0,-1) and (0,1).
  // Every other position, including any above 10, falls to the ring.
  switch (position) {
    case 7:
      mark = Chevron(c, 12, -1, 0);
      break;
    case 8:
      mark = Chevron(c, 12, 1, 0);
      break;
    case 9:
      mark = Chevron(c, 12, 0, -1);
      break;
    case 10:
      mark = Chevron(c, 12, 0, 1);
      break;
    default:
      mark.addEllipse(c, 6.5, 6.5);
      break;
  }
  // The glow is painted first, so the strokes below sit on top of it.
  if (highlighted) RadialGlow(p, c, 12, kLime, 150);
  // A wide dark stroke under a thinner coloured one keeps the mark readable on light and dark
  // parts of the mouse. The highlighted widths are 5.0 and 2.8, against 4.0 and 2.0 otherwise.
  Stroke(p, mark, WithAlpha(Qt::black, 170), highlighted ? 5.0 : 4.0);
  Stroke(p, mark, ink, highlighted ? 2.8 : 2.0);
  // Only ring positions get the centre dot; the chevrons of 7–10 stay open.
  if (position < 7) {
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? QColor(Qt::white) : ink);
    p.drawEllipse(c, highlighted ? 2.4 : 1.6, highlighted ? 2.4 : 1.6);
  }
  return image;
}

// Small icon of button `position`: a little mouse with the button lit.
QImage ButtonIcon(int position, bool highlighted) {
  const int s = pages::kIconSize;
  QImage image = NewCanvas(s, s);
  QPainter p(&image);
  Smooth(p);
  StatePlate(p, QRectF(0.5, 0.5, s - 1, s - 1), 6, highlighted, false);
  const QColor line = highlighted ? kFrost : kSteel;
  const QColor part = highlighted ? kOrangeLight : QColor(0xD4, 0xD7, 0xDC);
  // The body spans x 9–19 and y 7–24. The button rects below split it at x=14 and y=13, which
  // match the divider lines drawn at the end.
  const QRectF body(9, 7, 10, 17);
  QPainterPath shell;
  shell.addRoundedRect(body, 5, 5);
  p.fillPath(shell, highlighted ? QColor(0x2A, 0x2C, 0x30) : kGraphite1);
  // Clipping to the shell gives the button rects the shell's rounded corners; save/restore drops
  // the clip again.
  auto fillRect = [&](const QRectF& r) {
    p.save();
    p.setClipPath(shell);
    p.fillRect(r, part);
    p.restore();
  };
  auto arrow = [&](QPointF centre, int dx, int dy) {
    p.fillPath(ArrowHead(centre, 4.5, dx, dy), part);
  };
  // Position 2 and the wheel directions 7–10 all light the wheel slot; 7–10 add an arrow outside
  // the body. The default branch covers 6 and any higher position.
  switch (position) {
    case 0:
      fillRect(QRectF(9, 7, 5, 6));
      break;
    case 1:
      fillRect(QRectF(14, 7, 5, 6));
      break;
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
      p.fillRect(QRectF(13.2, 8.5, 1.6, 3.5), part);
      if (position == 7) arrow(QPointF(5, 10), -1, 0);
      if (position == 8) arrow(QPointF(23, 10), 1, 0);
      if (position == 9) arrow(QPointF(14, 3.2), 0, -1);
      if (position == 10) arrow(QPointF(5, 20), 0, 1);
      break;
    case 3:
      p.fillRect(QRectF(7.2, 13, 2.2, 3.2), part);
      break;
    case 4:
      p.fillRect(QRectF(7.2, 17, 2.2, 3.2), part);
      break;
    case 5:
      p.fillRect(QRectF(12.5, 14.2, 3, 2), part);
      break;
    default:
      p.fillRect(QRectF(12.5, 17.6, 3, 2), part);
      break;
  }
  // The outline and dividers are drawn last, so they stay visible over the lit part.
  Stroke(p, shell, line, 1.1);
  Line(p, QPointF(14, 7), QPointF(14, 8.3), line, 1.0);
  Line(p, QPointF(9.5, 13), QPointF(18.5, 13), line, 0.9);
  return image;
}

// DPI level gauge: four segments from the bottom, lit up to `level`.
QImage DpiGauge(int level) {
  QImage image = NewCanvas(pages::kDpiGaugeWidth, pages::kDpiGaugeHeight);
  QPainter p(&image);
  Smooth(p);
  constexpr double kGap = 6;
  // Four segments and three 6-px gaps fill the whole height. For a height of 90, segment = (90 −
  // 18) / 4 = 18.
  const double segment = (pages::kDpiGaugeHeight - 3 * kGap) / 4;
  for (int k = 0; k < 4; ++k) {
    // k=0 is the bottom segment. Each higher k moves up by one segment plus one gap, so k=1 has
    // its top at H − 2·segment − 6.
    const QRectF box(2, pages::kDpiGaugeHeight - (k + 1) * segment - k * kGap, 10, segment);
    QPainterPath seg;
    seg.addRoundedRect(box, 3, 3);
    // Segments below `level` are lit, and the topmost lit one (k == level − 1) gets the lighter
    // gradient and a glow. Level 0 lights nothing; level 4 or more lights all four.
    if (k < level) {
      const bool current = k == level - 1;
      FillVertical(p, seg, box, current ? kOrangeLight : kOrange,
                   current ? kOrange : kOrange.darker(160));
      if (current) Glow(p, seg, kOrangeLight, 2, 110);
    } else {
      FillVertical(p, seg, box, kGraphite3, kGraphite1);
      Stroke(p, seg, WithAlpha(Qt::white, 24), 1.0);
    }
  }
  return image;
}

}  // namespace

void AddButtonArt(std::vector<Artwork>& out) {
  // The two default page pictures use the "rv10" layout.
  out.push_back({pages::kDefaultButtonPictureId, "mouse, button page",
                 ButtonPagePicture(pages::LayoutFor("rv10"))});
  out.push_back(
      {pages::kDefaultDpiPictureId, "mouse, DPI page", DpiPagePicture(pages::LayoutFor("rv10"))});
  for (const pages::FamilyLayout& family : pages::kFamilyLayouts) {
    // The key is copied with an explicit length, so it does not have to be null-terminated.
    const QString key = QString::fromLatin1(family.key.data(), static_cast<int>(family.key.size()));
    out.push_back({family.buttonPictureId, key + " button page", ButtonPagePicture(family)});
    out.push_back({family.dpiPictureId, key + " DPI page", DpiPagePicture(family)});
    out.push_back({family.panelPictureId, key + " device list", PanelPicture(family)});
  }
  for (int level = 1; level <= 4; ++level) {
    // kDpiGaugeIds is indexed by level − 1, so gauge levels 1–4 use its four entries.
    out.push_back({pages::kDpiGaugeIds[static_cast<std::size_t>(level - 1)],
                   QString("DPI gauge %1").arg(level), DpiGauge(level)});
  }
  // Each button position yields four pictures: icon, lit icon, overlay mark and lit overlay mark.
  for (int position = 0; position < pages::kButtonCount; ++position) {
    out.push_back({pages::SmallIconId(position), QString("button %1 icon").arg(position),
                   ButtonIcon(position, false)});
    out.push_back({pages::HighlightedIconId(position), QString("button %1 icon lit").arg(position),
                   ButtonIcon(position, true)});
    out.push_back({pages::OverlayId(position), QString("button %1 mark").arg(position),
                   Overlay(position, false)});
    out.push_back({pages::HighlightedOverlayId(position),
                   QString("button %1 mark lit").arg(position), Overlay(position, true)});
  }
}

}  // namespace vexmo::artgen
