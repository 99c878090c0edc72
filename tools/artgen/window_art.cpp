// The window's own pictures: application picture and icon, close button, page tabs and
// the six page backgrounds.
#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "art.h"
#include "paint_kit.h"

namespace vexmo::artgen {

namespace {

using namespace colour;

// The window's size in pixels, plus the title strip's height and the tab strip's width. PaintBase
// and Background lay everything out against these values.
constexpr int kWidth = 1005;
constexpr int kHeight = 710;
constexpr int kTitleHeight = 28;
constexpr int kTabStrip = 40;

// The icon's design in a 256-unit square; AppIconSvg() writes the same shapes.
void PaintIcon(QPainter& p, double size) {
  // Scales the 256-unit design to `size` pixels, for example 16 / 256 = 0.0625 for the title
  // picture. The painter keeps this transform, and both callers paint with a fresh painter.
  p.scale(size / 256.0, size / 256.0);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(12, 12, 232, 232), 54, 54);
  FillVertical(p, tile, QRectF(0, 12, 256, 232), QColor(0x3C, 0x3F, 0x45),
               QColor(0x15, 0x16, 0x19));
  p.setPen(QPen(WithAlpha(Qt::white, 50), 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tile);
  // Lime swoosh under the mouse.
  QPainterPath swoosh(QPointF(52, 176));
  swoosh.quadTo(QPointF(128, 250), QPointF(204, 176));
  Stroke(p, swoosh, kLime, 16);
  // The mouse.
  QPainterPath body;
  // A radius of 50 on a body 100 units wide makes the body a pill.
  body.addRoundedRect(QRectF(78, 40, 100, 164), 50, 50);
  FillVertical(p, body, QRectF(0, 40, 256, 164), QColor(0xEE, 0xF0, 0xF2),
               QColor(0x9A, 0x9E, 0xA6));
  Line(p, QPointF(128, 40), QPointF(128, 104), QColor(0x2A, 0x2C, 0x30), 6);
  Line(p, QPointF(82, 104), QPointF(174, 104), QColor(0x2A, 0x2C, 0x30), 6);
  QPainterPath wheel;
  wheel.addRoundedRect(QRectF(116, 58, 24, 40), 12, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawPath(wheel);
}

QImage TitlePicture() {
  QImage image = NewCanvas(16, 16);
  QPainter p(&image);
  Smooth(p);
  PaintIcon(p, 16);
  return image;
}

QImage CloseButton(int state) {
  QImage image = NewCanvas(18, 18);
  QPainter p(&image);
  Smooth(p);
  // AddWindowArt names state 0 plain, state 1 hover and state 2 pressed. The pressed state moves
  // the cross 0.6 down and to the right.
  const double shift = state == 2 ? 0.6 : 0.0;
  // Only hover and pressed get the orange box; the plain state shows the grey cross alone.
  if (state != 0) {
    QPainterPath box;
    box.addRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
    FillVertical(p, box, QRectF(0, 0, 18, 18), state == 1 ? kOrangeLight : QColor(0xA8, 0x4E, 0x00),
                 state == 1 ? kOrange : QColor(0x7A, 0x38, 0x00));
  }
  const QColor cross = state == 0 ? QColor(0xA4, 0xA8, 0xB0) : Qt::white;
  Line(p, QPointF(5.5 + shift, 5.5 + shift), QPointF(12.5 + shift, 12.5 + shift), cross, 2.0);
  Line(p, QPointF(12.5 + shift, 5.5 + shift), QPointF(5.5 + shift, 12.5 + shift), cross, 2.0);
  return image;
}

// Tab of the vertical strip; the window writes the caption along it.
QImage Tab(int state) {
  constexpr int w = 40;
  constexpr int h = 116;
  QImage image = NewCanvas(w, h);
  QPainter p(&image);
  Smooth(p);
  QPainterPath face;
  // The face starts at x −8, so its left rounded corners fall outside the image. The tab's left
  // edge is therefore square, and only the right corners are rounded.
  face.addRoundedRect(QRectF(-8, 1, w + 7.5, h - 2), 7, 7);
  const QColor top = state == 0 ? kGraphite2 : state == 1 ? kGraphite3 : QColor(0x3D, 0x30, 0x25);
  const QColor bottom = state == 0   ? kGraphite1
                        : state == 1 ? kGraphite2
                                     : QColor(0x26, 0x21, 0x1D);
  // The gradient runs across the tab, not down it: the colour named `bottom` sits at the left edge
  // and the one named `top` at the right.
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0, bottom);
  g.setColorAt(1, top);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(face);
  Stroke(p, face, WithAlpha(Qt::white, state == 2 ? 40 : 22), 1.0);
  // Hover and selected tabs get a bar 3.5 wide near the left edge, running from y 10 to h − 10.
  // The selected tab's glow is stronger, 110 against 60.
  if (state != 0) {
    const QColor bar = state == 1 ? kLime : kOrange;
    QPainterPath lit;
    lit.addRoundedRect(QRectF(1, 10, 3.5, h - 20), 1.75, 1.75);
    Glow(p, lit, bar, 4, state == 2 ? 110 : 60);
    p.setBrush(bar);
    p.drawPath(lit);
  }
  return image;
}

void PaintBase(QPainter& p) {
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(0x24, 0x26, 0x2A));
  sky.setColorAt(1, QColor(0x12, 0x13, 0x15));
  p.fillRect(QRect(0, 0, kWidth, kHeight), sky);
  // Fine dot grid.
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(Qt::white, 9));
  // Dots every 12 pixels, starting one step right of the tab strip (x 52) and one step below the
  // title strip (y 40).
  for (int y = kTitleHeight + 12; y < kHeight; y += 12) {
    for (int x = kTabStrip + 12; x < kWidth; x += 12) p.drawRect(QRectF(x, y, 1, 1));
  }
  // Brushed highlight across the upper part.
  QLinearGradient sweep(0, 0, kWidth, kHeight);
  sweep.setColorAt(0, WithAlpha(Qt::white, 14));
  // White at alpha 14 in the top-left corner, fading to nothing 45 percent of the way to the
  // bottom-right.
  sweep.setColorAt(0.45, WithAlpha(Qt::white, 0));
  p.fillRect(QRect(0, 0, kWidth, kHeight), sweep);
  // Vignette.
  QRadialGradient vignette(QPointF(kWidth / 2.0, kHeight / 2.0), 700);
  vignette.setColorAt(0.55, WithAlpha(Qt::black, 0));
  vignette.setColorAt(1, WithAlpha(Qt::black, 110));
  p.fillRect(QRect(0, 0, kWidth, kHeight), vignette);
  // Tab strip along the left edge.
  QLinearGradient strip(0, 0, kTabStrip, 0);
  strip.setColorAt(0, QColor(0x0C, 0x0D, 0x0E));
  strip.setColorAt(1, QColor(0x17, 0x18, 0x1A));
  p.fillRect(QRect(0, kTitleHeight, kTabStrip, kHeight - kTitleHeight), strip);
  // A dark line at x 40 and a light one at x 41 give the strip's right edge a bevel.
  p.fillRect(QRect(kTabStrip, kTitleHeight, 1, kHeight - kTitleHeight), WithAlpha(Qt::black, 160));
  p.fillRect(QRect(kTabStrip + 1, kTitleHeight, 1, kHeight - kTitleHeight),
             WithAlpha(Qt::white, 16));
  // Accent line under the title strip, fading to the right.
  QLinearGradient accent(0, 0, kWidth, 0);
  accent.setColorAt(0, kOrange);
  accent.setColorAt(0.55, WithAlpha(kOrange, 90));
  accent.setColorAt(1, WithAlpha(kOrange, 0));
  // Two pixels of orange at y 28 and 29, then one dark line at y 30.
  p.fillRect(QRect(0, kTitleHeight, kWidth, 2), accent);
  p.fillRect(QRect(0, kTitleHeight + 2, kWidth, 1), WithAlpha(Qt::black, 120));
}

