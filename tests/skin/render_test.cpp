// Pixels the drawing fixes exactly, and the composition of frames.
#include <gtest/gtest.h>

#include "skin/skin_manager.h"
#include "skin/skin_paint.h"
#include "skin/window_painter.h"
#include "skin_fakes.h"

namespace vexmo::skin {
namespace {

using testing::EnsureGuiApp;
using testing::FakeHost;

// Resource ids of skin images read through LoadSkinImage; the slider arithmetic below relies on
// the thumb image being 10 pixels wide and 16 high.
constexpr int kThumb10x16 = 903;
constexpr int kIcon16 = 906;
constexpr Argb kWhite = 0xFFFFFFFF;

// Colour of `argb` blended over opaque white, as the raster engine does it.
QRgb OverWhite(Argb argb) {
  // A one-pixel image in the same premultiplied format as the frames, so the expected colour goes
  // through the same blending and rounding as the drawing under test instead of a hand-computed
  // formula.
  QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
  one.fill(Qt::white);
  QPainter p(&one);
  p.fillRect(0, 0, 1, 1, QColor::fromRgba(argb));
  p.end();
  return one.pixel(0, 0);
}

::testing::AssertionResult Near(QRgb actual, QRgb expected) {
  // QRgb packs 0xAARRGGBB, so the shifts 0, 8, 16 and 24 pick blue, green, red and alpha; each
  // channel may differ by up to 2 to absorb premultiplied rounding.
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > 2) {
      return ::testing::AssertionFailure()
             << std::hex << "got 0x" << actual << ", want 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// Every page image is opaque white, so any other colour in a composed frame comes from the drawing
// under test. Members are built in declaration order, and skin takes &host while window takes
// skin, so the three must stay in this order.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: SkinFont and text layout need the GUI application.
    EnsureGuiApp();
    white =
        QImage(WindowPainter::kWidth, WindowPainter::kHeight, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    for (int page = 0; page < WindowPainter::kPageCount; ++page) window.SetPageImage(page, white);
  }
  // Draws only the elements on a white canvas.
  QImage Elements() {
    // QImage copies share data until written, so painting on canvas leaves `white` untouched for
    // the next call.
    QImage canvas = white;
    QPainter p(&canvas);
    skin.DrawElements(p);
    return canvas;
  }

  FakeHost host;
  _SKIN_MANAGER skin{&host};
  WindowPainter window{skin};
  QImage white;
};

// The single-line text gives the reference height; each multi-line text must come out at least
// about twice as tall, and 1.9 leaves room for rounding in the laid-out heights.
TEST_F(RenderTest, LineBreaksInTextsStartNewLines) {
  const QFont& font = SkinFont(0);
  const double one = paint::LaidOutText("Vexmo Mouse ZT-50XQN", font, 600, 0).size().height();
  // Covers both a bare \n and a \r\n line break.
  for (const char* text : {"Vexmo Mouse ZT-50XQN\nid: 2A17", "Wired\r\nPlease check"}) {
    EXPECT_GE(paint::LaidOutText(text, font, 600, 0).size().height(), 1.9 * one) << text;
  }
}

// The slider sits at x 100, y 100 and is 200 by 20, with a green fill, a blue bar and a yellow
// border. The thumb spans x 195..204 and y 102..117, so 194 is the last fill pixel before it and
// 205 and 206 are bar.
TEST_F(RenderTest, SliderFillBorderTicksAndThumbSitWhereTheValueSays) {
  _SKIN_ELEMENT* s = skin.CreateSlider("s", 0, 100, 100, 200, 20, 0xFF00FF00, 0xFF0000FF,
                                       0xFFFFFF00, kThumb10x16, 0, 20);
  const QImage img = Elements();
  // thumb left = 50 * 200 / 100 + 100 - 5 = 195, top = 100 + 10 - 8 = 102
  EXPECT_EQ(img.pixel(150, 110), 0xFF00FF00u);  // filled part
  EXPECT_EQ(img.pixel(194, 110), 0xFF00FF00u);
  EXPECT_EQ(img.pixel(206, 110), 0xFF0000FFu);  // bar past the fill
  EXPECT_EQ(img.pixel(195, 102), qRgb(30, 30, 200));
  EXPECT_EQ(img.pixel(204, 117), qRgb(30, 30, 200));
  EXPECT_EQ(img.pixel(205, 110), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(100, 110), 0xFFFFFF00u);  // border, both ends
  EXPECT_EQ(img.pixel(300, 110), 0xFFFFFF00u);
  EXPECT_EQ(img.pixel(120, 110), 0xFFFFFF00u);  // first tick: 200 / 10
  EXPECT_NE(img.pixel(150, 101), 0xFF00FF00u);  // inner shadow over the fill
  EXPECT_EQ(img.pixel(250, 101), 0xFF0000FFu);  // none over the bar

  // With min and max both 100 the range is zero; counted as 1, the thumb left is (100 - 100) * 200
  // / 1 + 100 - 5 = 95, which is the pixel checked below.
  s->minValue = s->maxValue = 100;
  s->value = 100;  // empty range counts as 1
  const QImage flat = Elements();
  EXPECT_EQ(flat.pixel(95, 110), qRgb(30, 30, 200));
}

// The bar runs from x 322 to 611, which is 290 pixels; 290 * 0.456 = 132.24 truncates to 132
// filled pixels, so 453 is the last orange pixel and 454 the first grey one. The text keeps one
// decimal, so 0.45 prints as "45.0%".
TEST_F(RenderTest, ProgressBoxDrawsATruncatedBarAndOneDecimal) {
  // Page 3 has its own white background, so only the progress box differs from white.
  skin.currentPage = 3;
  window.SetPaintingEnabled(true);
  window.overlay.progressVisible = true;
  window.overlay.progress = 0.456;
  const QImage& frame = window.ComposeFrame(false);
  EXPECT_EQ(frame.pixel(322, 355), 0xFFE06A00u);
  EXPECT_EQ(frame.pixel(322 + 131, 355), 0xFFE06A00u);
  EXPECT_EQ(frame.pixel(322 + 132, 355), 0xFF606060u);
  EXPECT_EQ(frame.pixel(611, 355), 0xFF606060u);
  EXPECT_EQ(frame.pixel(321, 355), 0xFF000000u);  // outline
  EXPECT_EQ(frame.pixel(612, 355), 0xFF000000u);
  EXPECT_EQ(WindowPainter::ProgressText(0.456), "45.6%");
  EXPECT_EQ(WindowPainter::ProgressText(0.45), "45.0%");
  EXPECT_EQ(WindowPainter::ProgressText(1.0), "100.0%");
}

// Page 99 lies outside the pages that have images and still gets the strip. At y 14 the strip is a
// translucent dark band (0x72181818 over white), at y 28 it has ended, and the 16-pixel icon
// covers 6..21 in both directions.
TEST_F(RenderTest, TitleStripIsPartOfEveryPageBackground) {
  window.SetTitleIcon(LoadSkinImage(kIcon16));
  window.SetPaintingEnabled(true);
  for (int page : {0, 3, 5, 99}) {
    skin.currentPage = page;
    const QImage& frame = window.ComposeFrame(false);
    EXPECT_TRUE(Near(frame.pixel(900, 14), OverWhite(0x72181818))) << page;
    EXPECT_EQ(frame.pixel(900, 28), 0xFFFFFFFFu) << page;
    EXPECT_EQ(frame.pixel(6, 6), qRgb(20, 160, 240)) << page;
    EXPECT_EQ(frame.pixel(21, 21), qRgb(20, 160, 240)) << page;
  }
}

// Only page 4 is grey. Pages 6 and 99 show that grey as well, while page 3 keeps its own white
// background.
TEST_F(RenderTest, PagesWithoutABackgroundOfTheirOwnUsePageFour) {
  QImage grey = white;
  grey.fill(Qt::gray);
  window.SetPageImage(4, grey);
  window.SetPaintingEnabled(true);
  for (int page : {4, 6, 99}) {
    skin.currentPage = page;
    EXPECT_EQ(window.ComposeFrame(false).pixel(500, 500), grey.pixel(0, 0)) << page;
  }
  skin.currentPage = 3;
  EXPECT_EQ(window.ComposeFrame(false).pixel(500, 500), 0xFFFFFFFFu);
}

// The screen starts red, so any red pixel afterwards was not painted.
TEST_F(RenderTest, PaintDrawsNothingUntilEnabledThenOnlyTheInvalidRectOutsideTheEditBox) {
  QImage screen(WindowPainter::kWidth, WindowPainter::kHeight, QImage::Format_ARGB32_Premultiplied);
  screen.fill(Qt::red);
  QImage blue = white;
  blue.fill(Qt::blue);
  window.SetPageImage(3, blue);
  skin.currentPage = 3;
  {
    QPainter p(&screen);
    // Before SetPaintingEnabled, Paint reports false and leaves the screen as it was.
    EXPECT_FALSE(window.Paint(p, QRect(0, 0, 1005, 710), std::nullopt));
  }
  EXPECT_EQ(screen.pixel(500, 500), qRgb(255, 0, 0));
  window.SetPaintingEnabled(true);
  {
    QPainter p(&screen);
    // Only the invalid rect (400,400)-(599,599) is painted, minus the edit box (450,450,50,20),
    // which stays as the screen had it.
    EXPECT_TRUE(window.Paint(p, QRect(400, 400, 200, 200), QRect(450, 450, 50, 20)));
  }
  EXPECT_EQ(screen.pixel(420, 420), qRgb(0, 0, 255));
  EXPECT_EQ(screen.pixel(460, 460), qRgb(255, 0, 0));  // the edit box
  EXPECT_EQ(screen.pixel(300, 300), qRgb(255, 0, 0));  // outside the invalid rect
}

// Five callout labels are stacked 44 pixels apart at x 420, each 290 by 32. Label 3 is hidden and
// label 1 disabled, so PageHoles skips both. Every drag hint but 0 gets PageHoles as its provider,
// and recording uses a hole around the edit list.
class SpotlightTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (int i = 0; i < 5; ++i) {
      skin.CreateCalloutLabel("zz_button " + std::to_string(i), 0, 420, 178 + 44 * i, 290, 32,
                              kWhite, 0, 0, 0, "", 300, 300, -1, 300, 0, 100 + i, 100 + i);
    }
    skin.CreateImageElement(0, "list macro", EK_LIST, 40, 200, "", 0, 99);
    skin.SetVisible("zz_button 3", 0);
    skin.SetEnabled("zz_button 1", 0);
    window.SetPaintingEnabled(true);
    window.overlay.dragHint = DragHint::Function;
    // What the pages set up: the holes of each drag source and of a recording.
    for (int hint = 1; hint < kDragHintCount; ++hint) {
      window.SetDragSpotlight(static_cast<DragHint>(hint), [this, hint](bool editing) {
        return PageHoles(static_cast<DragHint>(hint), editing);
      });
    }
    window.SetRecordingSpotlight([this](bool) {
      std::vector<SpotlightHole> holes;
      Around(holes, "list macro edit");
      return std::optional(holes);
    });
  }

