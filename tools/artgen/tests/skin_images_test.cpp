// Every picture the window names is in the resources, through the skin's own loader, at a
// size that fits its place; the family pictures agree with the family layout table.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "art.h"
#include "pages/family_layout.h"
#include "skin/skin_manager.h"

namespace {

using vexmo::skin::LoadSkinImage;
namespace pages = vexmo::pages;

// kExact requires the exact width and height; kWithin only requires that neither exceeds the
// bound.
enum class Fit { kExact, kWithin };

// One size bound shared by a group of ids; `place` only feeds the failure trace.
struct SizeRule {
  const char* place;
  std::vector<int> ids;
  int width;
  int height;
  Fit fit;
};

// Inclusive at both ends: Range(254, 263) gives 10 ids, and first > last gives none.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// `a` is taken by value and returned with `b` appended, so the caller's vectors stay untouched and
// nested Joins build one flat list.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Built once on first call and shared by the size test and the catalogue coverage check, so every
// id listed here must be both drawn by the generator and of the stated size. The two button lists
// each hold 22 ids: 177–186, 197–198 and 187–196 for icons, 267–288 for overlays.
const std::vector<SizeRule>& Rules() {
  static const std::vector<SizeRule> rules = {
      {"application icon", {128}, 256, 256, Fit::kExact},
      {"title strip picture", {131}, 16, 16, Fit::kExact},
      {"close button at (983, 4) inside the title strip", {132, 133, 135}, 22, 24, Fit::kWithin},
      {"page backgrounds", {246, 247, 248, 249, 250, 252}, 1005, 710, Fit::kExact},
      {"tabs, one every 120 pixels", {172, 173, 174}, 46, 120, Fit::kWithin},
      {"profile buttons, 110 pixels apart", Range(254, 263), 110, 46, Fit::kWithin},
      {"button icons left of the labels", Join(Range(177, 186), Join({197, 198}, Range(187, 196))),
       pages::kIconSize, pages::kIconSize, Fit::kExact},
      {"button overlays", Range(267, 288), pages::kOverlaySize, pages::kOverlaySize, Fit::kExact},
      {"button page mouse",
       {136},
       pages::kButtonPictureWidth,
       pages::kButtonPictureHeight,
       Fit::kExact},
      {"DPI page mouse", {157}, pages::kDpiPictureWidth, pages::kDpiPictureHeight, Fit::kExact},
      {"DPI gauges",
       {155, 156, 158, 159},
       pages::kDpiGaugeWidth,
       pages::kDpiGaugeHeight,
       Fit::kExact},
      {"DPI level buttons at x 155, values 43 pixels below", Range(160, 167), 245, 43,
       Fit::kWithin},
      {"slider thumb", {154}, 24, 40, Fit::kWithin},
      {"spin-box field", {295}, 200, 40, Fit::kWithin},
      {"check boxes", {168, 169}, 24, 24, Fit::kWithin},
      {"control panel icon", {253}, 200, 200, Fit::kWithin},
      {"control panel hover pictures", {297, 298, 299}, 283, 445, Fit::kExact},
      {"palette and editor tools, 40 pixels apart",
       {204, 205, 206, 208, 209, 212, 245, 220, 243, 235, 216, 217, 218, 219},
       40,
       40,
       Fit::kWithin},
      {"macro row icons between offset and text",
       {294, 289, 290, 291, 292, 211, 210, 207, 293, 213, 215, 240, 242, 241},
       26,
       32,
       Fit::kWithin},
      {"list group icons and list picture", {230, 231, 141}, 26, 32, Fit::kWithin},
      {"cursors", {202, 203}, 32, 32, Fit::kExact},
  };
  return rules;
}

TEST(SkinImages, EveryNamedPictureLoadsAndFitsItsPlace) {
  for (const SizeRule& rule : Rules()) {
    for (int id : rule.ids) {
      SCOPED_TRACE(std::string(rule.place) + ", id " + std::to_string(id));
      const QImage image = LoadSkinImage(id);
      // ASSERT returns from the whole test, so the first missing picture ends it; the trace names
      // the rule and the id.
      ASSERT_FALSE(image.isNull());
      if (rule.fit == Fit::kExact) {
        EXPECT_EQ(image.width(), rule.width);
        EXPECT_EQ(image.height(), rule.height);
      } else {
        // For example, a 20×24 close-button picture passes the 22×24 bound, while a 23-wide one
        // fails.
        EXPECT_LE(image.width(), rule.width);
        EXPECT_LE(image.height(), rule.height);
      }
    }
  }
}

TEST(SkinImages, EveryFamilyHasItsPictures) {
  struct Picture {
    int id;
    int width;
    int height;
  };
  // Each family's three pictures are checked against the shared sizes. The panel hover picture has
  // a single id, so it is rechecked at 770×190 once per family.
  for (const pages::FamilyLayout& family : pages::kFamilyLayouts) {
    const Picture pictures[] = {
        {family.buttonPictureId, pages::kButtonPictureWidth, pages::kButtonPictureHeight},
        {family.dpiPictureId, pages::kDpiPictureWidth, pages::kDpiPictureHeight},
        {family.panelPictureId, pages::kPanelPictureWidth, pages::kPanelPictureHeight},
        {pages::kPanelHoverId, 770, 190},
    };
    for (const Picture& picture : pictures) {
      SCOPED_TRACE(std::string(family.key) + ", id " + std::to_string(picture.id));
      const QImage image = LoadSkinImage(picture.id);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
    }
  }
}

TEST(SkinImages, EveryButtonMarkSitsOnTheMouseBody) {
  for (const pages::FamilyLayout& family : pages::kFamilyLayouts) {
    const QImage picture = LoadSkinImage(family.buttonPictureId);
    ASSERT_FALSE(picture.isNull());
    for (int position = 0; position < pages::kButtonCount; ++position) {
      // Only positions the family has are checked: each button centre must lie inside the picture,
      // and the pixel there must be nearly opaque (alpha 250 or more), so the mark sits on the
      // body and not on a transparent margin.
      if (!family.present[static_cast<std::size_t>(position)]) continue;
      SCOPED_TRACE(std::string(family.key) + ", position " + std::to_string(position));
      const pages::Point c = family.buttons[static_cast<std::size_t>(position)];
      // contains is checked first, so pixel() is only read inside the image.
      ASSERT_TRUE(picture.rect().contains(c.x, c.y));
      EXPECT_GE(qAlpha(picture.pixel(c.x, c.y)), 250);
    }
  }
}

// Same size and every channel within 2 (the raster engine's vector paths may round a
// little differently on another processor).
bool NearlyEqual(const QImage& a, const QImage& b) {
  // A different size or format counts as a mismatch outright.
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      // QRgb is 0xAARRGGBB, so the shifts pick blue, green, red and alpha. For example, 0x80
      // against 0x82 passes and 0x80 against 0x83 fails.
      for (int shift : {0, 8, 16, 24}) {
        const int ca = static_cast<int>((ra[x] >> shift) & 0xFF);
        const int cb = static_cast<int>((rb[x] >> shift) & 0xFF);
        if (std::abs(ca - cb) > 2) return false;
      }
    }
  }
  return true;
}

