/*
 * Draws a top view of a mouse in a fixed design space that callers centre on (130,225), about 260
 * wide and 440 high, and places it on three kinds of pictures. ShapeOf chooses the outline,
 * faceting, the rear edge of the main buttons and the trim colour from the family key; unknown
 * keys get a default shape. Button positions come from the family's layout. DrawMouse paints in
 * layers: shadow, shell, wheel, the two side buttons, optional extras, badge and rim light, each
 * covering earlier ones. ButtonPagePicture draws it unscaled, DpiPagePicture turns it nose-right
 * at 0.66, and PanelPicture shrinks it to 0.34 on a stand.
 */
#include "mouse_art.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <vector>

#include "paint_kit.h"

namespace vexmo::artgen {

namespace {

using pages::FamilyLayout;

// `outline` lists corner points in design space, starting at the nose (x=130) and going clockwise
// on screen.
struct Shape {
  std::vector<QPointF> outline;
  bool angular;   // faceted shell instead of a smooth one
  double rearY;   // where the two main buttons end
  QColor accent;  // trim colour of the shell
};

// The key is matched exactly. Any key other than "za6", "ra19" or "rv10" falls through to the
// last, default shape.
Shape ShapeOf(const FamilyLayout& family) {
  if (family.key == "za6") {
    return {{{130, 30},
             {172, 33},
             {200, 55},
             {212, 110},
             {214, 180},
             {209, 250},
             {213, 320},
             {204, 380},
             {172, 410},
             {130, 417},
             {88, 410},
             {56, 380},
             {47, 320},
             {51, 250},
             {46, 180},
             {48, 110},
             {60, 55},
             {88, 33}},
            false,
            182,
            colour::kLime};
  }
  if (family.key == "ra19") {
    return {{{130, 20},
             {180, 24},
             {218, 48},
             {236, 110},
             {240, 190},
             {238, 270},
             {232, 340},
             {212, 398},
             {172, 426},
             {130, 432},
             {88, 428},
             {50, 408},
             {30, 370},
             {24, 320},
             {30, 270},
             {27, 220},
             {29, 160},
             {42, 90},
             {76, 34}},
            false,
            190,
            QColor(0x4F, 0xB8, 0xE8)};
  }
  if (family.key == "rv10") {
    return {{{130, 14},
             {186, 20},
             {224, 50},
             {238, 118},
             {231, 200},
             {240, 290},
             {228, 372},
             {190, 418},
             {130, 430},
             {72, 420},
             {38, 384},
             {27, 320},
             {31, 250},
             {25, 196},
             {30, 128},
             {46, 56},
             {80, 22}},
            true,
            180,
            colour::kOrange};
  }
  return {{{130, 18},
           {178, 22},
           {214, 44},
           {231, 100},
           {235, 180},
           {236, 260},
           {232, 330},
           {214, 390},
           {176, 420},
           {130, 428},
           {86, 422},
           {50, 398},
           {35, 350},
           {37, 300},
           {32, 250},
           {30, 200},
           {36, 140},
           {48, 70},
           {80, 28}},
          false,
          196,
          colour::kLime};
}

QPointF At(const FamilyLayout& family, int position) {
  // `position` indexes the layout's button table directly. The drawing code uses 2 for the wheel,
  // 3 and 4 for the side buttons, and 5 and 6 for the extras.
  const pages::Point c = family.buttons[static_cast<std::size_t>(position)];
  return QPointF(c.x, c.y);
}

// The rear edge of the main buttons: a shallow curve across the shell.
QPainterPath RearCurve(const Shape& shape) {
  // The curve spans the full design width, so it crosses any shell. Its ends sit at rearY − 30,
  // and its middle dips to rearY − 4.5: for rearY 180, the ends are at 150 and the middle at
  // 175.5.
  QPainterPath curve(QPointF(0, shape.rearY - 30));
  curve.cubicTo(QPointF(70, shape.rearY + 4), QPointF(190, shape.rearY + 4),
                QPointF(260, shape.rearY - 30));
  return curve;
}

QPainterPath ButtonArea(const Shape& shape, const QPainterPath& body) {
  QPainterPath above = RearCurve(shape);
  // Closing the curve along the top edge (y=0) gives the region in front of it; intersecting that
  // with the body leaves the part of the shell the main buttons cover.
  above.lineTo(260, 0);
  above.lineTo(0, 0);
  above.closeSubpath();
  return body.intersected(above);
}

void DrawShell(QPainter& p, const Shape& shape, const QPainterPath& body) {
  const QRectF box = body.boundingRect();
  FillVertical(p, body, box, QColor(0x3E, 0x41, 0x47), QColor(0x1B, 0x1C, 0x1F));
  // Palm texture: fine diagonal weave, faint.
  p.save();
  p.setClipPath(body);
  p.setPen(QPen(WithAlpha(Qt::white, 9), 1.0));
  // Lines every 5 px over the range −440..520 cover the whole design area once clipped. The second
  // set runs on the other diagonal, offset 2 px, giving a faint cross-hatch.
  for (int k = -440; k < 520; k += 5) p.drawLine(QPointF(k, 440), QPointF(k + 440, 0));
  p.setPen(QPen(WithAlpha(Qt::black, 22), 1.0));
  for (int k = -440; k < 520; k += 5) p.drawLine(QPointF(k + 2, 0), QPointF(k + 442, 440));
  // Sheen across the back.
  QRadialGradient sheen(QPointF(105, 250), 170);
  sheen.setColorAt(0, WithAlpha(Qt::white, 40));
  sheen.setColorAt(1, WithAlpha(Qt::white, 0));
  p.fillRect(box, sheen);
  p.restore();

  // The two main buttons, a lighter satin finish.
  const QPainterPath buttons = ButtonArea(shape, body);
  // The button area is painted over the finished shell texture, so the buttons hide the weave.
  FillVertical(p, buttons, buttons.boundingRect(), QColor(0x52, 0x56, 0x5D),
               QColor(0x34, 0x37, 0x3C));
  p.save();
  p.setClipPath(buttons);
  QRadialGradient shine(QPointF(95, 70), 120);
  shine.setColorAt(0, WithAlpha(Qt::white, 46));
  shine.setColorAt(1, WithAlpha(Qt::white, 0));
  p.fillRect(buttons.boundingRect(), shine);
  p.restore();
  // Rear edge of the buttons: a dark seam with a light lip under it.
  p.save();
  p.setClipPath(body);
  QPainterPath seam = RearCurve(shape);
  Stroke(p, seam, WithAlpha(Qt::black, 170), 2.4);
  // The accent lip is the same curve moved 2 px down; restore undoes both the shift and the clip.
  p.translate(0, 2);
  Stroke(p, seam, WithAlpha(shape.accent, 150), 1.2);
  p.restore();
  // Split between the buttons, from the nose to the wheel and behind it.
  p.save();
  p.setClipPath(buttons);
  // Clipping to the button area stops the split at the rear curve; the end at rearY + 10 only has
  // to reach past it.
  Line(p, QPointF(130, 0), QPointF(130, shape.rearY + 10), WithAlpha(Qt::black, 190), 2.0);
  Line(p, QPointF(131.5, 0), QPointF(131.5, shape.rearY + 10), WithAlpha(Qt::white, 28), 1.0);
  p.restore();

  // Of the keyed shapes, only "rv10" sets `angular`.
  if (shape.angular) {
    // Faceted flanks with orange trim.
    p.save();
    p.setClipPath(body);
    const QPainterPath facetLeft = PolyPath({{20, 200}, {78, 250}, {84, 360}, {20, 420}}, true);
    const QPainterPath facetRight =
        PolyPath({{245, 210}, {184, 262}, {178, 360}, {245, 420}}, true);
    for (const QPainterPath& facet : {facetLeft, facetRight}) {
      p.fillPath(facet, WithAlpha(Qt::black, 70));
      Stroke(p, facet, WithAlpha(shape.accent, 200), 1.6);
    }
    p.restore();
  }
}

void DrawWheel(QPainter& p, const FamilyLayout& family, const Shape& shape) {
  const QPointF c = At(family, 2);
  // Recess.
  QPainterPath slot;
  slot.addRoundedRect(QRectF(c.x() - 12, c.y() - 33, 24, 66), 10, 10);
  FillVertical(p, slot, slot.boundingRect(), QColor(0x08, 0x08, 0x0A), QColor(0x1A, 0x1B, 0x1E));
  Stroke(p, slot, WithAlpha(Qt::white, 30), 1.0);
  // Wheel with rubber ridges.
  const QRectF wheel(c.x() - 7, c.y() - 26, 14, 52);
  QPainterPath tyre;
  tyre.addRoundedRect(wheel, 6, 6);
  QLinearGradient g(wheel.topLeft(), wheel.topRight());
  g.setColorAt(0, QColor(0x22, 0x23, 0x26));
  g.setColorAt(0.5, QColor(0x5A, 0x5E, 0x66));
  g.setColorAt(1, QColor(0x22, 0x23, 0x26));
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(tyre);
  p.setClipPath(tyre);
  for (double y = wheel.top() + 3; y < wheel.bottom(); y += 4) {
    p.setPen(QPen(WithAlpha(Qt::black, 150), 1.4));
    p.drawLine(QPointF(wheel.left(), y), QPointF(wheel.right(), y));
    p.setPen(QPen(WithAlpha(Qt::white, 26), 1.0));
    p.drawLine(QPointF(wheel.left(), y + 1.4), QPointF(wheel.right(), y + 1.4));
  }
  p.restore();
  // Lit rim.
  Line(p, QPointF(c.x() - 7.5, c.y() - 20), QPointF(c.x() - 7.5, c.y() + 20),
       WithAlpha(shape.accent, 220), 1.2);
  Line(p, QPointF(c.x() + 7.5, c.y() - 20), QPointF(c.x() + 7.5, c.y() + 20),
       WithAlpha(shape.accent, 220), 1.2);
}

// A thumb-side button: a pill along the left flank.
void DrawSideButton(QPainter& p, QPointF c, double length) {
  QPainterPath pill;
  pill.addRoundedRect(QRectF(c.x() - 6, c.y() - length / 2, 12, length), 6, 6);
  SoftShadow(p, pill, QPointF(1.5, 2), 3, 110);
  FillVertical(p, pill, pill.boundingRect(), QColor(0x62, 0x66, 0x6E), QColor(0x2E, 0x30, 0x35));
  Stroke(p, pill, WithAlpha(Qt::black, 170), 1.0);
  Line(p, QPointF(c.x() - 2.5, c.y() - length / 2 + 5),
       QPointF(c.x() - 2.5, c.y() + length / 2 - 5), WithAlpha(Qt::white, 70), 1.2);
}

// A small button on top of the shell.
void DrawTopButton(QPainter& p, QPointF c, const QColor& accent, bool round) {
  QPainterPath key;
  if (round) {
    key.addEllipse(c, 9, 9);
  } else {
    key.addRoundedRect(QRectF(c.x() - 9, c.y() - 7, 18, 14), 4, 4);
  }
  SoftShadow(p, key, QPointF(0, 1.5), 2, 120);
  FillVertical(p, key, key.boundingRect(), QColor(0x5C, 0x60, 0x68), QColor(0x2A, 0x2C, 0x31));
  Stroke(p, key, WithAlpha(Qt::black, 180), 1.0);
  Line(p, c + QPointF(-4, -3.5), c + QPointF(4, -3.5), WithAlpha(accent, 230), 1.4);
}

void DrawExtras(QPainter& p, const FamilyLayout& family, const Shape& shape) {
  for (int position : {5, 6}) {
    // Extras are drawn only for positions the family marks present. Placement chooses the style: x
    // < 70 and y > 250 gives a 30-px side pill; x < 70 otherwise gives a round key; any other x
    // gives a rectangular key in the shell's accent colour.
    if (!family.present[static_cast<std::size_t>(position)]) continue;
    const QPointF c = At(family, position);
    if (c.x() < 70) {
      if (c.y() > 250) {
        DrawSideButton(p, c, 30);
      } else {
        DrawTopButton(p, c, colour::kOrangeLight, true);
      }
    } else {
      DrawTopButton(p, c, shape.accent, false);
    }
  }
}

void DrawBadge(QPainter& p, const Shape& shape) {
  // The maker's chevron mark on the palm and a status light near the tail.
  const QPointF c(130, shape.rearY + 130);
  QPainterPath mark = Chevron(c, 26, 0, 1);
  Stroke(p, mark, WithAlpha(Qt::black, 160), 5.0);
  Stroke(p, mark, colour::kOrange, 3.0);
  RadialGlow(p, c + QPointF(0, 4), 26, colour::kOrange, 60);
}

}  // namespace

QPainterPath MouseOutline(const FamilyLayout& family) {
  const Shape shape = ShapeOf(family);
  // Faceted shells round each corner with radius 22; the others get a smooth outline through the
  // points.
  return shape.angular ? RoundedOutline(shape.outline, 22) : SmoothOutline(shape.outline);
}

void DrawMouse(QPainter& p, const FamilyLayout& family) {
  const Shape shape = ShapeOf(family);
  const QPainterPath body = MouseOutline(family);
  // The shadow is offset down and right and painted before the shell so it only shows around it.
  SoftShadow(p, body, QPointF(5, 9), 9, 150);
  DrawShell(p, shape, body);
  DrawWheel(p, family, shape);
  DrawSideButton(p, At(family, 3), 40);
  DrawSideButton(p, At(family, 4), 40);
  DrawExtras(p, family, shape);
  DrawBadge(p, shape);
  // Rim light: bright along the upper left, fading towards the tail.
  QLinearGradient rim(QPointF(40, 20), QPointF(220, 430));
  rim.setColorAt(0, WithAlpha(Qt::white, 120));
  rim.setColorAt(0.5, WithAlpha(Qt::white, 30));
  rim.setColorAt(1, WithAlpha(Qt::white, 8));
  p.save();
  p.setPen(QPen(QBrush(rim), 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  p.restore();
  // A thin dark outline drawn last closes off the edge.
  Stroke(p, body, WithAlpha(Qt::black, 140), 0.8);
}

QImage ButtonPagePicture(const FamilyLayout& family) {
  // No transform is applied, so design coordinates are picture pixels and the canvas must hold the
  // whole design space.
  QImage image = NewCanvas(pages::kButtonPictureWidth, pages::kButtonPictureHeight);
  QPainter p(&image);
  Smooth(p);
  DrawMouse(p, family);
  return image;
}

QImage DpiPagePicture(const FamilyLayout& family) {
  QImage image = NewCanvas(pages::kDpiPictureWidth, pages::kDpiPictureHeight);
  QPainter p(&image);
  Smooth(p);
  // Nose to the right: turn the top view a quarter clockwise around its middle.
  constexpr double kScale = 0.66;
  // The transforms apply last to first: the design centre goes to the origin, is scaled by 0.66,
  // rotated 90° clockwise (y down), then moved to the canvas middle offset (+10, −4). The "rv10"
  // nose at (130,14) ends about 139 px to the right of that point.
  p.translate(pages::kDpiPictureWidth / 2.0 + 10, pages::kDpiPictureHeight / 2.0 - 4);
  p.rotate(90);
  p.scale(kScale, kScale);
  p.translate(-130, -225);
  DrawMouse(p, family);
  return image;
}

QImage PanelPicture(const FamilyLayout& family) {
  QImage image = NewCanvas(pages::kPanelPictureWidth, pages::kPanelPictureHeight);
  QPainter p(&image);
  Smooth(p);
  const QPointF centre(pages::kPanelPictureWidth / 2.0, pages::kPanelPictureHeight / 2.0);
  // Stand: a dark disc with a lime rim.
  QRadialGradient disc(centre, 84);
  disc.setColorAt(0, QColor(0x30, 0x33, 0x38));
  disc.setColorAt(0.85, QColor(0x17, 0x18, 0x1B));
  disc.setColorAt(1, WithAlpha(QColor(0x17, 0x18, 0x1B), 0));
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(centre, 86, 86);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(WithAlpha(colour::kLime, 150), 1.5));
  // The lime arc covers 30°–150° above the disc and the orange arc 210°–330° below it.
  p.drawArc(QRectF(centre.x() - 78, centre.y() - 78, 156, 156), 30 * 16, 120 * 16);
  p.setPen(QPen(WithAlpha(colour::kOrange, 170), 1.5));
  p.drawArc(QRectF(centre.x() - 78, centre.y() - 78, 156, 156), 210 * 16, 120 * 16);
  constexpr double kScale = 0.34;
  p.translate(centre);
  // Scaled to 0.34 about the picture centre, so the mouse sits inside the disc.
  p.scale(kScale, kScale);
  p.translate(-130, -225);
  DrawMouse(p, family);
  return image;
}

}  // namespace vexmo::artgen
