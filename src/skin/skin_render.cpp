// Drawing of every element kind and of the tooltip.
#include <QPolygon>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "skin/skin_manager.h"
#include "skin/skin_paint.h"

namespace vexmo::skin {

using namespace paint;

namespace {

constexpr Argb kWhite = 0xFFFFFFFF;

std::string Decimal(int value) {
  return std::to_string(value);
}

// Returns the picture for a state slot, falling back to the normal picture in slot 0 when that
// slot was never loaded, so disabled or hovered elements without their own art still draw
// something.
const QImage& StateImage(const _SKIN_ELEMENT& e, std::size_t index) {
  return e.images[index].isNull() ? e.images[0] : e.images[index];
}

void FillTriangle(QPainter& p, const std::array<QPoint, 3>& points, Argb argb) {
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(argb));
  p.drawPolygon(points.data(), 3);
}

// Draws the same path twice, a 3 px pass in `wide` and then a 1 px pass in `narrow` on top, so the
// line gets a darker border. Each point is shifted by half a pixel so the 1 px pass lands on pixel
// centres instead of smearing over two rows.
void Polyline(QPainter& p, const std::vector<QPoint>& points, Argb wide, Argb narrow) {
  for (auto [colour, width] : {std::pair{wide, 3.0}, std::pair{narrow, 1.0}}) {
    QPen pen(Colour(colour));
    pen.setWidthF(width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPolygonF line;
    for (const QPoint& pt : points) line << QPointF(pt.x() + 0.5, pt.y() + 0.5);
    p.drawPolyline(line);
  }
}

}  // namespace

// Elements paint in store order, so an element stored later covers earlier ones, and `Store`
// appends replacements at the end. The save and restore around each element keep clips, transforms
// and render hints set by one draw function from leaking into the next. The tooltip is drawn last
// so it sits above everything.
void _SKIN_MANAGER::DrawElements(QPainter& painter) {
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (!IsLive(e)) continue;
    painter.save();
    switch (e->kind) {
      // Callouts and toggles share one painter; any kind not listed, tabs included, is drawn as an
      // image button.
      case EK_CALLOUT:
      case EK_TOGGLE:
        DrawCallout(painter, e);
        break;
      case EK_LIST:
        DrawList(painter, e);
        break;
      case EK_SLIDER:
        DrawSlider(painter, e);
        break;
      case EK_LABEL:
        DrawLabel(painter, e);
        break;
      case EK_SPIN:
        DrawSpinBox(painter, e);
        break;
      case EK_CHECK:
        DrawCheckBox(painter, e);
        break;
      case EK_RADIO:
        DrawRadioPanel(painter, e);
        break;
      case EK_PROGRESS:
        DrawProgressBar(painter, e);
        break;
      default:
        DrawImageButton(painter, e);
    }
    painter.restore();
  }
  DrawTooltip(painter);
}

