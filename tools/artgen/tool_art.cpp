// Macro page tools, the icons of macro rows, group icons and the two cursors.
#include <cmath>
#include <numbers>

#include "art.h"
#include "paint_kit.h"

namespace vexmo::artgen {

namespace {

using namespace colour;

// The kinds of picture DrawGlyph can paint; ToolIcon, RowIcon and GlyphImage each take one of
// these.
enum class Glyph {
  kClock,
  kKeyDown,
  kKeyUp,
  kMouseDown,
  kMouseUp,
  kWheel,
  kOnce,
  kLoop,
  kFire,
  kSystem,
  kOther,
  kCounter,
  kMove,
  kJump,
  kTrash,
  kNewPage,
  kFolder,
  kSave,
  kRecord,
  kStop,
};

// The shaft is cut 3 units short at the head's end and the head sits 2 units in, so the head
// covers the shaft's end. For kKeyDown (x 20, from 4 to 20) the shaft runs from 4 to 17 and the
// head is placed at 18.
void VerticalArrow(QPainter& p, double x, double top, double bottom, bool down, const QColor& c) {
  Line(p, QPointF(x, top + (down ? 0 : 3)), QPointF(x, bottom - (down ? 3 : 0)), c, 2);
  p.fillPath(ArrowHead(QPointF(x, down ? bottom - 2 : top + 2), 6, 0, down ? 1 : -1), c);
}

// Angles are Qt's degrees, counter-clockwise from three o'clock. arcMoveTo first puts the current
// point on the arc, so arcTo does not join the arc to the path's origin with a line.
QPainterPath LoopArc(QPointF c, double r, double fromDeg, double spanDeg) {
  QPainterPath arc;
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  arc.arcMoveTo(box, fromDeg);
  arc.arcTo(box, fromDeg, spanDeg);
  return arc;
}

// Draws `glyph` in a 24 x 24 unit box in colour `c`.
void DrawGlyph(QPainter& p, Glyph glyph, const QColor& c) {
  QPainterPath path;
  switch (glyph) {
    // The stem is a small filled bar above the face: the face spans y 4.5 to 21.5 and the bar
    // spans y 1.5 to 4.
    case Glyph::kClock:
      path.addEllipse(QPointF(12, 13), 8.5, 8.5);
      Stroke(p, path, c, 2);
      Line(p, QPointF(12, 13), QPointF(12, 8), c, 2);
      Line(p, QPointF(12, 13), QPointF(15.5, 14.5), c, 2);
      p.fillRect(QRectF(10, 1.5, 4, 2.5), c);
      break;
    case Glyph::kKeyDown:
    case Glyph::kKeyUp:
      path.addRoundedRect(QRectF(2.5, 6, 13, 14), 3, 3);
      Stroke(p, path, c, 2);
      Line(p, QPointF(6, 16), QPointF(12, 16), c, 1.5);
      VerticalArrow(p, 20, 4, 20, glyph == Glyph::kKeyDown, c);
      break;
    case Glyph::kMouseDown:
    case Glyph::kMouseUp:
    case Glyph::kWheel: {
      // A corner radius of 6 on a body 12 units wide rounds both ends fully.
      path.addRoundedRect(QRectF(2.5, 3.5, 12, 18), 6, 6);
      if (glyph == Glyph::kWheel) {
        p.fillRect(QRectF(7.5, 6.5, 2, 5), c);
        p.fillPath(ArrowHead(QPointF(20, 6), 6, 0, -1), c);
        p.fillPath(ArrowHead(QPointF(20, 18), 6, 0, 1), c);
      } else {
        QPainterPath left;
        left.addRect(QRectF(2.5, 3.5, 6, 7));
        p.save();
        // The left button's rectangle is clipped to the body so its top-left corner follows the
        // body's curve; save and restore drop the clip before the outline is stroked over it.
        p.setClipPath(path);
        p.fillPath(left, c);
        p.restore();
        VerticalArrow(p, 20, 4, 20, glyph == Glyph::kMouseDown, c);
      }
      Stroke(p, path, c, 2);
      Line(p, QPointF(3, 10.5), QPointF(14, 10.5), c, 1.5);
      break;
    }
    case Glyph::kOnce:
      p.fillPath(ArrowHead(QPointF(10, 12), 14, 1, 0), c);
      p.fillRect(QRectF(18, 5, 3, 14), c);
      break;
    case Glyph::kLoop:
      // The arc starts at 60 degrees and turns 280, leaving an 80-degree gap on the right. Its
      // start point is (12 + 7.5 cos 60, 12 − 7.5 sin 60) = (15.75, 5.5), which is where the
      // arrowhead near (16.5, 5.2) sits.
      Stroke(p, LoopArc(QPointF(12, 12), 7.5, 60, 280), c, 2.4);
      p.fillPath(ArrowHead(QPointF(16.5, 5.2), 6, 1, 0), c);
      break;
    case Glyph::kFire:
      path =
          PolyPath({{14, 1.5}, {5, 13.5}, {11.5, 13.5}, {9.5, 22.5}, {19, 9.5}, {12.5, 9.5}}, true);
      p.fillPath(path, c);
      break;
    case Glyph::kSystem:
      // Eight spokes at 45-degree steps, each running from radius 6 to radius 9.5; the ring at
      // radius 6 is then stroked over their inner ends.
      for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        Line(p, QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
             QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)), c, 3);
      }
      path.addEllipse(QPointF(12, 12), 6, 6);
      Stroke(p, path, c, 2.4);
      break;
    case Glyph::kOther:
      path = PolyPath({{12, 3}, {21, 12}, {12, 21}, {3, 12}}, true);
      Stroke(p, path, c, 2);
      // Leaves the painter with no pen and a solid brush in `c`; the dot is drawn with that brush.
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      break;
    case Glyph::kCounter:
      // The same shape as kLoop at radius 8.5. The three bars inside sit at x 8.5, 11.3 and 14.1,
      // each 1.6 wide.
      Stroke(p, LoopArc(QPointF(12, 12), 8.5, 60, 280), c, 2);
      p.fillPath(ArrowHead(QPointF(17, 4.8), 5, 1, 0), c);
      for (int k = 0; k < 3; ++k) p.fillRect(QRectF(8.5 + 2.8 * k, 9, 1.6, 6.5), c);
      break;
    case Glyph::kMove:
      Line(p, QPointF(12, 5), QPointF(12, 19), c, 2);
      Line(p, QPointF(5, 12), QPointF(19, 12), c, 2);
      p.fillPath(ArrowHead(QPointF(12, 3.5), 6, 0, -1), c);
      p.fillPath(ArrowHead(QPointF(12, 20.5), 6, 0, 1), c);
      p.fillPath(ArrowHead(QPointF(3.5, 12), 6, -1, 0), c);
      p.fillPath(ArrowHead(QPointF(20.5, 12), 6, 1, 0), c);
      break;
    case Glyph::kJump:
      // A quadratic curve runs from (3, 20) to (18, 10), with (6, 3) as its control point. The
      // head sits just past the curve's end, and a bar lies at the bottom right.
      path.moveTo(3, 20);
      path.quadTo(6, 3, 18, 10);
      Stroke(p, path, c, 2.2);
      p.fillPath(ArrowHead(QPointF(19, 12.5), 7, 0, 1), c);
      p.fillRect(QRectF(14, 20, 9, 2), c);
      break;
    case Glyph::kTrash:
      Line(p, QPointF(3.5, 6), QPointF(20.5, 6), c, 2);
      Line(p, QPointF(9.5, 3), QPointF(14.5, 3), c, 2);
      path = PolyPath({{5.5, 8}, {18.5, 8}, {17, 21.5}, {7, 21.5}}, true);
      Stroke(p, path, c, 2);
      for (double x : {9.5, 12.0, 14.5}) Line(p, QPointF(x, 11), QPointF(x, 18.5), c, 1.3);
      break;
    case Glyph::kNewPage:
      path = PolyPath({{4.5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {4.5, 21.5}}, true);
      Stroke(p, path, c, 2);
      Line(p, QPointF(14, 2.5), QPointF(14, 8), c, 1.5);
      Line(p, QPointF(14, 8), QPointF(19.5, 8), c, 1.5);
      // The plus is painted in kLime whatever `c` is, as are the arrows of kFolder and kSave, so a
      // disabled tool keeps these parts lime.
      Line(p, QPointF(12, 11), QPointF(12, 18), kLime, 2.2);
      Line(p, QPointF(8.5, 14.5), QPointF(15.5, 14.5), kLime, 2.2);
      break;
    case Glyph::kFolder:
      path = PolyPath({{2.5, 6}, {9, 6}, {11, 8.5}, {21.5, 8.5}, {21.5, 20.5}, {2.5, 20.5}}, true);
      Stroke(p, path, c, 2);
      VerticalArrow(p, 12, 10, 19, false, kLime);
      break;
    case Glyph::kSave:
      path = PolyPath({{3.5, 14}, {3.5, 20.5}, {20.5, 20.5}, {20.5, 14}}, false);
      Stroke(p, path, c, 2);
      VerticalArrow(p, 12, 2.5, 17, true, kLime);
      break;
    case Glyph::kRecord:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
      p.setBrush(WithAlpha(Qt::white, 70));
      p.drawEllipse(QPointF(10, 9.5), 2.5, 2.0);
      break;
    case Glyph::kStop:
      path.addRoundedRect(QRectF(5, 5, 14, 14), 2.5, 2.5);
      p.fillPath(path, c);
      break;
  }
}