  // A missing element adds no hole. The margin of 6 grows the rect on each side with radius 10;
  // for example, the 100 by 32 "list macro" at (40,200) becomes (34,194,112,44).
  void Around(std::vector<SpotlightHole>& holes, const char* name) const {
    if (const _SKIN_ELEMENT* e = skin.FindElement(name)) holes.push_back(HoleAround(*e, 6));
  }

  // Function and AssignableMacro drags, and any drag while the edit box shows, highlight the
  // source list plus every visible, enabled label. The other hints highlight the edit list, and
  // all but Tool add "list macro 2", the pc list for LibraryMacro, the delete bin and the tooltip.
  // Names that do not exist, such as labels 5..10, add nothing.
  std::optional<std::vector<SpotlightHole>> PageHoles(DragHint hint, bool editing) const {
    std::vector<SpotlightHole> holes;
    if (hint == DragHint::Function || hint == DragHint::AssignableMacro || editing) {
      if (hint == DragHint::Function) Around(holes, "list macro");
      if (hint == DragHint::AssignableMacro) Around(holes, "list macro 3");
      for (int i = 0; i <= 10; ++i) {
        const _SKIN_ELEMENT* label = skin.FindElement("zz_button " + std::to_string(i));
        if (label != nullptr && label->visible != 0 && label->enabled != 0) {
          holes.push_back(HoleAround(*label, 3));
        }
      }
      return holes;
    }
    Around(holes, "list macro edit");
    if (hint == DragHint::Tool) return holes;
    Around(holes, "list macro 2");
    if (hint == DragHint::LibraryMacro) Around(holes, "list macro pc");
    const _SKIN_ELEMENT* bin = skin.FindElement("icon tool delete");
    if (bin != nullptr && bin->visible != 0) {
      // The bin grows by 5 with radius 5. A 100 by 32 bin at (941,300) gives the inclusive corners
      // (936,295) and (1046,337).
      holes.push_back({QRect(QPoint(bin->x - 5, bin->y - 5),
                             QPoint(bin->x + bin->width + 5, bin->y + bin->height + 5)),
                       5});
    }
    if (auto tooltip = TooltipHole(skin)) holes.push_back(*tooltip);
    return holes;
  }
};