// A recessed panel well.
void Well(QPainter& p, const QRectF& box) {
  QPainterPath well;
  well.addRoundedRect(box, 10, 10);
  p.fillPath(well, WithAlpha(Qt::black, 70));
  Stroke(p, well, WithAlpha(Qt::white, 14), 1.0);
  p.save();
  p.setClipPath(well);
  // The clip keeps the inner shadow line within the rounded corners; the line sits one pixel below
  // the top and 8 pixels in from each side. Restore drops the clip again.
  Line(p, box.topLeft() + QPointF(8, 1), box.topRight() + QPointF(-8, 1), WithAlpha(Qt::black, 120),
       2);
  p.restore();
}

// Concentric technical rings around `centre`.
void Rings(QPainter& p, QPointF centre, double inner, int count, const QColor& tint) {
  p.save();
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < count; ++i) {
    // Rings are 38 pixels apart. Alpha falls by 4 per ring, so four rings get 26, 22, 18 and 14,
    // and solid and dashed rings alternate.
    const double r = inner + i * 38;
    p.setPen(QPen(WithAlpha(tint, 26 - i * 4), 1.0, i % 2 == 0 ? Qt::SolidLine : Qt::DashLine));
    p.drawEllipse(centre, r, r);
  }
  // Ticks on the innermost ring.
  for (int k = 0; k < 72; ++k) {
    const double a = k * std::numbers::pi / 36;
    const double r0 = inner - (k % 6 == 0 ? 8 : 4);
    p.setPen(QPen(WithAlpha(tint, k % 6 == 0 ? 60 : 30), 1.0));
    p.drawLine(centre + QPointF(std::cos(a) * r0, std::sin(a) * r0),
               centre + QPointF(std::cos(a) * inner, std::sin(a) * inner));
  }
  p.restore();
}

