// Small drawing vocabulary shared by the element routines and the window painter:
// pixel-exact fills and lines, rounded clips and boxed text.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QTextOption>
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "skin/skin_element.h"

namespace vexmo::skin::paint {

inline QColor Colour(Argb argb) {
  return QColor::fromRgba(argb);
}

inline void Fill(QPainter& p, int x, int y, int w, int h, Argb argb) {
  if (w > 0 && h > 0 && (argb >> 24) != 0) p.fillRect(QRect(x, y, w, h), Colour(argb));
}

// Horizontal and vertical 1-px lines; both end points are drawn.
inline void HLine(QPainter& p, int x1, int x2, int y, Argb argb) {
  Fill(p, std::min(x1, x2), y, std::abs(x2 - x1) + 1, 1, argb);
}
inline void VLine(QPainter& p, int x, int y1, int y2, Argb argb) {
  Fill(p, x, std::min(y1, y2), 1, std::abs(y2 - y1) + 1, argb);
}

// 1-px outline covering x..x+w and y..y+h.
inline void Outline(QPainter& p, int x, int y, int w, int h, Argb argb) {
  HLine(p, x, x + w, y, argb);
  HLine(p, x, x + w, y + h, argb);
  if (h > 1) {
    VLine(p, x, y + 1, y + h - 1, argb);
    VLine(p, x + w, y + 1, y + h - 1, argb);
  }
}

// A line of any direction with its pixels centred on the given coordinates.
inline void Line(QPainter& p, double x1, double y1, double x2, double y2, Argb argb,
                 double width = 1.0) {
  QPen pen(Colour(argb));
  pen.setWidthF(width);
  p.setPen(pen);
  p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

// Rounded region with corners (left, top)-(right, bottom), right and bottom exclusive,
// and a corner ellipse of `corner` x `corner`.
inline QPainterPath RoundedCorners(int left, int top, int right, int bottom, int corner) {
  QPainterPath path;
  path.addRoundedRect(QRectF(left, top, right - left, bottom - top), corner / 2.0, corner / 2.0);
  return path;
}

// The rounded clip of an element rectangle: corners (x, y) and (x + w + 1, y + h + 1).
inline void RoundedClip(QPainter& p, int x, int y, int w, int h, int corner) {
  p.setClipPath(RoundedCorners(x, y, x + w + 1, y + h + 1, corner));
}

inline Qt::Alignment Horizontal(int align) {
  switch (align) {
    case 1:
      return Qt::AlignHCenter;
    case 2:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

// Laid-out text for one string, font, box width and alignment. Layout is the dear part of
// drawing text, and the same captions are drawn on every frame, so layouts are kept; the
// cache is dropped whole when it grows large (changing values make new strings).
inline const QStaticText& LaidOutText(const std::string& text, const QFont& font, double width,
                                      int align) {
  struct Key {
    std::string text;
    const QFont* font;
    int width;
    int align;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::string>()(k.text) ^ (std::hash<const void*>()(k.font) << 1) ^
             (static_cast<std::size_t>(k.width) << 8) ^ static_cast<std::size_t>(k.align);
    }
  };
  static std::unordered_map<Key, QStaticText, KeyHash> cache;
  Key key{text, &font, qRound(width * 4), align};
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  if (cache.size() > 4096) cache.clear();
  // Static text breaks lines only at line separators: "\r\n" and "\n" become one.
  QString plain = QString::fromStdString(text);
  plain.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QStaticText laidOut(plain);
  QTextOption option(Horizontal(align));
  option.setWrapMode(QTextOption::WordWrap);
  laidOut.setTextOption(option);
  laidOut.setTextWidth(width);
  laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
  laidOut.prepare(QTransform(), font);
  return cache.emplace(std::move(key), std::move(laidOut)).first->second;
}

// Text centred vertically in `box`, wrapped at words and clipped to the box. `font` must
// outlive the program's drawing (the font tables do).
inline void Text(QPainter& p, const QRectF& box, const std::string& text, Argb argb,
                 const QFont& font, int align = 1) {
  if (text.empty() || box.width() <= 0 || box.height() <= 0) return;
  const QStaticText& laidOut = LaidOutText(text, font, box.width(), align);
  const QSizeF size = laidOut.size();
  p.setFont(font);
  p.setPen(Colour(argb));
  const QPointF at(box.left(), box.top() + (box.height() - size.height()) / 2);
  if (size.height() <= box.height() && size.width() <= box.width()) {
    p.drawStaticText(at, laidOut);
    return;
  }
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.drawStaticText(at, laidOut);
  p.restore();
}

// Four lines down from the top edge and two up from the bottom edge.
inline constexpr Argb kShadowTop[4] = {0xC8404040, 0x98404040, 0x68404040, 0x38404040};
inline constexpr Argb kShadowBottom[2] = {0x78404040, 0x58404040};

}  // namespace vexmo::skin::paint
