// Controls: profile buttons, DPI level buttons, slider thumb, spin-box field, check
// boxes, the control-panel icon and the hover pictures of the large panels.
#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "art.h"
#include "mouse_art.h"
#include "paint_kit.h"

namespace vexmo::artgen {

namespace {

using namespace colour;

// An LED that is on gets a glow of 3.2 times its radius and a lighter colour; one that is off is a
// plain dark disc.
void Led(QPainter& p, QPointF c, double r, const QColor& lit, bool on) {
  if (on) RadialGlow(p, c, r * 3.2, lit, 120);
  p.setPen(Qt::NoPen);
  p.setBrush(on ? lit.lighter(125) : QColor(0x3A, 0x3C, 0x41));
  p.drawEllipse(c, r, r);
}

// Profile button: the profile's light in a column of five on the left; the name is
// written by the window.
QImage ProfileButton(int index, bool selected) {
  QImage image = NewCanvas(104, 34);
  QPainter p(&image);
  Smooth(p);
  StatePlate(p, QRectF(1, 1, 102, 32), 6, selected, true);
  // The five LEDs sit at y = 7, 12, 17, 22, 27. Only the one at `index` is lit, so an index
  // outside 0–4 lights none.
  for (int k = 0; k < 5; ++k) {
    Led(p, QPointF(10, 7 + 5 * k), 1.5, selected ? kOrangeLight : kLime, k == index);
  }
  // A dark and a light 1-px line side by side form an engraved divider between the LED column and
  // the name area.
  p.fillRect(QRectF(17, 6, 1, 22), WithAlpha(Qt::black, 110));
  p.fillRect(QRectF(18, 6, 1, 22), WithAlpha(Qt::white, 18));
  return image;
}

// DPI level button: ascending bars showing the level and a track lit up to it.
QImage DpiLevelButton(int level, bool selected) {
  QImage image = NewCanvas(190, 38);
  QPainter p(&image);
  Smooth(p);
  const QColor lit = selected ? kOrangeLight : kLime;
  StatePlate(p, QRectF(1, 1, 188, 36), 7, selected, true);
  for (int k = 0; k < 4; ++k) {
    // Bar heights are 8, 13, 18 and 23, with every bar bottom-aligned at y=29, so they rise left
    // to right.
    const double h = 8 + 5 * k;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(12 + 7 * k, 29 - h, 5, h), 1.5, 1.5);
    p.fillPath(bar, k < level ? lit : QColor(0x4A, 0x4D, 0x54));
  }
  // One notch x per level. `level` indexes this array as level − 1, so it must be 1–4.
  const double notch[] = {70, 104, 138, 172};
  Line(p, QPointF(56, 19), QPointF(176, 19), QColor(0x0E, 0x0F, 0x11), 4);
  // A dark track from x=56 to 176, lit from its start up to the current level's notch; at level 2
  // the lit part ends at x=104.
  Line(p, QPointF(56, 19), QPointF(notch[level - 1], 19), lit, 2.5);
  for (int k = 0; k < 4; ++k) {
    p.fillRect(QRectF(notch[k] - 0.5, 12, 1, 3), WithAlpha(Qt::white, 60));
  }
  // The LED marks the lit track's end at the chosen level.
  Led(p, QPointF(notch[level - 1], 19), 3.5, lit, true);
  return image;
}

QImage SliderThumb() {
  QImage image = NewCanvas(16, 26);
  QPainter p(&image);
  Smooth(p);
  QPainterPath knob;
  knob.addRoundedRect(QRectF(2, 1, 12, 23), 4, 4);
  // The shadow is painted before the knob so it falls behind it.
  SoftShadow(p, knob, QPointF(0.5, 1.2), 2, 140);
  // A horizontal gradient, brightest in the middle, makes the knob look rounded.
  QLinearGradient g(2, 0, 14, 0);
  g.setColorAt(0, QColor(0xC8, 0xCB, 0xD0));
  g.setColorAt(0.5, QColor(0xF4, 0xF5, 0xF6));
  g.setColorAt(1, QColor(0x9A, 0x9E, 0xA6));
  p.setPen(QPen(QColor(0x1A, 0x1B, 0x1D), 1));
  p.setBrush(g);
  p.drawPath(knob);
  Line(p, QPointF(8, 6), QPointF(8, 19), kOrange, 2.2);
  return image;
}

// Field of a spin box; the window draws the value and the two arrows on the right.
QImage SpinField() {
  QImage image = NewCanvas(110, 30);
  QPainter p(&image);
  Smooth(p);
  QPainterPath field;
  field.addRoundedRect(QRectF(0.5, 0.5, 109, 29), 5, 5);
  FillVertical(p, field, QRectF(0, 0, 110, 30), QColor(0x0C, 0x0D, 0x0F), QColor(0x1D, 0x1F, 0x22));
  p.save();
  p.setClipPath(field);
  // The right 28 px (x 82–110) are the arrow panel. It is split at y=15 into a lighter upper half
  // and a lower half, with a 1-px dark edge on its left.
  p.fillRect(QRectF(82, 0, 28, 30), QColor(0x3A, 0x3D, 0x43));
  p.fillRect(QRectF(82, 0, 28, 15), WithAlpha(Qt::white, 14));
  p.fillRect(QRectF(82, 0, 1, 30), WithAlpha(Qt::black, 200));
  p.fillRect(QRectF(83, 15, 27, 1), WithAlpha(Qt::black, 90));
  // A dark band along the top inside edge makes the field look sunken.
  p.fillRect(QRectF(0, 1, 82, 2), WithAlpha(Qt::black, 120));
  p.restore();
  Stroke(p, field, QColor(0x46, 0x49, 0x50), 1.0);
  // An orange underline beneath the value area, stopping short of the arrow panel.
  Line(p, QPointF(6, 28.5), QPointF(78, 28.5), WithAlpha(kOrange, 150), 1.0);
  return image;
}

QImage CheckBox(bool checked) {
  QImage image = NewCanvas(18, 18);
  QPainter p(&image);
  Smooth(p);
  const QRectF box(1, 1, 16, 16);
  if (checked) {
    // The ticked box is an orange plate with a white tick; the empty box is a dark well with a
    // grey edge.
    Plate(p, box, 4, kOrangeLight, kOrange, QColor(0x5A, 0x2A, 0x00));
    QPainterPath tick(QPointF(5, 9.2));
    tick.lineTo(8, 12.2);
    tick.lineTo(13.2, 5.8);
    Stroke(p, tick, Qt::white, 2.2);
  } else {
    QPainterPath well;
    well.addRoundedRect(box, 4, 4);
    FillVertical(p, well, box, QColor(0x0D, 0x0E, 0x10), QColor(0x24, 0x26, 0x2A));
    Stroke(p, well, QColor(0x5A, 0x5E, 0x66), 1.0);
  }
  return image;
}

// The go badge of the three control-panel panels.
QImage PanelIcon() {
  QImage image = NewCanvas(64, 64);
  QPainter p(&image);
  Smooth(p);
  const QPointF c(32, 32);
  RadialGlow(p, c, 32, kLime, 50);
  QPainterPath ring;
  ring.addEllipse(c, 24, 24);
  FillVertical(p, ring, QRectF(0, 8, 64, 48), kGraphite4, kGraphite1);
  Stroke(p, ring, kLime, 2.5);
  // The chevron is shifted 2 px to the right of the ring's centre.
  Stroke(p, Chevron(c + QPointF(2, 0), 18, 1, 0), Qt::white, 4);
  return image;
}

// The frame runs from the tint at the top through graphite to a darker base. The glow and the
// outline are painted after the fill so they sit on top.
void HoverFrame(QPainter& p, const QRectF& box, const QColor& tint) {
  QPainterPath frame;
  frame.addRoundedRect(box, 8, 8);
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, WithAlpha(tint, 90));
  g.setColorAt(0.5, WithAlpha(kGraphite3, 180));
  g.setColorAt(1, WithAlpha(kGraphite1, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(frame);
  Glow(p, frame, tint, 3, 110);
  Stroke(p, frame, tint, 2);
}

QImage HoverButtons() {
  QImage image = NewCanvas(283, 445);
  QPainter p(&image);
  Smooth(p);
  HoverFrame(p, QRectF(2, 2, 279, 441), kOrange);
  const pages::FamilyLayout& family = pages::LayoutFor("rv10");
  p.save();
  // The transforms apply last to first: the mouse's design point (130,225) moves to the origin, is
  // scaled by 0.62, then lands at (141.5,250), the centre of the frame.
  p.translate(141.5, 250);
  p.scale(0.62, 0.62);
  p.translate(-130, -225);
  DrawMouse(p, family);
  // Every listed button point of the family gets a lime glow.
  for (const pages::Point& b : family.buttons) RadialGlow(p, QPointF(b.x, b.y), 20, kLime, 200);
  p.restore();
  return image;
}

QImage HoverMacro() {
  QImage image = NewCanvas(283, 445);
  QPainter p(&image);
  Smooth(p);
  HoverFrame(p, QRectF(2, 2, 279, 441), kLime);
  // `kinds` and `lengths` are parallel arrays, one entry per row; there are eight rows, 30 px
  // apart, starting at y=120.
  const QColor kinds[] = {kPress, kWait, kRelease, kPress, kWait, kRelease, kPress, kRelease};
  const double lengths[] = {120, 70, 110, 150, 60, 130, 100, 120};
  for (int i = 0; i < 8; ++i) {
    const double y = 120 + i * 30;
    p.fillRect(QRectF(40, y + 12, 4, 4), WithAlpha(Qt::white, 90));
    QPainterPath pill;
    pill.addRoundedRect(QRectF(56, y + 5, lengths[i], 18), 9, 9);
    FillVertical(p, pill, pill.boundingRect(), kinds[i].lighter(115), kinds[i].darker(140));
  }
  // A vertical line through the row dots at x≈42.
  Line(p, QPointF(42, 110), QPointF(42, 370), WithAlpha(kLime, 160), 1.5);
  QPainterPath play = ArrowHead(QPointF(230, 86), 30, 1, 0);
  RadialGlow(p, QPointF(228, 86), 34, kLime, 90);
  p.fillPath(play, kLime);
  return image;
}

QImage HoverDpi() {
  QImage image = NewCanvas(283, 445);
  QPainter p(&image);
  Smooth(p);
  HoverFrame(p, QRectF(2, 2, 279, 441), kOrange);
  const QPointF c(141.5, 250);
  const QRectF arc(c.x() - 100, c.y() - 100, 200, 200);
  p.setBrush(Qt::NoBrush);
  QPen track(QColor(0x0E, 0x0F, 0x11), 16, Qt::SolidLine, Qt::FlatCap);
  p.setPen(track);
  // drawArc takes angles in 1/16 degree. The track starts at −30° and spans 240°, ending at 210°.
  p.drawArc(arc, -30 * 16, 240 * 16);
  QPen fill(kOrange, 12, Qt::SolidLine, Qt::FlatCap);
  p.setPen(fill);
  // The fill runs from 66° to 210°, i.e. from the left end of the track down to where the needle
  // points.
  p.drawArc(arc, 66 * 16, 144 * 16);
  for (int k = 0; k <= 12; ++k) {
    // Thirteen ticks, 20° apart, from 210° (k=0) to −30° (k=12). Every third tick reaches in to
    // radius 64 instead of 70.
    const double a = (210 - k * 20) * std::numbers::pi / 180;
    // The sine is negated because screen y grows downward.
    const QPointF dir(std::cos(a), -std::sin(a));
    Line(p, c + dir * 76, c + dir * (k % 3 == 0 ? 64 : 70), WithAlpha(Qt::white, 150), 1.5);
  }
  // The needle uses the same 66° as the fill's start, so it points at the end of the lit arc.
  const double needle = 66 * std::numbers::pi / 180;
  Line(p, c, c + QPointF(std::cos(needle), -std::sin(needle)) * 86, kLime, 3);
  RadialGlow(p, c, 18, kLime, 120);
  p.setPen(Qt::NoPen);
  p.setBrush(kFrost);
  p.drawEllipse(c, 6, 6);
  return image;
}

// Hover picture of a mouse panel in the device list.
QImage DevicePanelHover() {
  // The 770×190 size matches a device-list panel, as the inline note says.
  QImage image = NewCanvas(770, 190);  // the size of a device list panel
  QPainter p(&image);
  Smooth(p);
  const QRectF box(1.5, 1.5, 767, 187);
  QPainterPath frame;
  frame.addRoundedRect(box, 8, 8);
  // The lime wash fades left to right and is fully transparent at the right edge.
  QLinearGradient g(box.topLeft(), box.topRight());
  g.setColorAt(0, WithAlpha(kLime, 70));
  g.setColorAt(0.4, WithAlpha(kLime, 18));
  g.setColorAt(1, WithAlpha(kLime, 0));
  p.fillPath(frame, g);
  Stroke(p, frame, WithAlpha(kLime, 200), 1.5);
  // Corner brackets.
  for (const QPointF& corner :
       {QPointF(6, 6), QPointF(764, 6), QPointF(6, 184), QPointF(764, 184)}) {
    // The signs depend on which side of the panel the corner lies, so both arms point inward. At
    // (764,184), sx = sy = −1, and the arms end at (764,168) and (748,184).
    const double sx = corner.x() < 100 ? 1 : -1;
    const double sy = corner.y() < 100 ? 1 : -1;
    QPainterPath bracket(corner + QPointF(0, 16 * sy));
    bracket.lineTo(corner);
    bracket.lineTo(corner + QPointF(16 * sx, 0));
    Stroke(p, bracket, kLime, 2.5);
  }
  return image;
}

}  // namespace

void AddControlArt(std::vector<Artwork>& out) {
  out.push_back({pages::kPanelHoverId, "device panel hover", DevicePanelHover()});
  out.push_back({154, "slider thumb", SliderThumb()});
  for (int level = 1; level <= 4; ++level) {
    // The selected picture takes the odd id just before the normal one: level 1 gives 160 and 161,
    // level 4 gives 166 and 167.
    const int normal = 159 + 2 * level;
    out.push_back({normal - 1, QString("DPI level %1 on").arg(level), DpiLevelButton(level, true)});
    out.push_back({normal, QString("DPI level %1").arg(level), DpiLevelButton(level, false)});
  }
  out.push_back({168, "check box", CheckBox(false)});
  out.push_back({169, "check box ticked", CheckBox(true)});
  out.push_back({253, "panel icon", PanelIcon()});
  for (int index = 0; index < 5; ++index) {
    // Profile ids run 254–263: even ids are normal, odd ids selected.
    out.push_back(
        {254 + 2 * index, QString("profile %1").arg(index + 1), ProfileButton(index, false)});
    out.push_back(
        {255 + 2 * index, QString("profile %1 on").arg(index + 1), ProfileButton(index, true)});
  }
  out.push_back({295, "spin field", SpinField()});
  out.push_back({297, "panel hover: buttons", HoverButtons()});
  out.push_back({298, "panel hover: macros", HoverMacro()});
  out.push_back({299, "panel hover: DPI", HoverDpi()});
}

}  // namespace vexmo::artgen