QImage Background(int page) {
  QImage image = NewCanvas(kWidth, kHeight);
  QPainter p(&image);
  Smooth(p);
  PaintBase(p);
  // AddWindowArt passes 4 for the no-device page; 4 has no case of its own and takes the default
  // branch.
  switch (page) {
    case 0:  // buttons: a lit stage for the mouse, the function lists on the right
      RadialGlow(p, QPointF(190, 360), 260, kOrange, 34);
      Rings(p, QPointF(190, 360), 170, 4, kLime);
      Well(p, QRectF(730, 110, 266, 590));
      break;
    case 1:  // macros: timeline rules and the tool column
      // A rule every 34 pixels from y 120, for as long as y stays below 700.
      for (int y = 120; y < kHeight - 10; y += 34) {
        p.fillRect(QRect(kTabStrip + 10, y, 830, 1), WithAlpha(Qt::white, 7));
      }
      RadialGlow(p, QPointF(460, 330), 380, kLime, 14);
      Well(p, QRectF(878, 142, 116, 470));
      break;
    case 2:  // DPI: a gauge behind the mouse
      RadialGlow(p, QPointF(620, 175), 250, kOrange, 30);
      Rings(p, QPointF(620, 175), 140, 3, kOrange);
      Well(p, QRectF(140, 70, 230, 380));
      Well(p, QRectF(390, 262, 600, 160));
      break;
    case 3:  // device list
      RadialGlow(p, QPointF(520, 360), 420, kLime, 16);
      // Rules in the gaps between the mouse panels (770 x 190, every 195 pixels).
      for (int i = 0; i < 4; ++i) {
        p.fillRect(QRect(135, 117 + 195 * i, 770, 1), WithAlpha(kLime, 22));
      }
      break;
    case 5:  // control panel: a light sweep over the three large panels
      RadialGlow(p, QPointF(520, 300), 420, kOrange, 20);
      RadialGlow(p, QPointF(520, 640), 300, kLime, 10);
      break;
    default:  // no device and the remaining pages
      RadialGlow(p, QPointF(500, 305), 300, kSteel, 22);
      Rings(p, QPointF(500, 305), 200, 3, kSteel);
      break;
  }
  return image;
}

}  // namespace

QImage AppIcon(int size) {
  QImage image = NewCanvas(size, size);
  QPainter p(&image);
  Smooth(p);
  PaintIcon(p, size);
  return image;
}

QByteArray AppIconSvg() {
  // The same shapes as PaintIcon, in a 256-unit SVG. A stroke-opacity of 0.2 corresponds to
  // PaintIcon's white at alpha 50 (50 / 255 ≈ 0.196).
  return QByteArrayLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n"
      "  <defs>\n"
      "    <linearGradient id=\"tile\" x1=\"0\" y1=\"12\" x2=\"0\" y2=\"244\" "
      "gradientUnits=\"userSpaceOnUse\">\n"
      "      <stop offset=\"0\" stop-color=\"#3c3f45\"/>\n"
      "      <stop offset=\"1\" stop-color=\"#151619\"/>\n"
      "    </linearGradient>\n"
      "    <linearGradient id=\"body\" x1=\"0\" y1=\"40\" x2=\"0\" y2=\"204\" "
      "gradientUnits=\"userSpaceOnUse\">\n"
      "      <stop offset=\"0\" stop-color=\"#eef0f2\"/>\n"
      "      <stop offset=\"1\" stop-color=\"#9a9ea6\"/>\n"
      "    </linearGradient>\n"
      "  </defs>\n"
      "  <rect x=\"12\" y=\"12\" width=\"232\" height=\"232\" rx=\"54\" fill=\"url(#tile)\" "
      "stroke=\"#ffffff\" stroke-opacity=\"0.2\" stroke-width=\"4\"/>\n"
      "  <path d=\"M52 176 Q128 250 204 176\" fill=\"none\" stroke=\"#b1cb38\" "
      "stroke-width=\"16\" stroke-linecap=\"round\"/>\n"
      "  <rect x=\"78\" y=\"40\" width=\"100\" height=\"164\" rx=\"50\" fill=\"url(#body)\"/>\n"
      "  <path d=\"M128 40 V104 M82 104 H174\" stroke=\"#2a2c30\" stroke-width=\"6\" "
      "stroke-linecap=\"round\"/>\n"
      "  <rect x=\"116\" y=\"58\" width=\"24\" height=\"40\" rx=\"12\" fill=\"#e06a00\"/>\n"
      "</svg>\n");
}

void AddWindowArt(std::vector<Artwork>& out) {
  out.push_back({128, "application icon", AppIcon(256)});
  out.push_back({131, "title picture", TitlePicture()});
  out.push_back({132, "close", CloseButton(0)});
  out.push_back({133, "close hover", CloseButton(1)});
  out.push_back({135, "close pressed", CloseButton(2)});
  out.push_back({172, "tab", Tab(0)});
  out.push_back({173, "tab hover", Tab(1)});
  out.push_back({174, "tab selected", Tab(2)});
  // Background takes the page's index, so these labels pair control panel with 5, device list with
  // 3, macros with 1 and DPI with 2.
  out.push_back({246, "page: buttons", Background(0)});
  out.push_back({247, "page: control panel", Background(5)});
  out.push_back({248, "page: device list", Background(3)});
  out.push_back({249, "page: macros", Background(1)});
  out.push_back({250, "page: DPI", Background(2)});
  out.push_back({252, "page: no device", Background(4)});
}

}  // namespace vexmo::artgen