TEST(SkinImages, CommittedPicturesAreWhatTheGeneratorDraws) {
  // BuildCatalog draws every picture afresh, and each must match its committed counterpart as
  // loaded by the skin.
  const std::vector<vexmo::artgen::Artwork> art = vexmo::artgen::BuildCatalog();
  std::set<int> ids;
  for (const vexmo::artgen::Artwork& a : art) {
    SCOPED_TRACE("id " + std::to_string(a.id) + " (" + a.what.toStdString() + ")");
    // insert reports false for an id already seen, which flags two drawings for one id.
    EXPECT_TRUE(ids.insert(a.id).second) << "drawn twice";
    // The same conversions as writing the PNG and loading it.
    const QImage drawn = a.image.convertToFormat(QImage::Format_ARGB32)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(NearlyEqual(LoadSkinImage(a.id), drawn))
        << "regenerate with target vexmo_artgen_run";
  }
  // Every id a size rule names must appear in the catalogue exactly once, so no listed picture can
  // go undrawn.
  for (const SizeRule& rule : Rules()) {
    for (int id : rule.ids) EXPECT_EQ(ids.count(id), 1u) << "id " << id << " is not drawn";
  }
}

TEST(SkinImages, DesktopIconsInEveryHicolorSize) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // %2 appears twice and both take `size`, giving paths such as …/48x48/apps/vexmo.png under
    // VEXMO_ICON_DIR.
    const QString path = QString("%1/%2x%2/apps/vexmo.png").arg(VEXMO_ICON_DIR).arg(size);
    const QImage icon(path);
    ASSERT_FALSE(icon.isNull()) << path.toStdString();
    EXPECT_EQ(icon.size(), QSize(size, size));
    // Only the top-left pixel is sampled for the transparent corner.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "corners stay transparent";
  }
  QFile svg(QString("%1/scalable/apps/vexmo.svg").arg(VEXMO_ICON_DIR));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray text = svg.readAll();
  EXPECT_TRUE(text.contains("<svg") && text.contains("</svg>"));
  // Beyond looking like an SVG document, the installed file must equal AppIconSvg byte for byte.
  EXPECT_EQ(text, vexmo::artgen::AppIconSvg());
}