// Without providers, no hint and not even Recording gives a veil.
TEST_F(RenderTest, NoVeilUntilThePagesSetOneAndNoneWhileACaptureWaits) {
  std::vector<bool> edits;
  for (int hint = 0; hint < kDragHintCount; ++hint) {
    window.overlay.dragHint = static_cast<DragHint>(hint);
    EXPECT_FALSE(window.CurrentSpotlight(false).has_value()) << hint;
  }
  window.overlay.recordingMode = RecordingMode::Recording;
  EXPECT_FALSE(window.CurrentSpotlight(false).has_value());

  const std::vector<SpotlightHole> one = {{QRect(1, 2, 3, 4), 0}};
  // The provider records the flag it is called with, to show that CurrentSpotlight passes its
  // argument on.
  window.SetDragSpotlight(DragHint::Tool, [&](bool editing) {
    edits.push_back(editing);
    return std::optional(one);
  });
  window.SetRecordingSpotlight([&](bool) { return std::optional(one); });
  window.overlay.dragHint = DragHint::Tool;
  window.overlay.recordingMode = RecordingMode::Off;
  EXPECT_EQ(window.CurrentSpotlight(true), one);
  EXPECT_EQ(edits, std::vector<bool>{true}) << "the pages learn whether the edit box shows";
  // A capture mode gives no veil even though a drag provider is set.
  window.overlay.recordingMode = RecordingMode::CaptureScroll;
  EXPECT_FALSE(window.CurrentSpotlight(false).has_value());
  window.overlay.recordingMode = RecordingMode::Recording;
  EXPECT_EQ(window.CurrentSpotlight(false), one) << "the recording's veil, whatever is dragged";
}