void _SKIN_MANAGER::DrawImageButton(QPainter& p, _SKIN_ELEMENT* e) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  // Without a normal picture the button is drawn as a grey plate with a bevel instead.
  if (e->images[0].isNull()) {
    Argb fill = 0x80909090;
    // The darker fill applies only to an enabled, unselected element whose pointer state is 1 or
    // 2, the hover and pressed picture slots.
    if (e->enabled != 0 && e->selected == 0 && (e->pointerState == 1 || e->pointerState == 2)) {
      fill = 0xA0808080;
    }
    RoundedClip(p, x, y, w, h, 2);
    if (e->noBackground == 0) {
      if (e->pointerState == 2) {
        // Three translucent fills offset by 0, -1 and -2 px stack their alpha where they overlap,
        // giving a thicker edge toward the top left for the pressed look; the other branch offsets
        // toward the bottom right and draws its edge lines there.
        for (int d : {0, -1, -2}) Fill(p, x + d, y + d, w, h, fill);
        constexpr Argb pen = 0x90606060;
        HLine(p, x + 1, x + w - 1, y + 1, pen);
        HLine(p, x, x + w, y, pen);
        VLine(p, x + 1, y + 1, y + h - 1, pen);
        Line(p, x, y + 2, x + 2, y, pen);
      } else {
        for (int d : {0, 1, 2}) Fill(p, x + d, y + d, w, h, fill);
        constexpr Argb pen = 0x90404040;
        HLine(p, x + 1, x + w - 1, y + h - 1, pen);
        HLine(p, x, x + w, y + h, pen);
        VLine(p, x + w - 1, y + 1, y + h - 1, pen);
        VLine(p, x + w, y, y + h, pen);
        Line(p, x + w - 2, y + h, x + w, y + h - 2, pen);
      }
    }
    Text(p, QRectF(x, y, w, h), e->text, e->textColor, SkinFont(e->fontIndex));
    return;
  }
  // Disabled elements show slot 3, or the normal picture when slot 3 is empty, and skip every text
  // branch below.
  if (e->enabled == 0) {
    p.drawImage(QPoint(x, y), StateImage(*e, 3));
    return;
  }
  // `hoverShade` adds a grey wash behind the picture while the pointer state is nonzero; clipping
  // is switched off again so the picture itself is not cut to the rounded corners.
  if (e->hoverShade == 1 && e->pointerState != 0) {
    RoundedClip(p, x, y, w, h, 2);
    Fill(p, x, y, w, h, 0x80909090);
    p.setClipping(false);
  }
  // Hover here means this is the manager's `hoverElement`, which is tracked apart from
  // `pointerState`.
  const bool hovered = e == hoverElement;
  if (e->selected != 0 && !e->images[4].isNull()) {
    p.drawImage(QPoint(x, y), e->images[4]);
  } else {
    // Clamping picks the slot from the pointer state: 0 normal, 1 hover, 2 pressed; an
    // out-of-range state such as 5 uses slot 2 and -1 uses slot 0.
    const std::size_t n = static_cast<std::size_t>(std::clamp(e->pointerState, 0, 2));
    if (!e->images[n].isNull()) {
      // A faint wash, 1 px smaller than the element, marks a hovered element while its hover or
      // pressed picture shows.
      if (n != 0 && hovered) Fill(p, x, y, w - 1, h - 1, 0x20909090);
      p.drawImage(QPoint(x, y), e->images[n]);
    } else {
      // With no picture for the state, the grey fill is drawn twice when hovered, doubling its
      // opacity.
      if (hovered) {
        p.setClipRect(QRect(x, y, w, h));
        Fill(p, x, y, w, h, 0x80909090);
      }
      Fill(p, x, y, w, h, 0x80909090);
    }
  }
  // Translating to the top-right corner and rotating by -270 degrees, a quarter turn clockwise,
  // makes a local rectangle h wide and w high cover the element, with text running downward.
  if (e->verticalText != 0) {
    p.translate(x + w, y);
    p.rotate(-270);
    Text(p, QRectF(0, 0, h, w), e->text, e->selected != 0 ? kWhite : 0x80909090,
         SkinFont(e->fontIndex));
  } else if (e->kind == EK_TAB && !e->text.empty()) {
    // Tabs that carry a name the user gives them (the profiles) show it across the
    // picture; their pictures leave the text out.
    Text(p, QRectF(x + 12, y, w - 16, h), e->text, e->selected != 0 ? kWhite : 0xFFC8C8C8,
         SkinFont(e->fontIndex));
  }
}

