/*
 * Fills a skin manager and window painter with demo content so frames compose without a real
 * program behind them. Each image is loaded from the skin resources by id, and a gradient rounded
 * rectangle painted in memory is used when loading yields nothing. PrepareImages installs the
 * icons, page backgrounds, title icon and two lookup callbacks. BuildGallery or BuildBusyPage then
 * creates elements on page 0. SetSpotlights registers callbacks that look elements up by name each
 * time they run, so they depend on the names the builders use.
 */
#include "skinview/skin_demo.h"

#include <QLinearGradient>
#include <optional>
#include <string>
#include <vector>

namespace vexmo::skin::demo {

namespace {

// The transparent fill keeps the corners outside the rounded rectangle clear. The rectangle is
// inset by half a pixel and shrunk by one so the 1-pixel outline falls on pixel centres inside the
// image.
QImage Painted(int w, int h, QColor top, QColor bottom, int radius = 4) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setBrush(g);
  p.setPen(QPen(QColor(0, 0, 0, 120), 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
  return image;
}

QImage Resource(int id, const QImage& standIn) {
  QImage image = LoadSkinImage(id);
  return image.isNull() ? standIn : image;
}

// The darker strip covers x 0..36 below the 28-pixel top band. The faint vertical lines start 7
// pixels further right per page: page 0 at x = 60, 100, 140…, page 2 at x = 74, 114….
QImage Background(int page) {
  QImage image(WindowPainter::kWidth, WindowPainter::kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, WindowPainter::kHeight);
  g.setColorAt(0, QColor(58, 60, 66));
  g.setColorAt(1, QColor(24, 25, 28));
  p.fillRect(image.rect(), g);
  p.fillRect(QRect(0, 28, 36, WindowPainter::kHeight - 28), QColor(16, 16, 18, 200));
  p.setPen(QColor(255, 255, 255, 12));
  for (int x = 60 + page * 7; x < WindowPainter::kWidth; x += 40) {
    p.drawLine(x, 28, x, WindowPainter::kHeight);
  }
  return image;
}

// One set of images that SetAll and the builders copy into their elements.
struct Art {
  QImage tab, tabHover, tabPressed, close, thumb, boxOff, boxOn, spinPanel, icon, radioHover,
      pictureSmall, pictureLarge, group, groupOpen;
};

// Each builder calls this, so every call loads or paints all fourteen images again.
Art MakeArt() {
  Art a;
  a.tab = Resource(172, Painted(36, 118, QColor(70, 72, 78), QColor(40, 41, 45)));
  a.tabHover = Resource(173, Painted(36, 118, QColor(96, 98, 106), QColor(56, 57, 62)));
  a.tabPressed = Resource(174, Painted(36, 118, QColor(224, 106, 0), QColor(150, 70, 0)));
  a.close = Resource(132, Painted(18, 18, QColor(200, 60, 50), QColor(140, 30, 25), 9));
  a.thumb = Resource(154, Painted(14, 26, QColor(240, 240, 240), QColor(170, 170, 170), 3));
  a.boxOff = Resource(168, Painted(18, 18, QColor(90, 90, 96), QColor(60, 60, 64), 3));
  a.boxOn = Resource(169, Painted(18, 18, QColor(224, 106, 0), QColor(177, 203, 56), 3));
  a.spinPanel = Resource(295, Painted(120, 30, QColor(50, 50, 55), QColor(30, 30, 33), 4));
  a.icon = Resource(253, Painted(64, 64, QColor(177, 203, 56), QColor(63, 183, 16), 12));
  a.radioHover =
      Resource(297, Painted(283, 445, QColor(90, 92, 98, 200), QColor(40, 40, 44, 200), 6));
  a.pictureSmall = Resource(177, Painted(28, 28, QColor(120, 124, 130), QColor(80, 82, 86), 6));
  a.pictureLarge = Resource(136, Painted(200, 330, QColor(84, 86, 92), QColor(34, 35, 38), 90));
  a.group = Resource(230, Painted(12, 12, QColor(200, 200, 200), QColor(150, 150, 150), 2));
  a.groupOpen = Resource(231, Painted(12, 12, QColor(224, 106, 0), QColor(160, 80, 0), 2));
  return a;
}

// Fills the five image slots as normal, hover, pressed, normal, pressed. The element's size comes
// from the normal image alone, so the other two should match it.
void SetAll(_SKIN_ELEMENT* e, const QImage& normal, const QImage& hover, const QImage& pressed) {
  e->images = {normal, hover, pressed, normal, pressed};
  e->width = normal.width();
  e->height = normal.height();
}

// Argb values carry alpha in the top byte: kWhite is opaque, kLabelFill a translucent dark grey,
// kLabelSelected a mostly opaque orange.
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kLabelFill = 0x60303030;
constexpr Argb kLabelSelected = 0xC8E06A00;

// Five page tabs stacked vertically at x = 0, y = 46 + 120·i, so the 118-pixel tab images leave 2
// pixels between neighbours. Only the "Buttons" tab (i = 2) starts selected. The close button
// reuses one image for all three states.
void Tabs(_SKIN_MANAGER& skin, const Art& art) {
  const char* names[] = {"tab home", "tab list", "tab button", "tab macro", "tab dpi"};
  const char* texts[] = {"Home", "Panel", "Buttons", "Macros", "DPI"};
  const int commands[] = {7, 9, 4, 5, 6};
  for (int i = 0; i < 5; ++i) {
    _SKIN_ELEMENT* tab =
        skin.CreateImageElement(0, names[i], EK_TAB, 0, 46 + 120 * i, texts[i], -1, commands[i]);
    SetAll(tab, art.tab, art.tabHover, art.tabPressed);
    tab->verticalText = 1;
    tab->fontIndex = 12;
    tab->hasTooltip = 1;
    tab->tooltipText = texts[i];
    tab->selected = i == 2 ? 1 : 0;
  }
  _SKIN_ELEMENT* close = skin.CreateImageElement(0, "_close", EK_BUTTON, 983, 4, "", -1, 1);
  SetAll(close, art.close, art.close, art.close);
}

// The first row always uses code {4,0,0,0}, which the describer shows as "Execute one time". Row i
// then takes kCodes[i % 5]. For example, row 1 gets {0x88,30}, shown as "Wait 30 ms", and row 3
// gets {0x89,44,1}, shown as "Wait 300 ms" (1·256 + 44). The fourth AddListRow argument is 3 for
// 0x89 rows and 2 for the rest. count includes the first row.
void FillMacroRows(_SKIN_MANAGER& skin, const std::string& name, int count) {
  static const std::array<std::uint8_t, 4> kCodes[] = {
      {0x83, 4, 0, 0}, {0x88, 30, 0, 0}, {0x84, 4, 0, 0}, {0x89, 44, 1, 0}, {0x21, 0, 0, 0}};
  skin.AddListRow(name, 1, 0, 1, {4, 0, 0, 0}, 0);
  for (int i = 1; i < count; ++i) {
    const auto& code = kCodes[i % 5];
    skin.AddListRow(name, 1, 0, code[0] == 0x89 ? 3 : 2, code, 0);
  }
}

}  // namespace

// skin.icons must hold at least the eleven entries written here. Each icon is a 16-pixel square
// with radius 8. ids has six entries indexed by page, so kPageCount must not exceed six.
void PrepareImages(_SKIN_MANAGER& skin, WindowPainter& window) {
  const Art art = MakeArt();
  const QColor kinds[] = {{140, 193, 31},  {241, 149, 0},   {187, 175, 255}, {241, 149, 0},
                          {187, 175, 255}, {90, 160, 240},  {90, 160, 240},  {90, 160, 240},
                          {241, 149, 0},   {200, 200, 200}, {120, 120, 120}};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    skin.icons[i] = Painted(16, 16, kinds[i], kinds[i].darker(160), 8);
  }
  for (int page = 0; page < WindowPainter::kPageCount; ++page) {
    const int ids[] = {246, 249, 250, 248, 252, 247};
    window.SetPageImage(page, Resource(ids[page], Background(page)));
  }
  window.SetTitleIcon(Resource(131, Painted(16, 16, QColor(224, 106, 0), QColor(140, 60, 0), 4)));
  // Maps a macro row's first code byte to its text, optional colour and icon index. For 0x89 the
  // wait is code[2] as high byte and code[1] as low byte. Any other byte, such as the 0x21 in
  // kCodes, falls to the default mouse-button text.
  skin.macroRowDescriber = [](const _LIST_ITEM& row) {
    MacroRowLook look;
    switch (row.code[0]) {
      case 4:
        return MacroRowLook{"Execute one time", std::nullopt, 5};
      case 0x83:
        return MacroRowLook{"Press & hold Keyboard  A", 0xFFF19500, 1};
      case 0x84:
        return MacroRowLook{"Release Keyboard  A", 0xFFBBAFFF, 2};
      case 0x88:
        return MacroRowLook{"Wait " + std::to_string(row.code[1]) + " ms", 0xFF8CC11F, 0};
      case 0x89:
        return MacroRowLook{"Wait " + std::to_string(row.code[2] * 256 + row.code[1]) + " ms",
                            0xFF8CC11F, 0};
      default:
        return MacroRowLook{"Press & hold mouse button Left", 0xFFF19500, 3};
    }
  };
  // Slots with slot % 3 == 2 report no size; the others get 40 + 6·slot. For example, slot 4 gives
  // 64 and slot 2 gives nothing.
  skin.slotSizeLookup = [](int slot) -> std::optional<int> {
    if (slot % 3 == 2) return std::nullopt;
    return 40 + slot * 6;
  };
}

// The elements are all created on page 0, which is made current first.
void BuildBusyPage(_SKIN_MANAGER& skin) {
  const Art art = MakeArt();
  skin.currentPage = 0;
  Tabs(skin, art);

  // Eleven callout labels, 44 pixels apart from y = 178 (label 10 at y = 618). Even labels pass -1
  // where odd ones pass x = 360, so their connector lines differ. All share radio group 2, and
  // only label 4 is selected. Every third label (0, 3, 6, 9) gets 0xFF01 and "Left click"; the
  // others get 0x0800 + i and "Macro i".
  _SKIN_ELEMENT* mouse = skin.CreateImageElement(0, "_mouse 2", EK_PICTURE, 140, 150, "", 0, 0);
  SetAll(mouse, art.pictureLarge, art.pictureLarge, art.pictureLarge);
  for (int i = 0; i < 11; ++i) {
    const int y = 178 + 44 * i;
    const std::string n = std::to_string(i);
    _SKIN_ELEMENT* label = skin.CreateCalloutLabel(
        "zz_button " + n, 0, 420, y, 290, 32, kWhite, kLabelSelected, kLabelFill, 0, "Button " + n,
        200 + (i % 4) * 30, 190 + i * 25, i % 2 == 0 ? -1 : 360, y - 10, 0, 100 + i, 100 + i);
    label->radioGroup = 2;
    label->fontIndex = 11;
    label->textInset = 150;
    label->secondText = i % 3 == 0 ? "Left click" : "Macro " + n;
    label->assignedFunction = i % 3 == 0 ? 0xFF01 : 0x0800 + i;
    label->selected = i == 4 ? 1 : 0;
    // Four picture elements per label, under different name prefixes, stacked at the same spot
    // left of the label.
    for (const char* prefix :
         {"zz_button_pic ", "aa_button_pic ", "zz_button_pic_1 ", "aa_button_pic_1 "}) {
      _SKIN_ELEMENT* pic = skin.CreateImageElement(0, prefix + n, EK_PICTURE, 384, y + 2, "", 0, 0);
      SetAll(pic, art.pictureSmall, art.pictureSmall, art.pictureSmall);
    }
  }
  for (int i = 0; i < 5; ++i) {
    // Five profile tabs 110 pixels apart; only the first is selected. Their three images are
    // painted afresh on each pass.
    _SKIN_ELEMENT* profile = skin.CreateImageElement(0, "profile " + std::to_string(i), EK_TAB,
                                                     250 + 110 * i, 50, "", 0, 10 + i);
    SetAll(profile, Painted(100, 40, QColor(80, 80, 86), QColor(46, 46, 50)),
           Painted(100, 40, QColor(100, 100, 108), QColor(60, 60, 66)),
           Painted(100, 40, QColor(224, 106, 0), QColor(150, 70, 0)));
    profile->text = "Profile " + std::to_string(i + 1);
    profile->selected = i == 0 ? 1 : 0;
  }
  struct ListSpec {
    const char* name;
    int x, y, w, h, command;
  };
  // Three lists with 30-pixel rows and drag enabled. "list macro edit" gets 64 macro rows and
  // skips the tree setup by continuing. The other two get 64 tree rows each.
  for (const ListSpec& l : {ListSpec{"list macro", 740, 130, 250, 240, 99},
                            ListSpec{"list macro 3", 740, 410, 250, 180, 99},
                            ListSpec{"list macro edit", 44, 340, 330, 180, 91}}) {
    _SKIN_ELEMENT* list = skin.CreateImageElement(0, l.name, EK_LIST, l.x, l.y, "", 0, l.command);
    list->images[0] = art.group;
    list->images[1] = art.groupOpen;
    list->rowHeight = 30;
    skin.SetSize(l.name, l.w, l.h);
    list->dragSource = 1;
    if (std::string(l.name) == "list macro edit") {
      list->macroList = 1;
      FillMacroRows(skin, l.name, 64);
      list->selectedRow = 3;
      list->hoverRow = 5;
      continue;
    }
    list->treeList = 1;
    list->showMarkers = 1;
    for (int r = 0; r < 64; ++r) {
      // Every sixteenth row (0, 16, 32, 48) is a "_@Group n" header with value 0xFFFF. The rows
      // between get marks built from r. For example, r = 15 gives {1, 1, 0, 1, 0}.
      if (r % 16 == 0) {
        skin.AddTreeRow(list, "_@Group " + std::to_string(r / 16), 0xFFFF, kWhite, 1, 0, 1);
        continue;
      }
      skin.AddTreeRow(list, "Function " + std::to_string(r), r, kWhite, 0, r, 0);
      list->allRows.back().marks = {r % 2, r % 3 == 0, 0, r % 5 == 0, 0};
      // The marks are written to the last entry of both allRows and rows, which relies on
      // AddTreeRow having appended to both.
      list->rows.back().marks = list->allRows.back().marks;
    }
    list->selectedRow = 2;
    list->scrollBarFade = 40;
  }
  // Two rows of five buttons, 68 pixels apart and forced to 64 wide, with pointerState cycling 0,
  // 1, 2.
  for (int i = 0; i < 10; ++i) {
    _SKIN_ELEMENT* b =
        skin.CreateImageElement(0, "text button " + std::to_string(i), EK_BUTTON, 44 + (i % 5) * 68,
                                630 + (i / 5) * 38, "Action " + std::to_string(i), 0, 200 + i);
    b->width = 64;
    b->textColor = kWhite;
    b->pointerState = i % 3;
  }
  // A 4×12 grid of captions in 80-pixel columns and 20-pixel rows. Caption 47 lands at (284, 300).
  // Even captions get a translucent black fill, odd ones none.
  for (int i = 0; i < 48; ++i) {
    skin.CreateTextLabel("caption " + std::to_string(i), 0, "Caption " + std::to_string(i),
                         44 + (i % 4) * 80, 80 + (i / 4) * 20, 11, 78, 18, kWhite,
                         i % 2 == 0 ? 0x40000000 : 0);
  }
  // Two columns of seven icons, 26 pixels apart horizontally and 15 vertically; each can be
  // dragged.
  for (int i = 0; i < 14; ++i) {
    _SKIN_ELEMENT* icon =
        skin.CreateImageElement(0, "icon tool " + std::to_string(i), EK_BUTTON, 940 + (i / 7) * 26,
                                598 + (i % 7) * 15, "", 0, 200 + i);
    SetAll(icon, Painted(16, 16, QColor(177, 203, 56), QColor(80, 110, 20)),
           Painted(16, 16, QColor(220, 240, 90), QColor(120, 150, 40)),
           Painted(16, 16, QColor(224, 106, 0), QColor(150, 70, 0)));
    icon->dragSource = 1;
  }
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* slider =
        skin.CreateSlider("slider " + std::to_string(i), 0, 560, 100 + 20 * i, 160, 8, 0xFFE06A00,
                          0xFF404040, 0xFF202020, 0, 0, 20 + i);
    slider->images[0] = art.thumb;
    // The three sliders hold 20, 50 and 80.
    slider->value = 20 + 30 * i;
  }
  skin.CreateProgressBar("memory process bar", 0, 44, 560, 330, 14, 0xFFE06A00, 0xFF404040,
                         0xFF101010);
  skin.CreateSpinBox(90, 264, "dpi x value", 0, 526, 110, 26, 90, 5040, kWhite, 0xC0202020, 0,
                     0xFFE06A00, 22);
  for (int i = 0; i < 2; ++i) {
    _SKIN_ELEMENT* check = skin.CreateCheckBox("check " + std::to_string(i), 0, "Option",
                                               44 + 160 * i, 596, 150, 20, kWhite, 0, 0, 40 + i);
    // Only the first two image slots are used: unchecked, then checked. selected = i leaves box 0
    // clear and box 1 checked.
    check->images = {art.boxOff, art.boxOn, {}, {}, {}};
    check->selected = i;
  }
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* radio =
        skin.CreateRadioPanel("radio " + std::to_string(i), 0, 740 + 60 * i, 610, 56, 40,
                              "R" + std::to_string(i), kWhite, 0, 0, 7, 60 + i);
    radio->images[0] = Painted(12, 12, QColor(200, 200, 200), QColor(120, 120, 120), 6);
  }
  // A tooltip over the "Buttons" tab, counting.
  skin.tooltipText = "Button functions";
  skin.tooltipRect = QRectF(40, 260, 130, 24);
  // A non-zero count is the busy page's default; the preview tool resets it for two of its frames.
  skin.tooltipTicks = 200;
}