// The connector as the callout label draws it, from the label to its target.
std::vector<pages::Point> ConnectorPoints(pages::Point label, const pages::Connector& c) {
  // The line starts 35 px left of the label at its vertical middle f. With bendX −1, it steps 5 px
  // left, runs at 45° to bendY, goes level to a point |targetY − bendY| right of the target, and
  // reaches the target on a final 45° run.
  const int x = label.x;
  const int f = label.y + pages::kLabelHeight / 2;
  std::vector<pages::Point> points{{x - 35, f}};
  if (c.bendX == -1) {
    points.push_back({x - 40, f});
    points.push_back({x - 40 - std::abs(c.bendY - f), c.bendY});
    points.push_back({c.targetX + std::abs(c.targetY - c.bendY), c.bendY});
  } else {
    // foot lies |bendY − f| left of bendX, so the run to it is 45°, and d is the length of the
    // last diagonal. For example, label x 420, f 200, bend (300, 240) and target (250, 300) give
    // foot 260 and d 10, with points (385,200), (300,200), (260,240), (260,290), (250,300).
    const int foot = c.bendX - std::abs(c.bendY - f);
    const int d = std::abs(c.targetX - foot);
    points.push_back({c.bendX, f});
    points.push_back({foot, c.bendY});
    points.push_back({foot, c.bendY < c.targetY ? c.targetY - d : c.targetY + d});
  }
  points.push_back({c.targetX, c.targetY});
  return points;
}

TEST(FamilyLayout, ConnectorsRunStraightToTheirButtonsWithoutTurningBack) {
  for (const pages::FamilyLayout& family : pages::kFamilyLayouts) {
    for (int position = 0; position < pages::kButtonCount; ++position) {
      if (!family.present[static_cast<std::size_t>(position)]) continue;
      SCOPED_TRACE(std::string(family.key) + ", position " + std::to_string(position));
      const pages::ButtonPlace place = pages::PlaceButton(family, position);
      const pages::Point centre = family.buttons[static_cast<std::size_t>(position)];
      // The button centre moved from picture to page coordinates; the connector must end exactly
      // here.
      const pages::Point target{pages::kButtonPictureX + centre.x,
                                pages::kButtonPictureY + centre.y};
      EXPECT_EQ(place.line.targetX, target.x);
      EXPECT_EQ(place.line.targetY, target.y);
      const std::vector<pages::Point> points = ConnectorPoints(place.label, place.line);
      // direction is +1 when the button lies below the line's start and −1 when it lies above.
      // Each segment must then move left or not at all, move toward the button or stay level, and
      // be horizontal, vertical or at 45°.
      const int direction = target.y > points.front().y ? 1 : -1;
      for (std::size_t i = 1; i < points.size(); ++i) {
        const int dx = points[i].x - points[i - 1].x;
        const int dy = points[i].y - points[i - 1].y;
        EXPECT_LE(dx, 0) << "segment " << i << " runs right";
        EXPECT_GE(dy * direction, 0) << "segment " << i << " runs away from the button";
        EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
            << "segment " << i << " is neither straight nor at 45 degrees";
      }
      // The icon stands between the line's start and the label; the overlay is centred.
      EXPECT_LE(place.icon.x + pages::kIconSize, place.label.x);
      // The icon may start at most one pixel left of the line's start.
      EXPECT_GE(place.icon.x + 1, points.front().x);
      // kOverlaySize / 2 is integer division, so the centring check uses the rounded-down half.
      EXPECT_EQ(place.overlay.x + pages::kOverlaySize / 2, target.x);
      EXPECT_EQ(place.overlay.y + pages::kOverlaySize / 2, target.y);
    }
  }
}

TEST(FamilyLayout, LabelRowsAndUnknownFamilies) {
  struct Case {
    std::string_view key;
    int position;
    int x;
    int y;
  };
  // rv9 rows are 44 px apart from y 178 and do not follow position order: position 3 sits in row 4
  // and position 4 in row 3. rv10 position 10 sits at 178 + 10 × 44 = 618. za6 rows are 54 px
  // apart from 107 at x 375, and since it lacks positions 5 and 6, position 7 takes row 5 and
  // position 10 takes row 8.
  const Case cases[] = {
      {"rv9", 0, 420, 178},           {"rv9", 3, 420, 178 + 4 * 44}, {"rv9", 4, 420, 178 + 3 * 44},
      {"rv10", 10, 420, 618},         {"za6", 4, 375, 107 + 4 * 54}, {"za6", 7, 375, 107 + 5 * 54},
      {"za6", 10, 375, 107 + 8 * 54},
  };
  for (const Case& c : cases) {
    const pages::Point origin = pages::LabelOrigin(c.key, c.position);
    EXPECT_EQ(origin.x, c.x) << c.key << " " << c.position;
    EXPECT_EQ(origin.y, c.y) << c.key << " " << c.position;
  }
  EXPECT_EQ(pages::LayoutFor("ra19").key, "ra19");
  // An unknown key falls back to the rv9 layout instead of failing.
  EXPECT_EQ(pages::LayoutFor("unknown").key, "rv9");
  EXPECT_FALSE(pages::LayoutFor("za6").present[5]);
  EXPECT_FALSE(pages::LayoutFor("za6").present[6]);
}

}  // namespace