// Paints the 24-unit glyph scaled into `size` minus `inset` on each side. With size 20 and inset 1
// the scale is 18 / 24 = 0.75, so the glyph fills pixels 1 to 19.
QImage GlyphImage(int size, Glyph glyph, const QColor& c, double inset) {
  QImage image = NewCanvas(size, size);
  QPainter p(&image);
  Smooth(p);
  p.translate(inset, inset);
  p.scale((size - 2 * inset) / 24.0, (size - 2 * inset) / 24.0);
  DrawGlyph(p, glyph, c);
  return image;
}

// A tool of the macro page: a plate with the glyph. Disabled tools are flat and grey.
QImage ToolIcon(Glyph glyph, const QColor& c, bool enabled = true) {
  constexpr int kSize = 36;
  QImage image = NewCanvas(kSize, kSize);
  QPainter p(&image);
  Smooth(p);
  const QRectF box(1, 1, kSize - 2, kSize - 2);
  if (enabled) {
    Plate(p, box, 8, kGraphite4, kGraphite2, QColor(0x0B, 0x0B, 0x0C));
  } else {
    QPainterPath flat;
    flat.addRoundedRect(box, 8, 8);
    p.fillPath(flat, WithAlpha(kGraphite2, 160));
    Stroke(p, flat, WithAlpha(Qt::white, 20), 1);
  }
  // Only an enabled record tool gets a glow, centred on the icon's middle at (18, 18).
  if (enabled && glyph == Glyph::kRecord) RadialGlow(p, QPointF(18, 18), 14, c, 110);
  // At scale 1 the 24-unit glyph, moved by 6, covers 6 to 30, centred in the 36-pixel icon.
  p.translate(6, 6);
  DrawGlyph(p, glyph, enabled ? c : QColor(0x5C, 0x5F, 0x66));
  return image;
}

