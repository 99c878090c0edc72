// Page 2, DPI and tools: the four DPI levels with their X and Y values, the X and Y
// sliders and spin boxes, X-Y independence, angle snapping, report rate and scroll
// acceleration.
#include <array>

#include "pages/element_names.h"
#include "pages/family_layout.h"
#include "pages/page_steps.h"

namespace vexmo::pages::steps {

using namespace skin;

namespace {

constexpr ElementSpec Gauge(std::string_view name, int image, unsigned flags) {
  return {.name = name,
          .kind = EK_PICTURE,
          .page = kPageDpi,
          .x = kDpiGaugeX,
          .y = kDpiGaugeY,
          .normal = image,
          .flags = flags};
}

// All four gauges share one position; only the first starts visible, and the others are created
// with kHidden.
constexpr std::array<ElementSpec, 4> kGauges = {
    Gauge("z_dpi1", kDpiGaugeIds[0], 0),
    Gauge("z_dpi2", kDpiGaugeIds[1], kHidden),
    Gauge("z_dpi3", kDpiGaugeIds[2], kHidden),
    Gauge("z_dpi4", kDpiGaugeIds[3], kHidden),
};

constexpr std::array<ElementSpec, 1> kPicture = {{
    {.name = names::kDpiMouse,
     .kind = EK_PICTURE,
     .page = kPageDpi,
     .x = kDpiPictureX,
     .y = kDpiPictureY,
     .normal = kDefaultDpiPictureId},
}};

// Level 4 at the top, level 1 at the bottom.
constexpr int LevelY(int level) {
  // Level 3 gives y 85 and level 0 gives 85 + 93*3 = 364, so the rows are 93 pixels apart.
  return 85 + 93 * (3 - level);
}

// The level sets the command (30 + level) and the images. Normal and hover use 161 + 2*level,
// while pressed, disabled and selected use 160 + 2*level. For example, level 2 gives command 32,
// normal 165 and pressed 164.
constexpr ElementSpec LevelButton(std::string_view name, int level) {
  return {.name = name,
          .kind = EK_TAB,
          .page = kPageDpi,
          .x = 155,
          .y = LevelY(level),
          .command = 30 + level,
          .normal = 161 + 2 * level,
          .hover = 161 + 2 * level,
          .pressed = 160 + 2 * level,
          .disabled = 160 + 2 * level,
          .selectedImage = 160 + 2 * level};
}

// Column 0 is at x 155 and column 1 at x 250, each 43 pixels below the level's button. For
// example, "static y1" at level 1 lands at (250, 85 + 93*2 + 43) = (250, 314).
constexpr ElementSpec LevelValue(std::string_view name, int level, int column,
                                 std::string_view literal) {
  return {.name = name,
          .kind = EK_LABEL,
          .page = kPageDpi,
          .x = 155 + 95 * column,
          .y = LevelY(level) + 43,
          .width = 95,
          .height = 22,
          .literal = literal,
          .font = 2,
          .textColor = kSoftWhite};
}

// Either the key or the literal gives the text; CreateElements reads the key first.
constexpr ElementSpec Caption(std::string_view name, int x, int y, int width, std::string_view key,
                              std::string_view literal = {}) {
  return {.name = name,
          .kind = EK_LABEL,
          .page = kPageDpi,
          .x = x,
          .y = y,
          .width = width,
          .height = 30,
          .textKey = key,
          .literal = literal,
          .font = 2,
          .textColor = kSoftWhite};
}

// Every slider shares x 441, width 270, track image 154 and the same three colours; only the y,
// command and range differ.
constexpr ElementSpec Slider(std::string_view name, int y, int command, int minimum, int maximum,
                             int step) {
  return {.name = name,
          .kind = EK_SLIDER,
          .page = kPageDpi,
          .x = 441,
          .y = y,
          .width = 270,
          .height = 14,
          .command = command,
          .normal = 154,
          .color2 = kAccent,
          .color3 = kBarFill,
          .color4 = kBorder,
          .minimum = minimum,
          .maximum = maximum,
          .step = step};
}

// The fixed range 90..5040 in steps of 90 matches the range given to both DPI sliders in
// kControls.
constexpr ElementSpec Spin(std::string_view name, int y, int command) {
  return {.name = name,
          .kind = EK_SPIN,
          .page = kPageDpi,
          .x = 730,
          .y = y,
          .width = 110,
          .height = 30,
          .command = command,
          .normal = 295,
          .color2 = kPanelFill,
          .color4 = kAccent,
          .minimum = 90,
          .maximum = 5040,
          .step = 90};
}

// Checkbox images 168 and 169 are the same pair the macro page's record checkbox uses.
constexpr ElementSpec Check(std::string_view name, int y, int command, std::string_view key) {
  return {.name = name,
          .kind = EK_CHECK,
          .page = kPageDpi,
          .x = 410,
          .y = y,
          .width = 520,
          .height = 24,
          .command = command,
          .textKey = key,
          .normal = 168,
          .hover = 169};
}

// The table is created in order: level buttons, X and Y value labels, captions, sliders, spin
// boxes, then the two checkboxes. Commands are 30..33 for levels, 20..23 for the sliders and
// spins, and 40 and 42 for the checks.
constexpr std::array<ElementSpec, 20> kControls = {
    LevelButton("dpi level 1", 0),
    LevelButton("dpi level 2", 1),
    LevelButton("dpi level 3", 2),
    LevelButton("dpi level 4", 3),
    LevelValue("static x0", 0, 0, "X:"),
    LevelValue("static y0", 0, 1, "Y:"),
    LevelValue("static x1", 1, 0, "X:"),
    LevelValue("static y1", 1, 1, "Y:"),
    LevelValue("static x2", 2, 0, "X:"),
    LevelValue("static y2", 2, 1, "Y:"),
    LevelValue("static x3", 3, 0, "X:"),
    LevelValue("static y3", 3, 1, "Y:"),
    Caption(names::kCaptionX, 407, 272, 34, {}, "X:"),
    Caption(names::kCaptionY, 407, 322, 34, {}, "Y:"),
    Slider(names::kDpiX, 280, 20, 90, 5040, 90),
    Slider(names::kDpiY, 330, 21, 90, 5040, 90),
    Spin(names::kDpiXValue, 272, 22),
    Spin(names::kDpiYValue, 322, 23),
    Check(names::kXyIndependent, 375, 40, "msg_str11"),
    Check(names::kAngleSnap, 410, 42, "msg_str18"),
};

// The report-rate slider runs 1..8 and the wheel slider 1..9. Their value labels start with the
// literals "125" and "0" until something writes them.
constexpr std::array<ElementSpec, 6> kRates = {
    Caption(names::kReportCaption, 407, 456, 300, "msg_str12"),
    Slider(names::kReportRate, 498, 24, 1, 8, 1),
    Caption(names::kReportText, 730, 490, 120, {}, "125"),
    Caption(names::kWheelCaption, 407, 546, 300, "msg_str19"),
    Slider(names::kWheelRate, 588, 25, 1, 9, 1),
    Caption(names::kWheelText, 730, 580, 120, {}, "0"),
};

}  // namespace

// Creates all four gauges in one pass, so their pictures are collected together for the prefetch.
void DpiGauges(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kGauges, texts);
}

void DpiPicture(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kPicture, texts);
}

void DpiControls(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kControls, texts);
  // After creation, both spin boxes are set again through MoveSpinBox to their table positions: x
  // 730, and y 272 for X or 322 for Y.
  for (std::string_view spin : {names::kDpiXValue, names::kDpiYValue}) {
    skin.MoveSpinBox(names::Str(spin), 730, spin == names::kDpiXValue ? 272 : 322);
  }
}

// The report and wheel rows go through the same table path as the other DPI controls.
void RateControls(_SKIN_MANAGER& skin, const PageTexts& texts) {
  CreateElements(skin, kRates, texts);
}

}  // namespace vexmo::pages::steps