// Function is the hint set in SetUp, so the holes are the source list followed by labels 0, 2 and
// 4. Label holes use margin 3: (420 - 3, 178 - 3, 290 + 6, 32 + 6).
TEST_F(SpotlightTest, HiddenAndDisabledLabelsGetNoHole) {
  auto holes = window.CurrentSpotlight(false);
  ASSERT_TRUE(holes.has_value());
  std::vector<SpotlightHole> expected = {{QRect(34, 194, 112, 44), 10}};
  for (int i : {0, 2, 4}) expected.push_back({QRect(417, 175 + 44 * i, 296, 38), 10});
  EXPECT_EQ(*holes, expected);

  const QImage& frame = window.ComposeFrame(false);
  const QRgb veiled = OverWhite(0xC8202020);
  // x 418 lies inside a label's hole span 417..712, so only the areas of the hidden and disabled
  // labels show the veil.
  EXPECT_TRUE(Near(frame.pixel(418, 178 + 44 * 2 + 16), 0xFFFFFFFF));  // inside a hole
  EXPECT_TRUE(Near(frame.pixel(418, 178 + 44 * 3 + 16), veiled));      // hidden label
  EXPECT_TRUE(Near(frame.pixel(418, 178 + 44 * 1 + 16), veiled));      // disabled label
  EXPECT_TRUE(Near(frame.pixel(900, 600), veiled));
}

