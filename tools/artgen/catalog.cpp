/*
 * Collects every skin picture and arranges them on one preview sheet. BuildCatalog lets each
 * picture family append its entries and then sorts them by id. ContactSheet lays the pictures out
 * left to right in rows, then paints each one over a checkerboard with its id, natural size and
 * description underneath.
 */
#include <QFont>
#include <QPainter>
#include <algorithm>

#include "art.h"
#include "paint_kit.h"

namespace vexmo::artgen {

std::vector<Artwork> BuildCatalog() {
  std::vector<Artwork> art;
  AddWindowArt(art);
  AddControlArt(art);
  AddButtonArt(art);
  AddToolArt(art);
  // std::sort is not stable, so entries that share an id end up in no fixed order.
  std::sort(art.begin(), art.end(), [](const Artwork& a, const Artwork& b) { return a.id < b.id; });
  return art;
}

QImage ContactSheet(const std::vector<Artwork>& art) {
  constexpr int kSheetWidth = 1640;
  constexpr int kMaxShown = 300;  // wider pictures are shown scaled down
  constexpr int kPad = 14;
  constexpr int kCaption = 30;
  struct Cell {
    const Artwork* art;
    QRect box;
  };
  std::vector<Cell> cells;
  int x = kPad;
  int y = kPad + 36;
  int rowHeight = 0;
  for (const Artwork& a : art) {
    QSize shown = a.image.size();
    // Only width is capped; the height bound of 1000 rarely binds. For example, a 770×190 picture
    // is shown at 300×74.
    if (shown.width() > kMaxShown) shown = shown.scaled(kMaxShown, 1000, Qt::KeepAspectRatio);
    // Each cell takes at least 96 px of row width, even for narrower pictures.
    const int width = std::max(shown.width(), 96);
    // Starts a new row when the cell would pass the right margin; the next row begins below the
    // tallest cell of the previous one.
    if (x + width > kSheetWidth - kPad) {
      x = kPad;
      y += rowHeight + kPad;
      rowHeight = 0;
    }
    cells.push_back({&a, QRect(QPoint(x, y), shown)});
    x += width + kPad;
    // The row height includes the two caption lines under the picture.
    rowHeight = std::max(rowHeight, shown.height() + kCaption);
  }
  // The sheet height is known only after layout: the last row's top plus its height and a margin.
  QImage sheet(kSheetWidth, y + rowHeight + kPad, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0x10, 0x11, 0x13));
  QPainter p(&sheet);
  Smooth(p);
  QFont title;
  title.setPixelSize(18);
  title.setBold(true);
  p.setFont(title);
  p.setPen(colour::kFrost);
  p.drawText(QPoint(kPad, kPad + 18), "Vexmo skin pictures (id, size)");
  QFont small;
  small.setPixelSize(11);
  p.setFont(small);
  for (const Cell& cell : cells) {
    // Checks behind each picture show its transparent parts.
    for (int cy = cell.box.top(); cy < cell.box.bottom() + 1; cy += 8) {
      for (int cx = cell.box.left(); cx < cell.box.right() + 1; cx += 8) {
        // The parity of the 8-px cell indices, counted from the box corner, alternates the two
        // check colours.
        const bool dark = ((cx - cell.box.left()) / 8 + (cy - cell.box.top()) / 8) % 2 == 0;
        p.fillRect(QRect(cx, cy, 8, 8).intersected(cell.box),
                   dark ? QColor(0x2A, 0x2B, 0x2E) : QColor(0x36, 0x37, 0x3B));
      }
    }
    // drawImage scales the picture into the possibly reduced box.
    p.drawImage(cell.box, cell.art->image);
    const QSize natural = cell.art->image.size();
    p.setPen(colour::kLime);
    // The caption gives the natural size, not the reduced one shown.
    p.drawText(QPoint(cell.box.left(), cell.box.bottom() + 14),
               QString("%1  %2x%3").arg(cell.art->id).arg(natural.width()).arg(natural.height()));
    p.setPen(colour::kSteel);
    p.drawText(QPoint(cell.box.left(), cell.box.bottom() + 26), cell.art->what);
  }
  return sheet;
}

}  // namespace vexmo::artgen
