// vexmo-artpreview OUT.png: the button page of every model family (and the DPI page)
// composed by the skin toolkit from the embedded pictures and the family layout table,
// every connector drawn, for review of the pictures in place.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

#include "common/version.h"
#include "pages/family_layout.h"
#include "skin/window_painter.h"

namespace {

using namespace vexmo::skin;
namespace pages = vexmo::pages;

// Opaque white as packed ARGB, passed to the callout labels, spin boxes and check box below.
constexpr Argb kWhite = 0xFFFFFFFF;

// The five tabs stack down the left edge, 120 px apart from y 46 (46, 166, 286, 406, 526). Only
// the tab whose index equals `selected` is marked selected. The close button is added here too, so
// every page built with Tabs has one.
void Tabs(_SKIN_MANAGER& skin, int selected) {
  const char* names[] = {"tab home", "tab list", "tab button", "tab macro", "tab dpi"};
  const char* texts[] = {"Home", "Panel", "Buttons", "Macros", "DPI"};
  for (int i = 0; i < 5; ++i) {
    _SKIN_ELEMENT* tab = skin.CreateImageElement(172, names[i], EK_TAB, 0, 46 + 120 * i, texts[i],
                                                 -1, 7, 1, 1, 173, 174, 172, 174);
    tab->verticalText = 1;
    tab->fontIndex = 12;
    tab->selected = i == selected ? 1 : 0;
  }
  skin.CreateImageElement(132, "_close", EK_BUTTON, 983, 4, "", -1, 1, 1, 1, 133, 135);
}

// Each frame gets a fresh skin manager and painter, so no element from one family's page carries
// over into another's.
QImage ButtonPage(const pages::FamilyLayout& family) {
  _SKIN_MANAGER skin;
  WindowPainter window(skin);
  window.LoadDefaultImages();
  skin.currentPage = 0;
  // Index 2 is the "Buttons" tab.
  Tabs(skin, 2);
  skin.CreateImageElement(family.buttonPictureId, "_mouse 2", EK_PICTURE, pages::kButtonPictureX,
                          pages::kButtonPictureY, "", 0, 0);
  // Five profile buttons run along the top, 110 px apart from x 250 (250 … 690); only the first is
  // selected.
  for (int i = 0; i < 5; ++i) {
    _SKIN_ELEMENT* profile = skin.CreateImageElement(
        254 + 2 * i, "profile " + std::to_string(i), EK_TAB, 250 + 110 * i, 50, "", 0, 10 + i, 1, 1,
        254 + 2 * i, 255 + 2 * i, 255 + 2 * i, 255 + 2 * i);
    profile->selected = i == 0 ? 1 : 0;
  }
  for (int position = 0; position < pages::kButtonCount; ++position) {
    const pages::ButtonPlace place = pages::PlaceButton(family, position);
    // Positions the family lacks get no overlay, icon or label.
    if (!place.shown) continue;
    const std::string n = std::to_string(position);
    // Only position 2 uses the highlighted overlay and icon, so each frame shows the lit look next
    // to the plain one.
    const bool lit = position == 2;
    skin.CreateImageElement(
        lit ? pages::HighlightedOverlayId(position) : pages::OverlayId(position),
        "zz_button_pic_1 " + n, EK_PICTURE, place.overlay.x, place.overlay.y, "", 0, 0);
    skin.CreateImageElement(lit ? pages::HighlightedIconId(position) : pages::SmallIconId(position),
                            "zz_button_pic " + n, EK_PICTURE, place.icon.x, place.icon.y, "", 0, 0);
    // The callout's connector uses the target and bend points that PlaceButton computed for this
    // position.
    _SKIN_ELEMENT* label = skin.CreateCalloutLabel(
        "zz_button " + n, 0, place.label.x, place.label.y, pages::kLabelWidth, pages::kLabelHeight,
        kWhite, 0xC8E06A00, 0x60303030, 0, "Button " + n, place.line.targetX, place.line.targetY,
        place.line.bendX, place.line.bendY, 0, 100 + position, 100 + position);
    label->fontIndex = 11;
    label->textInset = 150;
    label->secondText = "Function";
    label->selected = 1;
  }
  window.SetPaintingEnabled(true);
  // copy() makes a deep copy, so the returned frame owns its pixels after window and skin are
  // destroyed.
  return window.ComposeFrame(false).copy();
}

QImage DpiPage(const pages::FamilyLayout& family) {
  _SKIN_MANAGER skin;
  WindowPainter window(skin);
  window.LoadDefaultImages();
  // Page 2 with tab 4 ("DPI") selected. Every element below is created with page 2.
  skin.currentPage = 2;
  Tabs(skin, 4);
  skin.CreateImageElement(pages::kDpiGaugeIds[1], "z_dpi2", EK_PICTURE, pages::kDpiGaugeX,
                          pages::kDpiGaugeY, "", 2, 0);
  // Level y is 85 + 93 × (4 − level): level 4 sits at 85 and level 1 at 364, so the levels climb
  // upward. Level 2 is the selected one.
  for (int level = 1; level <= 4; ++level) {
    _SKIN_ELEMENT* button =
        skin.CreateImageElement(159 + 2 * level, "dpi level " + std::to_string(level), EK_TAB, 155,
                                85 + 93 * (4 - level), "", 2, 29 + level, 1, 1, 159 + 2 * level,
                                158 + 2 * level, 158 + 2 * level, 158 + 2 * level);
    button->selected = level == 2 ? 1 : 0;
  }
  skin.CreateSlider("dpi x", 2, 441, 280, 270, 10, 0xFFE06A00, 0xFF303236, 0xFF101112, 154, 154,
                    20);
  skin.CreateSlider("dpi y", 2, 441, 330, 270, 10, 0xFFE06A00, 0xFF303236, 0xFF101112, 154, 154,
                    21);
  skin.CreateSpinBox(90, 730, "dpi x value", 2, 272, 110, 30, 90, 5040, kWhite, 0, 0, 0xFFE06A00,
                     22, 295);
  skin.CreateSpinBox(90, 730, "dpi y value", 2, 322, 110, 30, 90, 5040, kWhite, 0, 0, 0xFFE06A00,
                     23, 295);
  skin.CreateCheckBox("x y indep", 2, "X and Y set apart", 410, 375, 300, 24, kWhite, 168, 169, 40);
  skin.CreateImageElement(family.dpiPictureId, "_mouse 3", EK_PICTURE, pages::kDpiPictureX,
                          pages::kDpiPictureY, "", 2, 0);
  window.SetPaintingEnabled(true);
  return window.ComposeFrame(false).copy();
}

}  // namespace