// Each index of states selects one look: pointerState is 1 only for hover and 2 only for pressed,
// and index 3 is selected while index 4 is disabled.
void BuildGallery(_SKIN_MANAGER& skin) {
  const Art art = MakeArt();
  skin.currentPage = 0;
  Tabs(skin, art);
  // Text buttons: normal, hover, pressed, selected, disabled.
  const char* states[] = {"normal", "hover", "pressed", "selected", "disabled"};
  for (int i = 0; i < 5; ++i) {
    _SKIN_ELEMENT* b = skin.CreateImageElement(0, std::string("button ") + states[i], EK_BUTTON,
                                               60 + 110 * i, 50, states[i], 0, 1);
    b->textColor = kWhite;
    b->pointerState = i == 1 || i == 2 ? i : 0;
    b->selected = i == 3 ? 1 : 0;
    b->enabled = i == 4 ? 0 : 1;
  }
  // Image tabs in their states, with vertical text.
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* tab = skin.CreateImageElement(0, "image tab " + std::to_string(i), EK_TAB,
                                                 620 + 44 * i, 40, "Tab", 0, 1);
    SetAll(tab, art.tab, art.tabHover, art.tabPressed);
    tab->verticalText = 1;
    // The three image tabs show pointer states 0, 1 and 2.
    tab->pointerState = i;
  }
  // Callout labels: normal, hovered, selected with lines, drop target, disabled.
  for (int i = 0; i < 5; ++i) {
    const int y = 110 + 44 * i;
    _SKIN_ELEMENT* label = skin.CreateCalloutLabel(
        "zz_button " + std::to_string(i), 0, 420, y, 290, 32, kWhite, kLabelSelected, kLabelFill, 0,
        std::string("Label ") + states[i], 250, 130 + 30 * i, -1, y + 6, 0, 100 + i, 100 + i);
    label->textInset = 150;
    label->secondText = "Left click";
    label->assignedFunction = 0x0800;
    label->selected = i == 2 ? 1 : 0;
    label->enabled = i == 4 ? 0 : 1;
    // The hover element and drop target are set directly on the manager rather than through
    // pointer events, so labels 1 and 3 show those looks.
    if (i == 1) skin.hoverElement = label;
    if (i == 3) skin.dropTarget = label;
  }
  _SKIN_ELEMENT* on = skin.CreateToggleLabel("toggle on", 0, 60, 100, 150, 30, kWhite, 0xC83FB710,
                                             0x60303030, 0, "Toggle on", 1);
  // Only the first toggle is on; both share the same colours.
  on->selected = 1;
  skin.CreateToggleLabel("toggle off", 0, 220, 100, 150, 30, kWhite, 0xC83FB710, 0x60303030, 0,
                         "Toggle off", 1);
  // Sliders, progress bars, spin boxes, check boxes.
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* s = skin.CreateSlider("slider " + std::to_string(i), 0, 60, 160 + 40 * i, 300,
                                         10, 0xFFE06A00, 0xFF404040, 0xFF202020, 0, 0, 20);
    s->images[0] = art.thumb;
    // Slider values 0, 50 and 100, and below them bars at progress 0, 0.5 and 1.0.
    s->value = i * 50;
  }
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* bar =
        skin.CreateProgressBar("progress " + std::to_string(i), 0, 60, 290 + 24 * i, 300, 14,
                               0xFFE06A00, 0xFF404040, 0xFF101010);
    bar->progress = i * 0.5;
  }
  _SKIN_ELEMENT* spin = skin.CreateSpinBox(90, 60, "spin drawn", 0, 370, 120, 28, 90, 5040, kWhite,
                                           0xC0202020, 0, 0xFFE06A00, 22);
  // Capturing the drawn spin box with direction 1 makes it compose as if its step were held.
  skin.capturedElement = spin;
  skin.spinDirection = 1;
  _SKIN_ELEMENT* pictured = skin.CreateSpinBox(90, 200, "spin pictured", 0, 370, 120, 28, 90, 5040,
                                               kWhite, 0, 0, 0xFFE06A00, 23);
  // The pictured spin box draws its panel from the image instead of the fill colours left at 0.
  pictured->images[0] = art.spinPanel;
  skin.MoveSpinBox("spin pictured", 200, 370);
  for (int i = 0; i < 2; ++i) {
    _SKIN_ELEMENT* check =
        skin.CreateCheckBox("check " + std::to_string(i), 0, i == 0 ? "Unchecked" : "Checked",
                            60 + 150 * i, 410, 140, 22, kWhite, 0, 0, 40);
    check->images = {art.boxOff, art.boxOn, {}, {}, {}};
    check->selected = i;
  }
  // Text labels: plain, shadowed, disabled.
  const char* labelTexts[] = {"Plain label", "Shadowed label", "Disabled label"};
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* l = skin.CreateTextLabel("label " + std::to_string(i), 0, labelTexts[i],
                                            60 + 105 * i, 445, 2, 100, 24, kWhite, 0xFF3A3A40);
    l->textShadow = i == 1 ? 1 : 0;
    l->enabled = i == 2 ? 0 : 1;
  }
  // Radio panels: icon left, icon above (selected), hovered.
  for (int i = 0; i < 3; ++i) {
    _SKIN_ELEMENT* r =
        skin.CreateRadioPanel("radio " + std::to_string(i), 0, 60 + 105 * i, 485, 100, 90,
                              "Panel " + std::to_string(i), kWhite, 0, 0, 5, 55 + i);
    r->images[0] = Painted(32, 32, QColor(177, 203, 56), QColor(63, 183, 16), 8);
    r->iconAbove = i == 1 ? 1 : 0;
    r->selected = i == 1 ? 1 : 0;
  }
  // Lists: a tree list with markers and values, a macro list, an empty list.
  _SKIN_ELEMENT* tree = skin.CreateImageElement(0, "list macro", EK_LIST, 740, 40, "", 0, 99);
  tree->images[0] = art.group;
  tree->images[1] = art.groupOpen;
  tree->treeList = 1;
  tree->showMarkers = 1;
  tree->valueColumn = 1;
  skin.SetSize("list macro", 250, 300);
  skin.AddTreeRow(tree, "_@Mouse", 0xFFFF, kWhite, 1, 0, 1);
  for (int r = 1; r <= 3; ++r) skin.AddTreeRow(tree, "Button " + std::to_string(r), r, 0, 0, r, 0);
  skin.AddTreeRow(tree, "_@Keyboard", 0xFFFF, kWhite, 1, 0, 0);
  skin.AddTreeRow(tree, "Hidden", 9, 0, 0, 9, 0);
  skin.AddTreeRow(tree, "_@Media", 0xFFFF, kWhite, 1, 0, 1);
  skin.AddTreeRow(tree, "_#Play", 11, 0, 0, 11, 0);
  // rows[1] is the second entry of rows, here "Button 1", and gets every mark set.
  tree->rows[1].marks = {1, 1, 1, 1, 1};
  tree->selectedRow = 2;
  tree->hoverRow = 3;
  tree->scrollBarFade = 60;
  _SKIN_ELEMENT* edit = skin.CreateImageElement(0, "list macro edit", EK_LIST, 740, 360, "", 0, 91);
  edit->macroList = 1;
  skin.SetSize("list macro edit", 250, 200);
  FillMacroRows(skin, "list macro edit", 8);
  edit->selectedRow = 2;
  edit->hoverRow = 4;
  // The macro list starts scrolled, with topRow 1 and a 34-pixel offset.
  edit->topRow = 1;
  edit->scrollOffset = 34;
  _SKIN_ELEMENT* stored = skin.CreateImageElement(0, "list macro 2", EK_LIST, 420, 340, "", 0, 90);
  stored->renameRows = 1;
  skin.SetSize("list macro 2", 300, 120);
  for (int r = 0; r < 3; ++r) skin.AddTreeRow(stored, "Macro " + std::to_string(r), r, 0, 0, r, 0);
  stored->rows[0].marks = {1, 0, 1, 0, 0};
  _SKIN_ELEMENT* empty = skin.CreateImageElement(0, "list empty", EK_LIST, 420, 480, "", 0, 92);
  skin.SetSize("list empty", 300, 60);
  // -1 leaves the empty list with no row selected.
  empty->selectedRow = -1;
  // A tooltip over the first label.
  skin.tooltipText = "Drop a function here";
  skin.tooltipRect = QRectF(480, 76, 170, 26);
  skin.tooltipTicks = 200;
}

