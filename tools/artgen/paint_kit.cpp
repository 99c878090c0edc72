/*
 * Shared drawing primitives for the generated pictures. Path builders turn point lists into closed
 * smooth curves, rounded polygons, open polylines, chevrons and arrow heads. Painting helpers
 * fill, stroke, shade and light those paths. Apart from Smooth, whose render hints stay set, the
 * painting helpers wrap their own pen, brush, clip and transform changes in save/restore, so
 * callers can chain them on one painter in any order. Plate builds on FillVertical, StatePlate
 * builds on Plate and Glow, and Line goes through Stroke.
 */
#include "paint_kit.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace vexmo::artgen {

// Out-of-range alpha is clamped rather than wrapped: -20 gives 0 and 300 gives 255.
QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(std::clamp(alpha, 0, 255));
  return c;
}

QImage NewCanvas(int width, int height) {
  // QImage leaves a new image's pixels uninitialised, so the transparent fill is what keeps
  // unpainted areas clear.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The hints stay on the painter for all later drawing until something changes them.
void Smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Each segment p1→p2 uses the Catmull-Rom tangents (p2 − p0)/2 and (p3 − p1)/2, and a third of
// each becomes a Bézier handle, hence /6. Indices wrap modulo n, so the curve closes without a
// kink. With (0,0), (10,0), (10,10), (0,10), the first segment gets handles (1.67, −1.67) and
// (8.33, −1.67), so it bulges slightly outward.
QPainterPath SmoothOutline(const std::vector<QPointF>& points) {
  QPainterPath path;
  const std::size_t n = points.size();
  // Fewer than three points enclose nothing, so an empty path comes back.
  if (n < 3) return path;
  path.moveTo(points[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const QPointF& p0 = points[(i + n - 1) % n];
    const QPointF& p1 = points[i];
    const QPointF& p2 = points[(i + 1) % n];
    const QPointF& p3 = points[(i + 2) % n];
    path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
  }
  path.closeSubpath();
  return path;
}

QPainterPath RoundedOutline(const std::vector<QPointF>& points, double radius) {
  QPainterPath path;
  const std::size_t n = points.size();
  if (n < 3) return path;
  // Moves `distance` from `from` towards `to`, capped at the edge midpoint so the cuts of two
  // neighbouring corners never cross. On a 10-long edge, radius 3 stops 3 along and radius 8 stops
  // at 5. A zero-length edge leaves the point on the corner.
  auto towards = [](QPointF from, QPointF to, double distance) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    const double t = length == 0 ? 0 : std::min(0.5, distance / length);
    return from + d * t;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const QPointF& prev = points[(i + n - 1) % n];
    const QPointF& corner = points[i];
    const QPointF& next = points[(i + 1) % n];
    const QPointF in = towards(corner, prev, radius);
    const QPointF out = towards(corner, next, radius);
    // The path starts at the first corner's entry point; closeSubpath later joins the last
    // corner's exit back to it.
    if (i == 0) {
      path.moveTo(in);
    } else {
      path.lineTo(in);
    }
    // The sharp corner is the quadratic control point, so the curve stays inside the corner and
    // meets both edges tangentially.
    path.quadTo(corner, out);
  }
  path.closeSubpath();
  return path;
}

QPainterPath PolyPath(const std::vector<QPointF>& points, bool closed) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  if (closed) path.closeSubpath();
  return path;
}

void StatePlate(QPainter& p, const QRectF& box, double radius, bool lit, bool glow) {
  if (!lit) {
    Plate(p, box, radius, colour::kGraphite3, colour::kGraphite1, QColor(0x0B, 0x0B, 0x0C));
    return;
  }
  // The glow goes down first, so the plate covers its inner half and only the outer fringe shows;
  // spread 2 at alpha 90 gives two strokes of alpha 45.
  if (glow) {
    QPainterPath frame;
    frame.addRoundedRect(box, radius, radius);
    Glow(p, frame, colour::kOrange, 2, 90);
  }
  Plate(p, box, radius, QColor(0x4A, 0x36, 0x24), QColor(0x2A, 0x21, 0x1A), colour::kOrange);
}