// Recording mode decides first: Recording always uses the recording veil, capture modes give none,
// and only with Off does the drag hint choose. LibraryMacro with the edit box showing takes the
// label path, but the labels are deleted, so the result is an empty veil rather than none.
TEST_F(SpotlightTest, VeilChoiceFollowsRecordingModeThenDragHint) {
  struct Case {
    RecordingMode recordingMode;
    DragHint dragHint;
    bool editVisible;
    std::vector<std::string> around;  // element names with a hole; "-" for no veil
  };
  skin.CreateImageElement(0, "list macro edit", EK_LIST, 300, 100, "", 1, 91);
  skin.CreateImageElement(0, "list macro 2", EK_LIST, 30, 100, "", 1, 90);
  skin.CreateImageElement(0, "list macro pc", EK_LIST, 600, 100, "", 1, 92);
  for (int i = 0; i < 5; ++i) skin.DeleteElement("zz_button " + std::to_string(i));
  // Mirrors HoleAround with margin 6 and radius 10.
  auto hole = [&](const std::string& name) {
    const _SKIN_ELEMENT* e = skin.FindElement(name);
    return SpotlightHole{QRect(e->x - 6, e->y - 6, e->width + 12, e->height + 12), 10};
  };
  const std::vector<Case> cases = {
      {RecordingMode::Recording, DragHint::Function, false, {"list macro edit"}},
      {RecordingMode::CaptureKeyDown, DragHint::MacroRows, false, {"-"}},
      {RecordingMode::Off, DragHint::Tool, false, {"list macro edit"}},
      {RecordingMode::Off, DragHint::MacroRows, false, {"list macro edit", "list macro 2"}},
      {RecordingMode::Off,
       DragHint::LibraryMacro,
       false,
       {"list macro edit", "list macro 2", "list macro pc"}},
      {RecordingMode::Off, DragHint::LibraryMacro, true, {}},
      {RecordingMode::Off, DragHint::None, false, {"-"}},
  };
  for (const Case& c : cases) {
    window.overlay.recordingMode = c.recordingMode;
    window.overlay.dragHint = c.dragHint;
    auto holes = window.CurrentSpotlight(c.editVisible);
    if (c.around == std::vector<std::string>{"-"}) {
      EXPECT_FALSE(holes.has_value())
          << static_cast<int>(c.recordingMode) << "/" << static_cast<int>(c.dragHint);
      continue;
    }
    ASSERT_TRUE(holes.has_value())
        << static_cast<int>(c.recordingMode) << "/" << static_cast<int>(c.dragHint);
    std::vector<SpotlightHole> expected;
    for (const std::string& name : c.around) expected.push_back(hole(name));
    EXPECT_EQ(*holes, expected) << static_cast<int>(c.recordingMode) << "/"
                                << static_cast<int>(c.dragHint);
  }
}

// MacroRows passes the Tool cut-off, but this fixture has no "list macro edit" or "list macro 2",
// so only the bin and the tooltip leave holes, in that order.
TEST_F(SpotlightTest, DeleteBinAndCountingTooltipCutTheirOwnHoles) {
  window.overlay.dragHint = DragHint::MacroRows;
  skin.CreateImageElement(0, "icon tool delete", EK_BUTTON, 941, 300, "", 1, 215);
  // With ticks counting and a rect set, TooltipHole yields a hole: here (100,50,80,20) becomes
  // (101,50)-(179,69) with radius 0.
  skin.tooltipTicks = 5;
  skin.tooltipRect = QRectF(100, 50, 80, 20);
  auto holes = window.CurrentSpotlight(false);
  ASSERT_TRUE(holes.has_value());
  ASSERT_EQ(holes->size(), 2u);
  EXPECT_EQ((*holes)[0], (SpotlightHole{QRect(QPoint(936, 295), QPoint(1046, 337)), 5}));
  EXPECT_EQ((*holes)[1], (SpotlightHole{QRect(QPoint(101, 50), QPoint(179, 69)), 0}));
}

TEST_F(SpotlightTest, RecordingPromptTextsByMode) {
  window.overlay.hotKeyName = "Scroll Lock";
  // Mode 7 has no prompt and must give an empty text.
  const std::vector<std::pair<RecordingMode, std::string>> cases = {
      {RecordingMode::Recording, "Press Scroll Lock to start recording."},
      {RecordingMode::CaptureKeyDown, "Wait keyboard action ..."},
      {RecordingMode::CaptureButtonUp, "Wait mouse action ..."},
      {RecordingMode::CaptureScroll, "Wait scroll action ..."},
      {RecordingMode::CaptureHotKey, "Press a key which you want to set."},
      {static_cast<RecordingMode>(7), ""}};
  for (const auto& [mode, text] : cases) {
    window.overlay.recordingMode = mode;
    EXPECT_EQ(window.RecordingPromptText(), text) << static_cast<int>(mode);
  }
  window.overlay.recordingMode = RecordingMode::Recording;
  // A running recording turns "start" into "stop".
  window.overlay.recordingRunning = true;
  EXPECT_EQ(window.RecordingPromptText(), "Press Scroll Lock to stop recording.");

  // Without the desktop's input every prompt adds that only this window is heard;
  // idle there is still no prompt.
  window.overlay.desktopInputAvailable = false;
  window.texts.windowOnly = "Only here.";
  for (const auto& [mode, text] : cases) {
    window.overlay.recordingMode = mode;
    window.overlay.recordingRunning = false;
    EXPECT_EQ(window.RecordingPromptText(), text.empty() ? "" : text + "\nOnly here.")
        << static_cast<int>(mode);
  }
  window.overlay.recordingMode = RecordingMode::Off;
  EXPECT_EQ(window.RecordingPromptText(), "");
}