// Icon of a macro row (20 x 20), with a dark halo so it reads on any row colour.
QImage RowIcon(Glyph glyph, const QColor& c) {
  QImage glyphImage = GlyphImage(20, glyph, c, 1);
  QImage image = NewCanvas(20, 20);
  QPainter p(&image);
  // The halo is the same glyph in black at alpha 150. It is drawn four times, shifted one pixel
  // left, right, up and down, and the coloured glyph goes on top, which leaves a dark rim about
  // one pixel wide around every stroke.
  const QImage halo = GlyphImage(20, glyph, QColor(0, 0, 0, 150), 1);
  for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
    p.drawImage(d, halo);
  }
  p.drawImage(0, 0, glyphImage);
  return image;
}

// Expanded groups use the orange plate and a chevron given direction (0, 1); closed groups use the
// graphite plate and direction (1, 0). Each chevron's centre is shifted half a pixel along its own
// axis from (7, 7).
QImage GroupIcon(bool expanded) {
  QImage image = NewCanvas(14, 14);
  QPainter p(&image);
  Smooth(p);
  Plate(p, QRectF(0.5, 0.5, 13, 13), 3, expanded ? kOrangeLight : kGraphite4,
        expanded ? kOrange : kGraphite2, QColor(0x0B, 0x0B, 0x0C));
  Stroke(p, expanded ? Chevron(QPointF(7, 7.5), 7, 0, 1) : Chevron(QPointF(7.5, 7), 7, 1, 0),
         Qt::white, 1.8);
  return image;
}