// Both callbacks capture skin by reference, so skin must outlive the painter's use of them; in the
// preview tool the painter is declared after the manager and destroyed first. The bool argument is
// ignored. Missing elements only mean fewer holes, and an empty vector is still returned inside
// the optional.
void SetSpotlights(_SKIN_MANAGER& skin, WindowPainter& window) {
  window.SetDragSpotlight(DragHint::Function, [&skin](bool) {
    std::vector<SpotlightHole> holes;
    if (const _SKIN_ELEMENT* list = skin.FindElement("list macro")) {
      holes.push_back(HoleAround(*list, 6));
    }
    // Labels 0..10 match the busy page's eleven. In the gallery only labels 0..4 exist, and label
    // 4 is disabled, so it gets no hole.
    for (int i = 0; i <= 10; ++i) {
      const _SKIN_ELEMENT* label = skin.FindElement("zz_button " + std::to_string(i));
      if (label != nullptr && label->visible != 0 && label->enabled != 0) {
        holes.push_back(HoleAround(*label, 3));
      }
    }
    return std::optional(holes);
  });
  window.SetRecordingSpotlight([&skin](bool) {
    std::vector<SpotlightHole> holes;
    if (const _SKIN_ELEMENT* editor = skin.FindElement("list macro edit")) {
      holes.push_back(HoleAround(*editor, 6));
    }
    return std::optional(holes);
  });
}

}  // namespace vexmo::skin::demo