void _SKIN_MANAGER::DrawCallout(QPainter& p, _SKIN_ELEMENT* e) {
  // kNone draws no leader line, kNormal draws the highlighted colours and kGrey the grey pair.
  enum class Lines { kNone, kNormal, kGrey };
  Argb fill = e->color3;
  Lines lines = Lines::kNone;
  // Only callouts change their lines: a drop target takes a fixed fill and grey lines, a callout
  // whose lowest `selected` bit is set takes `color2` and normal lines, and a hovered one only
  // gets grey lines. Toggles change just their fill when selected.
  if (e->kind == EK_CALLOUT) {
    if (e == dropTarget) {
      fill = 0x80803716;
      lines = Lines::kGrey;
    } else if ((e->selected & 1) != 0) {
      fill = e->color2;
      lines = Lines::kNormal;
    } else if (e == hoverElement) {
      lines = Lines::kGrey;
    }
  } else if ((e->selected & 1) != 0) {
    fill = e->color2;
  }
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  const Argb wide = lines == Lines::kNormal ? 0xE83FB710 : 0xBE606060;
  const Argb narrow = lines == Lines::kNormal ? 0xFFB1CB38 : 0xFF808080;
  const int iw = e->images[0].width();
  // The extra line to the panel runs 14 px right from the image edge, down or up to `lineY`, then
  // across to x 740. It is skipped for function 0xFF00, and for 0xFFFF when `lineToPanelOff` is 1.
  // E.g. 0xFF12 gives `lineY` 205 and 0x0012 gives 420.
  if (lines == Lines::kNormal && e->assignedFunction != 0xFF00 &&
      !(e->lineToPanelOff == 1 && e->assignedFunction == 0xFFFF)) {
    const int lineY = (e->assignedFunction & 0xFF00) == 0xFF00 ? 205 : 420;
    Polyline(
        p, {{x + iw + 1, y + h / 2}, {x + iw + 15, y + h / 2}, {x + iw + 15, lineY}, {740, lineY}},
        wide, narrow);
  }
  // The leader line starts 35 px left of the box at its vertical middle. With `bx` of -1 there is
  // no bend: it steps 5 px left, runs at 45 degrees to row `by`, then runs across to the point
  // from which a second 45-degree run reaches the target. E.g. x 300, f 100, by 150, tx 50, ty 180
  // gives (265,100) (260,100) (210,150) (80,150) (50,180).
  if (lines != Lines::kNone) {
    const int f = y + h / 2;
    const auto [tx, ty, bx, by] = e->linePoints;
    std::vector<QPoint> pts{{x - 35, f}};
    if (bx == -1) {
      pts.emplace_back(x - 40, f);
      pts.emplace_back(x - 40 - std::abs(by - f), by);
      pts.emplace_back(tx + std::abs(ty - by), by);
    } else {
      const int cx = bx - std::abs(by - f);
      const int d = std::abs(tx - cx);
      pts.emplace_back(bx, f);
      pts.emplace_back(cx, by);
      pts.emplace_back(cx, by < ty ? ty - d : ty + d);
    }
    pts.emplace_back(tx, ty);
    Polyline(p, pts, wide, narrow);
  }
  int inset = 0;
  if (!e->images[0].isNull()) {
    p.setClipRect(QRect(x, y, w + 1, h + 1));
    // Here any nonzero `selected` picks slot 1, unlike the low-bit test above; hover picks slot 2,
    // each falling back to the normal picture.
    const QImage& body = e->selected != 0    ? StateImage(*e, 1)
                         : e == hoverElement ? StateImage(*e, 2)
                                             : e->images[0];
    p.drawImage(QPoint(x, y), body);
    // The 4 px inset moves the second text clear of the picture's edge.
    inset = 4;
  } else {
    p.setClipPath(RoundedCorners(x, y, x + w, y + h, 6));
  }
  // Alpha minus 32, floored at 0: the fill is skipped when the fill's alpha is 32 or less, e.g.
  // 0x80 gives 96 and is drawn, 0x20 gives 0 and is not. The test uses `fill` even though disabled
  // elements paint the opaque grey `brush`.
  const int a = std::max(static_cast<int>(fill >> 24) - 32, 0);
  const Argb brush = e->enabled != 0 ? fill : 0xFFBCBCBC;
  if (a > 0) Fill(p, x, y, w, h, brush);
  const QFont& font = SkinFont(e->fontIndex);
  // The second text is drawn under a second pass of the same brush, so a translucent brush leaves
  // it partly covered beneath the main text, which starts `textInset` px in.
  if (e->textInset > 0) {
    Text(p, QRectF(x + inset, y, w - inset, h), e->secondText,
         e->enabled != 0 ? e->textColor : kWhite, font, e->textAlign);
  }
  if (a > 0) Fill(p, x, y, w, h, brush);
  Text(p, QRectF(x + e->textInset, y, w - e->textInset, h), e->text,
       e->enabled != 0 ? e->textColor : 0xFF606060, font, e->textAlign);
}

// The track is `color3`, the part left of the thumb plus 2 px is `color2`, and the shadow rows
// cover only that filled part. The thumb is drawn after clipping is switched off so it can
// overhang the track.
void _SKIN_MANAGER::DrawSlider(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  p.setClipRect(QRect(x, y, w + 1, h + 1));
  const QRect thumb = SliderThumb(*e);
  const int tx = thumb.x();
  Fill(p, x, y, w, h, e->color3);
  Fill(p, x, y, tx - x + 2, h, e->color2);
  // Skips the shadow rows when the thumb sits more than 2 px left of the track, as for values
  // below the minimum.
  if (tx + 2 >= x) {
    for (int i = 0; i < 4; ++i) HLine(p, x, tx + 2, y + 1 + i, kShadowTop[i]);
    for (int i = 0; i < 2; ++i) HLine(p, x, tx + 2, y + h - 1 - i, kShadowBottom[i]);
  }
  Outline(p, x, y, w, h, e->color4);
  // Ticks divide the width into tickCount + 1 equal gaps, e.g. w 200 and 3 ticks gives spacing 50
  // and lines at x+50, x+100 and x+150.
  const int spacing = w / (e->tickCount + 1);
  for (int i = 1; i <= e->tickCount; ++i) VLine(p, x + i * spacing, y, y + h, e->color4);
  p.setClipping(false);
  p.drawImage(thumb.topLeft(), e->images[0]);
}