TEST_F(RenderTest, CalloutWithFaintFillDrawsNoFill) {
  // Alpha 0x20 draws no fill while 0x60 does. A second "c" replaces the first, so each pass checks
  // a single callout.
  for (auto [fill, filled] : {std::pair{0x20FF0000u, false}, std::pair{0x60FF0000u, true}}) {
    skin.CreateCalloutLabel("c", 0, 100, 100, 50, 20, kWhite, 0, fill, 0, "", 0, 0, -1, 0, 0, 0, 0);
    EXPECT_EQ(Elements().pixel(120, 110) != 0xFFFFFFFFu, filled) << std::hex << fill;
  }
}

TEST_F(RenderTest, DisabledLabelFillsAtHalfOpacity) {
  // The black fill of this label comes out at alpha 0x80 over white.
  skin.CreateTextLabel("l", 0, "", 100, 100, 0, 50, 20, kWhite, 0xFF000000, 0, 1, 0);
  EXPECT_TRUE(Near(Elements().pixel(120, 110), OverWhite(0x80000000)));
}

// The list is not a tree list, so both rows show: the group row spans y 100..133 with the 34-pixel
// row height, and the child row starts at 134.
TEST_F(RenderTest, GroupRowsAreNeverHighlighted) {
  _SKIN_ELEMENT* list = skin.CreateImageElement(0, "l", EK_LIST, 100, 100, "", 0, 99);
  skin.SetSize("l", 300, 200);
  skin.AddTreeRow(list, "_@group", 0, 0, 0, 0, 1);
  skin.AddTreeRow(list, "child", 1, 0, 0, 0, 0);
  const QRgb highlight = OverWhite(0x80606060);
  list->selectedRow = 0;
  EXPECT_EQ(Elements().pixel(380, 103), 0xFFFFFFFFu);
  list->selectedRow = 1;
  EXPECT_TRUE(Near(Elements().pixel(380, 137), highlight));
}

TEST_F(RenderTest, EmptyListDrawsOnlyAFaintEndRow) {
  skin.CreateImageElement(0, "l", EK_LIST, 100, 100, "", 0, 99);
  skin.SetSize("l", 300, 200);
  skin.endWord = "Ende";
  // A black canvas makes any drawn pixel raise the red channel; the scan covers x 108..391 inside
  // the 300-pixel-wide list.
  QImage canvas = white;
  canvas.fill(Qt::black);
  QPainter p(&canvas);
  skin.DrawElements(p);
  p.end();
  auto brightest = [&](int top, int bottom) {
    int most = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 108; x < 392; ++x) most = std::max(most, qRed(canvas.pixel(x, y)));
    }
    return most;
  };
  const int endRow = brightest(100, 130);  // above the dotted separator at y 132
  EXPECT_GT(endRow, 0);
  // The end row's text must be faint: its brightest red may be at most 0x4E.
  EXPECT_LE(endRow, 0x4D + 1);
  EXPECT_EQ(brightest(135, 165), 0);  // nothing in the second row
}

// Forty rows overflow the 200-pixel list, so the scroll indicator is drawn.
TEST_F(RenderTest, ScrollIndicatorOpacityIsCappedAt140) {
  _SKIN_ELEMENT* list = skin.CreateImageElement(0, "l", EK_LIST, 100, 100, "", 0, 99);
  skin.SetSize("l", 300, 200);
  for (int i = 0; i < 40; ++i) skin.AddTreeRow(list, "", i, 0, 0, 0, 0);
  list->selectedRow = -1;
  // Both 80 and 1000 land on the cap of 140 (0x8C), while 10 stays below it at 0x19.
  for (int fade : {80, 1000}) {
    list->scrollBarFade = fade;
    EXPECT_TRUE(Near(Elements().pixel(395, 102), OverWhite(0x8CDEDEDE))) << fade;
  }
  list->scrollBarFade = 10;
  EXPECT_TRUE(Near(Elements().pixel(395, 102), OverWhite(0x19DEDEDE)));
}

}  // namespace
}  // namespace vexmo::skin