// The same graphite plate as a closed group, but with a kLime arrowhead instead of a white
// chevron.
QImage MacroListIcon() {
  QImage image = NewCanvas(14, 14);
  QPainter p(&image);
  Smooth(p);
  Plate(p, QRectF(0.5, 0.5, 13, 13), 3, kGraphite4, kGraphite2, QColor(0x0B, 0x0B, 0x0C));
  p.fillPath(ArrowHead(QPointF(7.5, 7), 7, 1, 0), kLime);
  return image;
}

// Pointer hand (hot spot at the finger tip, 12, 1) and closed hand of a drag (14, 14).
QImage Cursor(bool dragging) {
  QImage image = NewCanvas(32, 32);
  QPainter p(&image);
  Smooth(p);
  QPainterPath hand;
  // Winding fill keeps overlapping fingers, palm and knuckles filled where they cross; under Qt's
  // default odd-even rule those overlaps would cancel out.
  hand.setFillRule(Qt::WindingFill);
  if (dragging) {
    hand.addRoundedRect(QRectF(7, 11, 19, 15), 5, 5);
    for (int k = 0; k < 4; ++k) hand.addEllipse(QPointF(10 + 4.5 * k, 11.5), 2.6, 3.2);
    hand.addRoundedRect(QRectF(3, 15, 8, 5), 2.5, 2.5);
  } else {
    hand.addRoundedRect(QRectF(10, 1, 5, 16), 2.5, 2.5);
    hand.addRoundedRect(QRectF(14, 9, 4.5, 9), 2.2, 2.2);
    hand.addRoundedRect(QRectF(17.5, 10, 4.5, 9), 2.2, 2.2);
    hand.addRoundedRect(QRectF(21, 11.5, 4.5, 8), 2.2, 2.2);
    hand.addRoundedRect(QRectF(10, 13, 15.5, 14), 5, 5);
    // The pointer's thumb is a thick stroke, not part of the path. Black at 6.4 and then white at
    // 4.0 leaves a 1.2-unit border on each side, and it is painted before the hand so the palm
    // covers its inner end.
    QPainterPath thumb(QPointF(11, 21));
    thumb.lineTo(5, 15);
    Stroke(p, thumb, Qt::black, 6.4);
    Stroke(p, thumb, Qt::white, 4.0);
  }
  // simplified() merges the sub-paths into one outline, so the black pen traces only the hand's
  // outer edge and not the edges of each overlapping piece.
  const QPainterPath outline = hand.simplified();
  p.setPen(QPen(Qt::black, 1.4));
  p.setBrush(Qt::white);
  p.drawPath(outline);
  if (dragging) {
    for (int k = 0; k < 3; ++k)
      Line(p, QPointF(12.5 + 4.5 * k, 13), QPointF(12.5 + 4.5 * k, 16), QColor(0x50, 0x50, 0x50),
           1);
  } else {
    Line(p, QPointF(12.5, 13), QPointF(12.5, 16), QColor(0x50, 0x50, 0x50), 1);
  }
  return image;
}

}  // namespace