void _SKIN_MANAGER::DrawProgressBar(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  // Clamping keeps the bar inside its frame for any progress; e.g. w 101 and 0.5 fills 50 px,
  // starting 1 px inside the outline.
  const double fraction = std::clamp(e->progress, 0.0, 1.0);
  Fill(p, x + 1, y + 1, w - 1, h - 1, e->color3);
  Fill(p, x + 1, y + 1, static_cast<int>((w - 1) * fraction), h - 1, e->color2);
  for (int i = 0; i < 3; ++i) HLine(p, x + 1, x + w, y + 1 + i, kShadowTop[i]);
  for (int i = 0; i < 2; ++i) HLine(p, x + 1, x + w, y + h - 1 - i, kShadowBottom[i]);
  Outline(p, x, y, w, h, e->color4);
}

void _SKIN_MANAGER::DrawLabel(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  RoundedClip(p, x, y, w, h, 4);
  if (!e->images[0].isNull()) p.drawImage(QPoint(x, y), e->images[0]);
  // A disabled label keeps `color2`'s RGB but forces alpha to 0x80, e.g. 0xFF336699 becomes
  // 0x80336699; the fill lies over any background picture.
  const Argb fill = e->enabled != 0 ? e->color2 : ((e->color2 & 0x00FFFFFF) | 0x80000000);
  Fill(p, x, y, w, h, fill);
  const QFont& font = SkinFont(e->fontIndex);
  // The shadow is the same text in black, 1 px right and down, drawn first so the coloured text
  // covers it.
  if (e->textShadow != 0) {
    Text(p, QRectF(x + 5, y + 1, w - 4, h), e->text, 0xFF000000, font, e->textAlign);
  }
  Text(p, QRectF(x + 4, y, w - 4, h), e->text, e->textColor, font, e->textAlign);
}

void _SKIN_MANAGER::DrawSpinBox(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  if (!e->images[0].isNull()) {
    p.drawImage(QPoint(x, y), e->images[0]);
  } else {
    RoundedClip(p, x, y, w, h, 4);
    Fill(p, x, y, w, h, e->enabled != 0 ? e->color2 : ((e->color2 & 0x00FFFFFF) | 0x80000000));
    // Without a background picture the rightmost 24 px form the arrow strip.
    Fill(p, x + w - 24, y, 24, h, 0xFF808080);
  }
  // An arrow lights in `color4` only while this spin box holds the capture and `spinDirection`
  // matches: 1 for up, -1 for down.
  const bool held = e == capturedElement;
  FillTriangle(p, e->upArrow, held && spinDirection == 1 ? e->color4 : 0xFF606060);
  FillTriangle(p, e->downArrow, held && spinDirection == -1 ? e->color4 : 0xFF606060);
  // The value text leaves 28 px on the right for the arrows.
  Text(p, QRectF(x + 4, y, w - 28, h), Decimal(e->value), e->textColor, SkinFont(e->fontIndex));
}

void _SKIN_MANAGER::DrawCheckBox(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  p.setClipRect(QRect(x, y, w + 1, h + 1));
  // The checked picture shows only when selected and loaded. Position and text offset always use
  // the unchecked picture's size, so both pictures should match.
  const QImage& box = e->selected != 0 && !e->images[1].isNull() ? e->images[1] : e->images[0];
  const int w0 = e->images[0].width();
  const int h0 = e->images[0].height();
  p.drawImage(QPoint(x, y + (h - h0) / 2), box);
  Text(p, QRectF(x + w0 + 4, y, w - 8 - w0, h), e->text, e->textColor, SkinFont(e->fontIndex),
       e->textAlign);
}