void SoftShadow(QPainter& p, const QPainterPath& shape, QPointF offset, int spread, int alpha) {
  p.save();
  // restore undoes the translate, so the offset moves only the shadow.
  p.translate(offset);
  const QPainterPath outline = shape;
  // Strokes run from the widest (2 × spread px) down to 2 px, each at alpha/spread, so they pile
  // up most near the outline and thin out further away. For example, spread 4 and alpha 80 give
  // widths 8, 6, 4 and 2, each at alpha 20.
  for (int i = spread; i >= 1; --i) {
    QPen pen(WithAlpha(Qt::black, alpha / spread), 2.0 * i);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
  }
  // Inside the outline the shadow gets the full alpha.
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(Qt::black, alpha));
  p.drawPath(outline);
  p.restore();
}

void Glow(QPainter& p, const QPainterPath& shape, const QColor& colour, int spread, int alpha) {
  p.save();
  p.setBrush(Qt::NoBrush);
  // Stacked strokes centred on the outline, as in SoftShadow: the glow reaches `spread` px to each
  // side and is strongest on the outline itself.
  for (int i = spread; i >= 1; --i) {
    QPen pen(WithAlpha(colour, alpha / spread), 2.0 * i);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(shape);
  }
  p.restore();
}

void RadialGlow(QPainter& p, QPointF centre, double radius, const QColor& colour, int alpha) {
  // Full alpha at the centre, a third of it at 45 % of the radius and none at the rim, so the
  // ellipse's edge never shows.
  QRadialGradient g(centre, radius);
  g.setColorAt(0.0, WithAlpha(colour, alpha));
  g.setColorAt(0.45, WithAlpha(colour, alpha / 3));
  g.setColorAt(1.0, WithAlpha(colour, 0));
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
  p.restore();
}

void FillVertical(QPainter& p, const QPainterPath& shape, const QRectF& box, const QColor& top,
                  const QColor& bottom) {
  // The ramp spans `box`, not the shape's bounds, so several shapes filled against one box share
  // one continuous gradient.
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(shape);
  p.restore();
}

void Plate(QPainter& p, const QRectF& box, double radius, const QColor& top, const QColor& bottom,
           const QColor& edge) {
  QPainterPath shape;
  // The half-pixel inset puts the 1-px outline on pixel centres, so it covers one pixel row
  // instead of blurring over two.
  shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  FillVertical(p, shape, box, top, bottom);
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(edge, 1.0));
  p.drawPath(shape);
  QPainterPath shine;
  // The highlight ring sits one pixel inside the outline; max keeps its corner radius from going
  // negative when `radius` is below 1.
  shine.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, radius - 1),
                       std::max(0.0, radius - 1));
  // Clipping to the top half of the box leaves only the upper arc of the ring as the lit top edge.
  p.setClipRect(QRectF(box.left(), box.top(), box.width(), box.height() * 0.5));
  p.setPen(QPen(WithAlpha(Qt::white, 34), 1.0));
  p.drawPath(shine);
  p.restore();
}

void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width) {
  p.save();
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& colour, double width) {
  QPainterPath path(a);
  path.lineTo(b);
  Stroke(p, path, colour, width);
}

QPainterPath Chevron(QPointF centre, double size, int dx, int dy) {
  // Tip at `size` / 2 in the direction, arms back and to the sides.
  const QPointF dir(dx, dy);
  // side is dir turned by 90°. For size 10 pointing right from (0,0), h is 5: the path starts at
  // (−2.5, 5), tips at (2.5, 0) and ends at (−2.5, −5). It is left open as a two-segment polyline.
  const QPointF side(-dy, dx);
  const double h = size / 2;
  QPainterPath path(centre - dir * (h * 0.5) + side * h);
  path.lineTo(centre + dir * (h * 0.5));
  path.lineTo(centre - dir * (h * 0.5) - side * h);
  return path;
}

QPainterPath ArrowHead(QPointF centre, double size, int dx, int dy) {
  const QPointF dir(dx, dy);
  const QPointF side(-dy, dx);
  const double h = size / 2;
  // Here the tip lies a full h ahead and the path is closed. For size 10 pointing right from
  // (0,0), the tip is at (5,0) and the base corners are at (−5,5) and (−5,−5).
  QPainterPath path(centre + dir * h);
  path.lineTo(centre - dir * h + side * h);
  path.lineTo(centre - dir * h - side * h);
  path.closeSubpath();
  return path;
}

}  // namespace vexmo::artgen