// Appends each artwork of this file as a number, a label and an image. Entries are pushed in the
// order written, which is not the order of their numbers: 294 comes before 289.
void AddToolArt(std::vector<Artwork>& out) {
  out.push_back({141, "macro list", MacroListIcon()});
  out.push_back({202, "cursor: drag", Cursor(true)});
  out.push_back({203, "cursor: hand", Cursor(false)});
  // Palette of editor commands.
  out.push_back({204, "tool: button down", ToolIcon(Glyph::kMouseDown, kPress)});
  out.push_back({205, "tool: button up", ToolIcon(Glyph::kMouseUp, kRelease)});
  out.push_back({206, "tool: wait", ToolIcon(Glyph::kClock, kWait)});
  out.push_back({208, "tool: key down", ToolIcon(Glyph::kKeyDown, kPress)});
  out.push_back({209, "tool: key up", ToolIcon(Glyph::kKeyUp, kRelease)});
  out.push_back({212, "tool: wheel", ToolIcon(Glyph::kWheel, kPress)});
  // Editor tools.
  out.push_back({216, "tool: record", ToolIcon(Glyph::kRecord, kRecord)});
  // Each on/off pair draws the same glyph in the same colour; only the `enabled` flag differs.
  out.push_back({217, "tool: record off", ToolIcon(Glyph::kRecord, kRecord, false)});
  out.push_back({218, "tool: stop", ToolIcon(Glyph::kStop, kFrost)});
  out.push_back({219, "tool: stop off", ToolIcon(Glyph::kStop, kFrost, false)});
  out.push_back({220, "tool: new", ToolIcon(Glyph::kNewPage, kFrost)});
  out.push_back({235, "tool: save", ToolIcon(Glyph::kSave, kFrost)});
  out.push_back({243, "tool: load", ToolIcon(Glyph::kFolder, kFrost)});
  out.push_back({245, "tool: delete", ToolIcon(Glyph::kTrash, kFrost)});
  // Icons of macro rows, by instruction kind.
  out.push_back({294, "row: wait", RowIcon(Glyph::kClock, kWait)});
  out.push_back({289, "row: key press", RowIcon(Glyph::kKeyDown, kPress)});
  out.push_back({290, "row: key release", RowIcon(Glyph::kKeyUp, kRelease)});
  out.push_back({291, "row: button press", RowIcon(Glyph::kMouseDown, kPress)});
  out.push_back({292, "row: button release", RowIcon(Glyph::kMouseUp, kRelease)});
  out.push_back({211, "row: play once", RowIcon(Glyph::kOnce, kLime)});
  out.push_back({210, "row: loop", RowIcon(Glyph::kLoop, kLime)});
  out.push_back({207, "row: fire key", RowIcon(Glyph::kFire, kLime)});
  out.push_back({293, "row: wheel", RowIcon(Glyph::kWheel, kPress)});
  out.push_back({213, "row: system", RowIcon(Glyph::kSystem, kSteel)});
  out.push_back({215, "row: other", RowIcon(Glyph::kOther, kSteel)});
  out.push_back({240, "row: counter", RowIcon(Glyph::kCounter, kSteel)});
  out.push_back({241, "row: movement", RowIcon(Glyph::kMove, kSteel)});
  out.push_back({242, "row: jump", RowIcon(Glyph::kJump, kSteel)});
  // Groups of tree lists.
  out.push_back({230, "group closed", GroupIcon(false)});
  out.push_back({231, "group open", GroupIcon(true)});
}

}  // namespace vexmo::artgen