void _SKIN_MANAGER::DrawRadioPanel(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  if (e->noBackground == 0) RoundedClip(p, x, y, w, h, 6);
  Argb veil = 0x80808080;
  const bool hovered = e == hoverElement;
  // A hover picture replaces the darker hover veil; without one, selected panels get the darkest
  // veil and hovered ones a middle one. `noBackground` drops both the clip and the veil.
  if (hovered && !e->images[1].isNull()) {
    p.drawImage(QPoint(x, y), e->images[1]);
  } else if (e->selected != 0) {
    veil = 0x80404040;
  } else if (hovered) {
    veil = 0x80606060;
  }
  if (e->noBackground == 0) Fill(p, x, y, w, h, veil);
  const int iw = e->images[0].width();
  const int ih = e->images[0].height();
  const QFont& font = SkinFont(e->fontIndex);
  // With `iconAbove` the icon is centred across the top and text goes below it with alignment code
  // 1; otherwise the icon sits 8 px in and text follows 20 px past the icon with code 0.
  if (e->iconAbove != 0) {
    p.drawImage(QPoint(x + (w - iw) / 2, y + 4), e->images[0]);
    Text(p, QRectF(x + 4, y + 8 + ih, w - 8, h - ih - 8), e->text, e->textColor, font, 1);
  } else {
    p.drawImage(QPoint(x + 8, y + (h - ih) / 2), e->images[0]);
    Text(p, QRectF(x + iw + 20, y, w - 16 - iw, h), e->text, e->textColor, font, 0);
  }
}

