// Colours and drawing helpers shared by every picture of the skin.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace vexmo::artgen {

// The graphite theme. Orange and lime are the colours the window itself draws with
// (progress bar, connector lines).
namespace colour {
inline const QColor kOrange{0xE0, 0x6A, 0x00};
inline const QColor kOrangeLight{0xFF, 0x9A, 0x3C};
inline const QColor kLime{0xB1, 0xCB, 0x38};
inline const QColor kLimeDeep{0x3F, 0xB7, 0x10};
inline const QColor kGraphite0{0x12, 0x13, 0x15};
inline const QColor kGraphite1{0x1C, 0x1D, 0x20};
inline const QColor kGraphite2{0x27, 0x29, 0x2D};
inline const QColor kGraphite3{0x34, 0x37, 0x3C};
inline const QColor kGraphite4{0x46, 0x49, 0x50};
inline const QColor kSteel{0x8A, 0x8E, 0x96};
inline const QColor kFrost{0xDD, 0xE0, 0xE4};
// Instruction colours of the macro rows: presses, releases, waits.
inline const QColor kPress{0xF1, 0x95, 0x00};
inline const QColor kRelease{0xBB, 0xAF, 0xFF};
inline const QColor kWait{0x8C, 0xC1, 0x1F};
inline const QColor kRecord{0xE8, 0x3A, 0x2A};
}  // namespace colour

QColor WithAlpha(QColor c, int alpha);

// A transparent ARGB image of the given size and a painter on it with antialiasing on.
QImage NewCanvas(int width, int height);
void Smooth(QPainter& p);

// Closed smooth curve through `points` (Catmull-Rom, turned into cubic segments).
QPainterPath SmoothOutline(const std::vector<QPointF>& points);
// Closed polygon through `points` with its corners rounded by `radius`.
QPainterPath RoundedOutline(const std::vector<QPointF>& points, double radius);

// Straight segments through `points`, closed back to the first when `closed`.
QPainterPath PolyPath(const std::vector<QPointF>& points, bool closed);
// A plate of a control: the orange lit one (with a glow around it when `glow`) or the plain
// graphite one.
void StatePlate(QPainter& p, const QRectF& box, double radius, bool lit, bool glow);

// A soft shadow of `shape`: widening translucent strokes under a fill.
void SoftShadow(QPainter& p, const QPainterPath& shape, QPointF offset, int spread, int alpha);
// A glow of `colour` around `shape`, fading over `spread` pixels.
void Glow(QPainter& p, const QPainterPath& shape, const QColor& colour, int spread, int alpha);
// A round glow centred on `centre`.
void RadialGlow(QPainter& p, QPointF centre, double radius, const QColor& colour, int alpha);

// A vertical two-stop gradient fill of `shape` over `box`.
void FillVertical(QPainter& p, const QPainterPath& shape, const QRectF& box, const QColor& top,
                  const QColor& bottom);
// A bevelled plate: gradient body, 1-px light top edge and dark outline.
void Plate(QPainter& p, const QRectF& box, double radius, const QColor& top, const QColor& bottom,
           const QColor& edge);

// A stroke with round caps and joins.
void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width);
void Line(QPainter& p, QPointF a, QPointF b, const QColor& colour, double width);
// A chevron pointing in direction (dx, dy) (one of the four axes), centred on `centre`.
QPainterPath Chevron(QPointF centre, double size, int dx, int dy);
// A filled arrow head pointing in direction (dx, dy), centred on `centre`.
QPainterPath ArrowHead(QPointF centre, double size, int dx, int dy);

}  // namespace vexmo::artgen