// Writes a PNG contact sheet: each family's button page followed by two DPI pages, two frames per
// row, scaled to half size.
int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: vexmo-artpreview OUT.png\n"
      "  composes the button and DPI pages of every family into a PNG\n";
  // When checkToolArguments returns a status, main exits with it before anything is drawn.
  if (const auto status =
          vexmo::checkToolArguments({argv + 1, argv + argc}, "vexmo-artpreview", kUsage, 1)) {
    return *status;
  }
  // The offscreen platform is set only when the caller named none, and it must be set before
  // QGuiApplication exists; with it the tool runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::vector<QImage> frames;
  for (const pages::FamilyLayout& family : pages::kFamilyLayouts)
    frames.push_back(ButtonPage(family));
  // The two DPI pages come after all the button pages and use the "rv10" and "za6" layouts.
  frames.push_back(DpiPage(pages::LayoutFor("rv10")));
  frames.push_back(DpiPage(pages::LayoutFor("za6")));
  constexpr int kColumns = 2;
  const int w = WindowPainter::kWidth;
  const int h = WindowPainter::kHeight;
  // Ceiling division: 7 frames in 2 columns need 4 rows.
  const int rows = static_cast<int>((frames.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * w, rows * h, QImage::Format_ARGB32_Premultiplied);
  // The black fill keeps the cell left empty by an odd frame count black rather than transparent.
  sheet.fill(Qt::black);
  QPainter p(&sheet);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Frame i goes to column i mod 2 and row i / 2, filling left to right, then down.
    p.drawImage(static_cast<int>(i % kColumns) * w, static_cast<int>(i / kColumns) * h, frames[i]);
  }
  p.end();
  const QImage half =
      sheet.scaled(sheet.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The sheet is converted to non-premultiplied ARGB32 before saving; a failed save prints a
  // message and exits with 1.
  if (!half.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[1]), "png")) {
    std::fprintf(stderr, "vexmo-artpreview: cannot write %s\n", argv[1]);
    return 1;
  }
  // With VEXMO_ARTPREVIEW_FULL set, the full-size frames go next to it for a close look.
  if (qEnvironmentVariableIsSet("VEXMO_ARTPREVIEW_FULL")) {
    // The full-size sheet is written as OUT.png.full.png; its save result does not change the exit
    // code.
    sheet.save(QString::fromLocal8Bit(argv[1]) + ".full.png", "png");
  }
  return 0;
}