void _SKIN_MANAGER::DrawList(QPainter& p, _SKIN_ELEMENT* e) {
  const int x = e->x, y = e->y, w = e->width, h = e->height;
  const int n = e->rowCount();
  // The floor of 1 keeps the divisions below from failing on a zero row height.
  const int rowH = std::max(e->rowHeight, 1);
  const QRect listClip(x, y, w, h - 1);
  p.setClipRect(listClip);
  // The first drawn row and its upward shift come from the scroll offset, e.g. rowH 20 and offset
  // 45 give row 2 drawn 5 px above the list top. A negative offset such as -25 gives row -1, which
  // is skipped, and puts row 0 at y+25.
  const int first = e->scrollOffset / rowH;
  const int shift = -(e->scrollOffset % rowH);
  const QFont& font = SkinFont(e->fontIndex);
  const QFont& small = SkinFont(10);
  QPen dotted(Colour(0xE1808080));
  dotted.setWidth(1);
  dotted.setDashPattern({1.0, 1.0});
  // Runs one past the last row: index n is the end row showing `endWord`. Drawing stops once a row
  // starts below the list.
  for (int k = 0, i = first; i <= n; ++k, ++i) {
    const int rowY = y + k * rowH + shift;
    if (rowY > y + h) break;
    if (i < 0) continue;
    const bool endRow = i == n;
    const _LIST_ITEM* row = endRow ? nullptr : &e->rows[static_cast<std::size_t>(i)];
    if (row != nullptr && IsGroupText(row->text)) {
      // Group rows are clipped to a rounded band 8 px in from each side, its top kept inside the
      // list when the row is partly scrolled out; the text drops its two-character prefix, and the
      // clip returns to the list.
      p.setClipPath(RoundedCorners(x + 8, std::max(rowY, y), x + w - 8, rowY + rowH - 2, 4));
      Text(p, QRectF(x + 4, rowY, w - 8, rowH - 2), row->text.substr(2), kWhite, SkinFont(8));
      p.setClipRect(listClip);
      if (e->treeList != 0) {
        const QImage& icon = row->expanded != 0 ? e->images[1] : e->images[0];
        p.drawImage(QPoint(x + 10, rowY + rowH / 2 - icon.height() / 2), icon);
      }
    } else {
      // The selected row is always filled. A hovered row is filled in plain lists but only
      // underlined in macro lists, and both get the white pointer triangle.
      if (!endRow && (i == e->selectedRow || i == e->hoverRow)) {
        if (i == e->selectedRow || e->macroList == 0) {
          Fill(p, x + 4, rowY + 1, w - 8, rowH - 4, 0x80606060);
        } else {
          HLine(p, x + 4, x + w - 4, rowY + rowH, kWhite);
        }
        FillTriangle(p,
                     {QPoint(x + 7, rowY + rowH / 2 - 7), QPoint(x + 14, rowY + rowH / 2 - 1),
                      QPoint(x + 7, rowY + rowH / 2 + 5)},
                     kWhite);
      }
      if (!endRow && e->macroList == 0) {
        // One 10 by 3 bar per nonzero mark is stacked 5 px apart at the right edge, so unset marks
        // leave no gap; e.g. marks 1,0,1,0,0 give bars at rowY+5 and rowY+10.
        if (e->showMarkers != 0 || e->renameRows != 0) {
          constexpr Argb kMarks[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFF400FF, 0xFF00F4FF};
          int b = rowY + 5;
          for (std::size_t m = 0; m < 5; ++m) {
            if (row->marks[m] == 0) continue;
            Fill(p, x + w - 13, b, 10, 3, kMarks[m]);
            b += 5;
          }
        }
        // Rows with id -1 show no value.
        if (e->valueColumn != 0 && row->id != -1) {
          Text(p, QRectF(x + 8, rowY + 4, w - 16, rowH - 2), Decimal(row->value), kWhite, small, 2);
        }
      }
      std::string text;
      Argb colour = kWhite;
      int align = 0;
      int t = 0;
      if (endRow) {
        text = " -" + endWord + "- ";
        colour = 0x4DFFFFFF;
        align = 1;
      } else if (e->macroList != 0) {
        t = 80;
        align = row->align;
        MacroRowLook look{row->text, std::nullopt, -1};
        if (macroRowDescriber) look = macroRowDescriber(*row);
        text = look.text;
        colour = look.color.value_or(kWhite);
        if (look.iconKind >= 0 && look.iconKind < kIconCount) {
          const QImage& icon = icons[static_cast<std::size_t>(look.iconKind)];
          p.drawImage(QPoint(x + 60, rowY + (rowH - icon.height()) / 2 - 1), icon);
        }
        char offset[16];
        std::snprintf(offset, sizeof offset, "%04d", row->offset);
        Text(p, QRectF(x + 14, rowY, 45, rowH - 2), offset, kWhite, font);
      } else {
        text = row->text;
        align = row->align;
      }
      // A leading `_#` marker is removed before the text is drawn.
      if (text.rfind("_#", 0) == 0) text.erase(0, 2);
      Text(p, QRectF(x + 8 + t, rowY, w - 16 - t, rowH - 2), text, colour, font, align);
      // The slot size from the lookup is drawn over the same row in the small font only when the
      // lookup returns one.
      if (!endRow && e->renameRows != 0 && slotSizeLookup) {
        if (std::optional<int> size = slotSizeLookup(row->value)) {
          Text(p, QRectF(x + 4 + t, rowY, w - 16 - t, rowH - 2), Decimal(*size), kWhite, small, 2);
        }
      }
    }
    // The pen is set again for every row because the text calls above may change it; every drawn
    // row, group and end rows included, gets the dotted separator 2 px above its bottom.
    p.setPen(dotted);
    p.drawLine(QPointF(x + 4 + 0.5, rowY + rowH - 2 + 0.5),
               QPointF(x + w - 4 + 0.5, rowY + rowH - 2 + 0.5));
  }
  if (e->scrollBarFade > 0) {
    RoundedClip(p, x, y, w, h, 6);
    // The bar fades with `scrollBarFade`: alpha is 2 × fade + 5, capped at 140, e.g. fade 30 gives
    // 65.
    const int a = std::min(2 * e->scrollBarFade + 5, 140);
    // The end row counts toward the total. E.g. h 200, rowH 20, n 19: total 400; offset 100 and 11
    // visible rows give top 50 and bottom 160. The order of the integer divisions decides the
    // rounding.
    const int total = rowH * (n + 1);
    const int top = e->scrollOffset * h / rowH / (n + 1);
    const int bottom = h * (e->scrollOffset + e->visibleRows * rowH) / total;
    QPen bar(Colour((static_cast<Argb>(a) << 24) | 0xDEDEDE));
    bar.setWidth(5);
    bar.setCapStyle(Qt::RoundCap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(bar);
    p.drawLine(QPointF(x + w - 5, y + top), QPointF(x + w - 5, y + bottom));
  }
}

void _SKIN_MANAGER::DrawTooltip(QPainter& p) {
  if (!TooltipShowing()) return;
  // Fill and outline use the rectangle rounded to whole pixels, while the text keeps the
  // fractional one.
  const QRect box = tooltipRect.toRect();
  p.save();
  Fill(p, box.x(), box.y(), box.width(), box.height(), 0xDE181818);
  Outline(p, box.x(), box.y(), box.width(), box.height(), 0xFF000000);
  Text(p, tooltipRect, tooltipText, kWhite, SkinFont(9));
  p.restore();
}

}  // namespace vexmo::skin
