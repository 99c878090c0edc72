// Element store, images, fonts, creation and the operations on elements and rows.
#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <future>
#include <mutex>
#include <unordered_map>

#include "skin/skin_manager.h"

namespace vexmo::skin {

namespace {

// Pixel sizes by font index; out-of-range indices in the lookups below fall back to index 0, 15
// px.
constexpr std::array<int, kFontCount> kFontPixelSizes = {15, 15, 14, 20, 32, 16, 20,
                                                         18, 16, 14, 10, 12, 15, 12};

// Uses `kFontFamily` when installed, otherwise a generic sans serif. Sizes are set in pixels, so
// they do not scale with the screen's point-to-pixel ratio.
QFont BaseFont(int pixelSize) {
  QFont font;
  if (QFontDatabase::hasFamily(QString::fromLatin1(kFontFamily))) {
    font.setFamily(QString::fromLatin1(kFontFamily));
  } else {
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// A rectangle given by its corners, right and bottom exclusive.
QRect Corners(int left, int top, int right, int bottom) {
  // Turns exclusive corners into width and height, e.g. Corners(10, 20, 50, 70) is QRect(10, 20,
  // 40, 50). When right is below left the result has negative width, which `isEmpty` reports as
  // empty.
  return QRect(left, top, right - left, bottom - top);
}

std::array<QPoint, 3> Triangle(int ax, int ay, int bx, int by, int cx, int cy) {
  return {QPoint(ax, ay), QPoint(bx, by), QPoint(cx, cy)};
}

// Strip 24, used at creation, centres the arrows 12 px from the right edge, 8 px wide, with tips 2
// px from top and bottom. Any other strip, as `MoveSpinBox` passes 28, centres them 14 px in and
// 12 px wide.
void BuildSpinArrows(_SKIN_ELEMENT* e, int strip) {
  const int h = e->height;
  const int y = e->y;
  if (strip == 24) {
    const int c = e->x + e->width - 12;
    e->upArrow = Triangle(c, y + 2, c - 4, y + h / 2 - 8, c + 4, y + h / 2 - 8);
    e->downArrow = Triangle(c, y + h - 2, c - 4, y + h / 2 + 8, c + 4, y + h / 2 + 8);
  } else {
    const int c = e->x + e->width - 14;
    e->upArrow = Triangle(c, y + 4, c - 6, y + h / 2 - 2, c + 6, y + h / 2 - 2);
    e->downArrow = Triangle(c, y + h - 5, c - 6, y + h / 2 + 2, c + 6, y + h / 2 + 2);
  }
}

QImage LoadOrNull(int id) {
  // Id 0 means no picture: a null image comes back without touching the cache, and draw code tests
  // for null.
  return id == 0 ? QImage() : LoadSkinImage(id);
}

// A fresh element of `kind` with its page and rectangle.
std::unique_ptr<_SKIN_ELEMENT> Placed(int kind, int page, int x, int y, int width, int height) {
  auto e = std::make_unique<_SKIN_ELEMENT>();
  e->kind = kind;
  e->page = page;
  e->x = x;
  e->y = y;
  e->width = width;
  e->height = height;
  return e;
}

void SetColours(_SKIN_ELEMENT& e, Argb color2, Argb color3, Argb color4) {
  // Only `color2`, `color3` and `color4` are set; text colour is set separately by callers.
  e.color2 = color2;
  e.color3 = color3;
  e.color4 = color4;
}

}  // namespace

QImage LoadSkinImage(int id) {
  // Many elements share a picture: each is decoded once, and the copies share its
  // pixels. The first caller of an id decodes it outside the lock; callers of the
  // same id meanwhile wait for that result, callers of other ids do not.
  static std::mutex lock;
  static std::unordered_map<int, std::shared_future<QImage>> decoded;
  // The promise is only fulfilled when this call inserts the id; otherwise it is dropped unused.
  std::promise<QImage> claim;
  std::shared_future<QImage> result;
  {
    std::lock_guard guard(lock);
    const auto found = decoded.find(id);
    if (found != decoded.end()) {
      result = found->second;
    } else {
      // The entry goes in before decoding, so a concurrent caller of the same id finds it and
      // blocks in `get` until `set_value` below.
      decoded.emplace(id, claim.get_future().share());
    }
  }
  if (result.valid()) return result.get();
  // A failed load yields a null image, which is stored like any result, so a missing id is not
  // retried.
  QImage image(QStringLiteral(":/skin/%1.png").arg(id));
  // Premultiplied ARGB32 is the format QPainter draws fastest, so conversion happens once here
  // rather than on each paint.
  if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  claim.set_value(image);
  return image;
}

std::jthread PrefetchSkinImages(std::vector<int> ids) {
  // The ids move into the thread. A stop request, which destroying the returned jthread also makes
  // before joining, takes effect between ids, after the current decode. Decoded pictures land in
  // the shared cache, so later calls return at once or wait on a decode in progress.
  return std::jthread([ids = std::move(ids)](const std::stop_token& stop) {
    for (int id : ids) {
      if (stop.stop_requested()) return;
      LoadSkinImage(id);
    }
  });
}

int FontPixelSize(int index) {
  if (index < 0 || index >= kFontCount) index = 0;
  return kFontPixelSizes[static_cast<std::size_t>(index)];
}

const QFont& SkinFont(int index) {
  // Built on the first call with thread-safe static initialisation; the returned reference stays
  // valid for the life of the program.
  static const std::vector<QFont> fonts = [] {
    std::vector<QFont> table;
    for (int size : kFontPixelSizes) table.push_back(BaseFont(size));
    return table;
  }();
  if (index < 0 || index >= kFontCount) index = 0;
  return fonts[static_cast<std::size_t>(index)];
}

const QFont& EditFont(int index) {
  static const std::vector<QFont> fonts = [] {
    std::vector<QFont> table;
    for (int i = 0; i < kEditFontCount; ++i) {
      QFont font = BaseFont(kFontPixelSizes[static_cast<std::size_t>(i)]);
      // Only edit fonts 7 and 8 are marked fixed pitch.
      font.setFixedPitch(i == 7 || i == 8);
      table.push_back(font);
    }
    return table;
  }();
  if (index < 0 || index >= kEditFontCount) index = 0;
  return fonts[static_cast<std::size_t>(index)];
}

QRect SliderThumb(const _SKIN_ELEMENT& e) {
  // A range of 1 when max equals min avoids dividing by zero. The thumb centres on the value's
  // position, e.g. min 0, max 100, value 50, width 200, x 10 and thumb width 20 give tx 100.
  const int range = e.maxValue == e.minValue ? 1 : e.maxValue - e.minValue;
  const int tw = e.images[0].width();
  const int th = e.images[0].height();
  const int tx = (e.value - e.minValue) * e.width / range + e.x - tw / 2;
  const int ty = e.y + e.height / 2 - th / 2;
  return QRect(tx, ty, tw, th);
}

_SKIN_MANAGER::_SKIN_MANAGER(SkinHost* host) : host_(host) {
  // `host_` may be null; every forwarding method below checks it.
  byName_.reserve(200);
}

_SKIN_MANAGER::~_SKIN_MANAGER() = default;

// Fills icon slots in order and stops at a -1 id or once every slot is used; later slots keep
// their earlier pictures.
void _SKIN_MANAGER::LoadIconTable(const std::vector<int>& ids) {
  std::size_t slot = 0;
  for (int id : ids) {
    if (id == -1 || slot >= icons.size()) break;
    icons[slot++] = LoadSkinImage(id);
  }
}

void _SKIN_MANAGER::Invalidate(const QRect& area) {
  // Empty areas, such as a Corners rectangle whose right lies left of its left, are dropped before
  // reaching the host.
  if (host_ != nullptr && !area.isEmpty()) host_->Invalidate(area);
}

void _SKIN_MANAGER::Dispatch(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other,
                             SkinEvent event) {
  if (host_ != nullptr) host_->Dispatch(commandId, element, other, event);
}

void _SKIN_MANAGER::SetCursor(CursorMode mode) {
  // The mode is recorded even without a host.
  cursorMode = mode;
  if (host_ != nullptr) host_->SetCursorMode(mode);
}

void _SKIN_MANAGER::Wake() {
  // The host is asked to animate only when `NeedsAnimation` reports there is something to animate.
  if (host_ != nullptr && NeedsAnimation()) host_->WakeAnimation();
}

// `order_` owns the elements and sets draw order; `byName_` maps names to the same raw pointers.
// The returned pointer stays valid until the element is deleted or replaced under its name.
_SKIN_ELEMENT* _SKIN_MANAGER::Store(const std::string& name,
                                    std::unique_ptr<_SKIN_ELEMENT> element) {
  _SKIN_ELEMENT* raw = element.get();
  auto found = byName_.find(name);
  if (found != byName_.end()) {
    // A later element of the same name replaces the earlier one everywhere.
    _SKIN_ELEMENT* old = found->second;
    Forget(old);
    // Relies on every `byName_` entry having its element in `order_`, which `Store` and
    // `DeleteElement` keep in step. Erasing the entry destroys the old element.
    order_.erase(std::find_if(order_.begin(), order_.end(),
                              [old](const Entry& e) { return e.element.get() == old; }));
  }
  order_.push_back(Entry{name, std::move(element)});
  byName_[name] = raw;
  return raw;
}

// Drops every reference the pointer state holds to an element about to go away.
void _SKIN_MANAGER::Forget(const _SKIN_ELEMENT* element) {
  // Clears any of the seven pointer fields that refer to the element, so none is left pointing at
  // freed memory.
  for (_SKIN_ELEMENT** ref : {&pressedElement, &tooltipElement, &dropTarget, &clickedElement,
                              &editElement, &hoverElement, &capturedElement}) {
    if (*ref == element) *ref = nullptr;
  }
}

// ---------------------------------------------------------------- creation

_SKIN_ELEMENT* _SKIN_MANAGER::CreateImageElement(int normalId, const std::string& name, int kind,
                                                 int x, int y, const std::string& text, int page,
                                                 int commandId, int visible, int enabled,
                                                 int hoverId, int pressedId, int disabledId,
                                                 int selectedId) {
  auto e = std::make_unique<_SKIN_ELEMENT>();
  e->kind = kind;
  e->x = x;
  e->y = y;
  e->text = text;
  e->page = page;
  e->commandId = commandId;
  e->visible = visible;
  e->enabled = enabled;
  e->images[0] = LoadOrNull(normalId);
  // Each missing state picture, whether id 0 or a failed load, becomes a copy of the normal
  // picture, so slots 1 to 4 are non-null whenever slot 0 is.
  const std::array<int, 4> others = {hoverId, pressedId, disabledId, selectedId};
  for (std::size_t i = 0; i < others.size(); ++i) {
    QImage image = LoadOrNull(others[i]);
    e->images[i + 1] = image.isNull() ? e->images[0] : image;
  }
  // Size comes from the normal picture, or 100 by 32 without one.
  if (e->images[0].isNull()) {
    e->width = 100;
    e->height = 32;
  } else {
    e->width = e->images[0].width();
    e->height = e->images[0].height();
  }
  if (kind == EK_LIST) {
    e->fontIndex = 8;
    RecomputeVisibleRows(e.get());
  }
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateSlider(const std::string& name, int page, int x, int y,
                                           int width, int height, Argb color2, Argb color3,
                                           Argb color4, int thumbId, int disabledId,
                                           int commandId) {
  auto e = Placed(EK_SLIDER, page, x, y, width, height);
  SetColours(*e, color2, color3, color4);
  e->images[0] = LoadOrNull(thumbId);
  e->images[3] = LoadOrNull(disabledId);
  e->commandId = commandId;
  // Sliders start at value 50; their range keeps the element's defaults until `SetRange`.
  e->value = 50;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateSpinBox(int step, int x, const std::string& name, int page,
                                            int y, int width, int height, int minValue,
                                            int maxValue, Argb textColor, Argb color2, Argb color3,
                                            Argb color4, int commandId, int backgroundId) {
  auto e = Placed(EK_SPIN, page, x, y, width, height);
  e->step = step;
  e->minValue = minValue;
  e->minLimit = minValue;
  e->maxValue = maxValue;
  e->textColor = textColor;
  SetColours(*e, color2, color3, color4);
  e->commandId = commandId;
  // Starts mid-range, rounded toward zero to a multiple of the step, e.g. 0 to 25 with step 5
  // gives 12 and then 10. A zero step skips the rounding to avoid dividing by zero.
  const int middle = (minValue + maxValue) / 2;
  e->value = step != 0 ? middle / step * step : middle;
  e->images[0] = LoadOrNull(backgroundId);
  // A background picture overrides the given size, and the arrows are built afterwards because
  // they depend on width and height.
  if (!e->images[0].isNull()) {
    e->width = e->images[0].width();
    e->height = e->images[0].height();
  }
  BuildSpinArrows(e.get(), 24);
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateProgressBar(const std::string& name, int page, int x, int y,
                                                int width, int height, Argb color2, Argb color3,
                                                Argb color4) {
  auto e = Placed(EK_PROGRESS, page, x, y, width, height);
  SetColours(*e, color2, color3, color4);
  e->progress = 0.5;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateCheckBox(const std::string& name, int page,
                                             const std::string& text, int x, int y, int width,
                                             int height, Argb textColor, int uncheckedId,
                                             int checkedId, int commandId) {
  auto e = Placed(EK_CHECK, page, x, y, width, height);
  e->text = text;
  e->textColor = textColor;
  e->images[0] = LoadOrNull(uncheckedId);
  e->images[1] = LoadOrNull(checkedId);
  e->commandId = commandId;
  e->fontIndex = 2;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateRadioPanel(const std::string& name, int page, int x, int y,
                                               int width, int height, const std::string& text,
                                               Argb textColor, int iconId, int hoverId,
                                               int radioGroup, int commandId) {
  auto e = Placed(EK_RADIO, page, x, y, width, height);
  e->text = text;
  e->textColor = textColor;
  e->images[0] = LoadOrNull(iconId);
  e->images[1] = LoadOrNull(hoverId);
  e->radioGroup = radioGroup;
  e->commandId = commandId;
  e->fontIndex = 7;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateTextLabel(const std::string& name, int page,
                                              const std::string& text, int x, int y, int fontIndex,
                                              int width, int height, Argb textColor, Argb color2,
                                              int backgroundId, int visible, int enabled) {
  auto e = Placed(EK_LABEL, page, x, y, width, height);
  e->text = text;
  e->fontIndex = fontIndex;
  e->textColor = textColor;
  e->secondTextColor = textColor;
  e->color2 = color2;
  e->images[0] = LoadOrNull(backgroundId);
  e->visible = visible;
  e->enabled = enabled;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateCalloutLabel(const std::string& name, int page, int x, int y,
                                                 int width, int height, Argb textColor, Argb color2,
                                                 Argb color3, Argb color4, const std::string& text,
                                                 int targetX, int targetY, int bendX, int bendY,
                                                 int imageId, int tag, int commandId, int visible,
                                                 int enabled) {
  auto e = Placed(EK_CALLOUT, page, x, y, width, height);
  e->textColor = textColor;
  SetColours(*e, color2, color3, color4);
  e->text = text;
  // Target x and y, then bend x and y; a bend x of -1 selects the leader line without a bend.
  e->linePoints = {targetX, targetY, bendX, bendY};
  e->images[0] = LoadOrNull(imageId);
  e->tag = tag;
  e->commandId = commandId;
  e->visible = visible;
  e->enabled = enabled;
  return Store(name, std::move(e));
}

_SKIN_ELEMENT* _SKIN_MANAGER::CreateToggleLabel(const std::string& name, int page, int x, int y,
                                                int width, int height, Argb textColor, Argb color2,
                                                Argb color3, Argb color4, const std::string& text,
                                                int commandId) {
  auto e = Placed(EK_TOGGLE, page, x, y, width, height);
  e->textColor = textColor;
  SetColours(*e, color2, color3, color4);
  e->text = text;
  e->commandId = commandId;
  return Store(name, std::move(e));
}

// ---------------------------------------------------------------- element operations

_SKIN_ELEMENT* _SKIN_MANAGER::FindElement(const std::string& name) const {
  // Unknown names give nullptr, so every setter below silently does nothing for them.
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

void _SKIN_MANAGER::SetEnabled(const std::string& name, int value) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->enabled = value;
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::SetVisible(const std::string& name, int value) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->visible = value;
    InvalidateElement(e);
  }
}

// `SetSelected` and `SetValue` skip the repaint when nothing changed; the other setters always
// repaint.
void _SKIN_MANAGER::SetSelected(const std::string& name, int value) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr || e->selected == value) return;
  e->selected = value;
  InvalidateElement(e);
}

void _SKIN_MANAGER::SetValue(const std::string& name, int value) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr || e->value == value) return;
  e->value = value;
  InvalidateElement(e);
}

// Arguments come in max, step, min order. The value and `minLimit` are reset to the new minimum.
void _SKIN_MANAGER::SetRange(const std::string& name, int max, int step, int min) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->maxValue = max;
    e->step = step;
    e->minValue = min;
    e->minLimit = min;
    e->value = min;
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::SetText(const std::string& name, const std::string& text) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->text = text;
    InvalidateElement(e);
  }
}

// Reloads slots 0 to 3 only, so the selected picture in slot 4 is untouched. Unlike creation,
// missing ids leave null slots, and the size is not updated.
void _SKIN_MANAGER::SetImages(const std::string& name, int normal, int hover, int pressed,
                              int disabled) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    const std::array<int, 4> ids = {normal, hover, pressed, disabled};
    for (std::size_t i = 0; i < ids.size(); ++i) e->images[i] = LoadOrNull(ids[i]);
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::RecomputeVisibleRows(_SKIN_ELEMENT* e) const {
  // Counts a partial row at the bottom, e.g. height 199 and row height 20 give 200/20 + 1 = 11; a
  // non-positive row height gives 1.
  e->visibleRows = e->rowHeight > 0 ? (e->height + 1) / e->rowHeight + 1 : 1;
}

void _SKIN_MANAGER::SetSize(const std::string& name, int width, int height) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->width = width;
    e->height = height;
    RecomputeVisibleRows(e);
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::MoveSpinBox(const std::string& name, int x, int y) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    // Invalidating before and after the move repaints both the old and new positions. The arrows
    // use strip 28, not the 24 used at creation.
    InvalidateElement(e);
    e->x = x;
    e->y = y;
    BuildSpinArrows(e, 28);
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::SetCalloutPoints(const std::string& name, int tx, int ty, int bx, int by) {
  if (_SKIN_ELEMENT* e = FindElement(name)) {
    e->linePoints = {tx, ty, bx, by};
    InvalidateElement(e);
  }
}

void _SKIN_MANAGER::SelectInGroup(_SKIN_ELEMENT* element) {
  if (element == nullptr) return;
  InvalidateElement(element);
  // Group 0 means no group, yet the element is still marked selected. Other callouts and radio
  // panels in the group are deselected; hidden ones are not repainted.
  if (element->radioGroup != 0) {
    for (const Entry& entry : order_) {
      _SKIN_ELEMENT* other = entry.element.get();
      if (other == element || other->radioGroup != element->radioGroup) continue;
      if (other->kind != EK_CALLOUT && other->kind != EK_RADIO) continue;
      other->selected = 0;
      if (other->visible != 0) InvalidateElement(other);
    }
  }
  element->selected = 1;
}

void _SKIN_MANAGER::RedrawElement(const std::string& name) {
  if (_SKIN_ELEMENT* e = FindElement(name)) InvalidateElement(e);
}

void _SKIN_MANAGER::DeleteElement(const std::string& name) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr) return;
  // Order matters: the area is invalidated while the geometry still exists, `Forget` clears the
  // pointer fields, and erasing from `order_` destroys the element. Raw pointers held elsewhere
  // become dangling.
  InvalidateElement(e);
  Forget(e);
  byName_.erase(name);
  order_.erase(std::find_if(order_.begin(), order_.end(),
                            [e](const Entry& entry) { return entry.element.get() == e; }));
}

void _SKIN_MANAGER::InvalidateElement(_SKIN_ELEMENT* e) {
  if (e == nullptr) return;
  // Before repainting, a list's top row is raised to at least `ListMinTop`.
  if (e->kind == EK_LIST && e->topRow < ListMinTop(e)) e->topRow = ListMinTop(e);
  switch (e->kind) {
    case EK_SLIDER: {
      const int th = e->images[0].height();
      const int t = e->y + e->height / 2 - th / 2;
      // The slider area extends past the track (8 px left, 40 px right and below) so an
      // overhanging thumb is included.
      Invalidate(Corners(e->x - 8, t, e->x + e->width + 40, t + th + 40));
      return;
    }
    case EK_RADIO:
      Invalidate(Corners(e->x - 20, e->y, e->x + e->width + 30, e->y + e->height + 50));
      return;
    // A callout repaints its box, the leader line's bounding box with 6 px of margin for the 3 px
    // pen, an image-sized area around the bend point, and a vertical band where the panel line
    // runs.
    case EK_CALLOUT: {
      Invalidate(QRect(e->x, e->y, e->width + 1, e->height + 1));
      const auto [tx, ty, bx, by] = e->linePoints;
      const int mid = e->y + e->height / 2;
      const int left = std::min(tx, e->x + e->width);
      const int right = std::max(tx, e->x + e->width);
      const int top = std::min({ty, by, mid});
      const int bottom = std::max({ty, by, mid});
      Invalidate(Corners(left - 6, top - 6, right + 6, bottom + 6));
      if (!e->images[0].isNull()) {
        const int iw = e->images[0].width();
        const int ih = e->images[0].height();
        Invalidate(QRect(bx - 4, by - 4, iw + 8, ih + 8));
        Invalidate(Corners(e->x + iw, 40, e->x + iw + 36, 700));
      }
      return;
    }
    default:
      Invalidate(QRect(e->x, e->y, e->width + 1, e->height + 1));
  }
}

// ---------------------------------------------------------------- list operations

void _SKIN_MANAGER::ClampTop(_SKIN_ELEMENT* e) const {
  // Keeps `topRow` at or below the last row index, but never below `ListMinTop`, which wins a
  // conflict because the max is applied last, as for an empty list.
  e->topRow = std::max(std::min(e->topRow, e->rowCount() - 1), ListMinTop(e));
}

void _SKIN_MANAGER::AddListRow(const std::string& name, int append, int offset, int size,
                               const std::array<std::uint8_t, 4>& code, int extra) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr) return;
  _LIST_ITEM row;
  row.text = "code";
  row.offset = offset;
  row.size = size;
  row.code = code;
  row.extra = extra;
  const int n = e->rowCount();
  int at = n;
  // Inserts after the selection unless `append` is 1, the list has exactly one row, the selection
  // is the last row, or no row is selected; otherwise appends. E.g. 5 rows with row 2 selected
  // inserts at 3.
  if (n != 1 && e->selectedRow != n - 1 && append != 1 && e->hasRow(e->selectedRow)) {
    at = e->selectedRow + 1;
  }
  e->rows.insert(e->rows.begin() + at, row);
  e->selectedRow = at;
  // Keeps the new row within visibleRows - 2 of the top, e.g. 11 visible rows, top 0 and row 12
  // selected move the top to 3.
  if (e->selectedRow > e->topRow + e->visibleRows - 2) {
    e->topRow = e->selectedRow - e->visibleRows + 2;
  }
  ClampTop(e);
  e->scrollOffset = e->topRow * e->rowHeight;
  // Renumbering rewrites every offset after the first, so the given offset survives only when the
  // list was empty.
  RenumberRows(e);
  InvalidateElement(e);
}

int _SKIN_MANAGER::InsertRow(_SKIN_ELEMENT* element, int position, const _LIST_ITEM& row) {
  // Position -1 or any past the end appends; null or anything below -1 returns -1. The return
  // value is the index used. There is no repaint or renumbering.
  if (element == nullptr || position < -1) return -1;
  if (position == -1 || position >= element->rowCount()) {
    element->rows.push_back(row);
    return element->rowCount() - 1;
  }
  element->rows.insert(element->rows.begin() + position, row);
  return position;
}

void _SKIN_MANAGER::AddTreeRow(_SKIN_ELEMENT* element, const std::string& text, int id, Argb color,
                               int align, int value, int expanded) {
  if (element == nullptr) return;
  _LIST_ITEM row;
  row.text = text;
  row.id = id;
  row.color = color;
  row.align = align;
  row.value = value;
  row.expanded = expanded;
  // Every row goes into `allRows`, the full copy, with its index there. Group rows are level 0 and
  // others level 1.
  row.level = IsGroupText(text) ? 0 : 1;
  row.allIndex = static_cast<int>(element->allRows.size());
  element->allRows.push_back(row);
  // A row is shown when the list is not a tree, when it is a group, or when the nearest group
  // above it in the visible rows is expanded. Rows before any group stay hidden in a tree.
  bool shown = element->treeList == 0 || row.level == 0;
  if (!shown) {
    auto group = std::find_if(element->rows.rbegin(), element->rows.rend(),
                              [](const _LIST_ITEM& r) { return IsGroupText(r.text); });
    shown = group != element->rows.rend() && group->expanded != 0;
  }
  if (shown) element->rows.push_back(row);
}

void _SKIN_MANAGER::ToggleGroup(_SKIN_ELEMENT* element, int row) {
  if (element == nullptr || element->treeList != 1 || element->kind != EK_LIST) return;
  if (!element->hasRow(row)) return;
  _LIST_ITEM& group = element->rows[static_cast<std::size_t>(row)];
  if (!IsGroupText(group.text)) return;
  const int g = group.allIndex;
  const bool known = g >= 0 && g < static_cast<int>(element->allRows.size());
  const auto after = element->rows.begin() + row + 1;
  // Collapsing removes the rows after the group until the next one at the same or a shallower
  // level. Expanding copies children back from `allRows` starting after the group's index, so the
  // visible rows take the stored copies. An unknown index only flips the flag.
  if (group.expanded != 0) {
    group.expanded = 0;
    if (known) element->allRows[static_cast<std::size_t>(g)].expanded = 0;
    const int level = group.level;
    auto end = std::find_if(after, element->rows.end(),
                            [level](const _LIST_ITEM& r) { return r.level <= level; });
    element->rows.erase(after, end);
  } else {
    group.expanded = 1;
    if (known) {
      element->allRows[static_cast<std::size_t>(g)].expanded = 1;
      const int level = group.level;
      std::vector<_LIST_ITEM> children;
      for (std::size_t i = static_cast<std::size_t>(g) + 1; i < element->allRows.size(); ++i) {
        if (element->allRows[i].level <= level) break;
        children.push_back(element->allRows[i]);
      }
      element->rows.insert(element->rows.begin() + row + 1, children.begin(), children.end());
    }
  }
  InvalidateElement(element);
}

void _SKIN_MANAGER::MoveRow(_SKIN_ELEMENT* element, int from, int to) {
  // `to` may equal the row count to move a row to the end. It indexes the list before removal,
  // hence the decrement: A B C D moving 0 to 3 gives B C A D.
  if (element == nullptr || !element->hasRow(from) || to < 0 || to > element->rowCount()) return;
  _LIST_ITEM row = element->rows[static_cast<std::size_t>(from)];
  element->rows.erase(element->rows.begin() + from);
  if (to > from) --to;
  element->rows.insert(element->rows.begin() + to, row);
}

void _SKIN_MANAGER::SelectRowById(const std::string& name, int id, int startEdit) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr) return;
  // Matches the first non-group row with the id.
  auto found = std::find_if(e->rows.begin(), e->rows.end(), [id](const _LIST_ITEM& r) {
    return r.id == id && !IsGroupText(r.text);
  });
  if (found == e->rows.end()) return;
  e->selectedRow = static_cast<int>(found - e->rows.begin());
  // Scrolls so the row lies between the top and visibleRows - 2 below it; editing starts only
  // after the repaint request.
  if (e->selectedRow > e->topRow + e->visibleRows - 2) {
    e->topRow = e->selectedRow - e->visibleRows + 2;
  }
  if (e->selectedRow < e->topRow) e->topRow = e->selectedRow;
  e->scrollOffset = e->topRow * e->rowHeight;
  InvalidateElement(e);
  if (startEdit == 1) StartEdit(e);
}

void _SKIN_MANAGER::EnsureSelectionVisible(const std::string& name) {
  _SKIN_ELEMENT* e = FindElement(name);
  if (e == nullptr || e->kind != EK_LIST) return;
  if (e->topRow + e->visibleRows - 2 < e->selectedRow) {
    e->topRow = e->selectedRow - e->visibleRows + 2;
  } else if (e->selectedRow <= e->topRow) {
    e->topRow = e->selectedRow - 1;
  }
  ClampTop(e);
  e->scrollOffset = e->topRow * e->rowHeight;
  InvalidateElement(e);
}

void _SKIN_MANAGER::RenumberRows(_SKIN_ELEMENT* element) {
  // Macro lists only: each offset is the previous offset plus the previous size, e.g. 0 with size
  // 3 gives 3, then size 2 gives 5. The first row keeps its own offset.
  if (element == nullptr || element->macroList == 0) return;
  for (std::size_t i = 1; i < element->rows.size(); ++i) {
    element->rows[i].offset = element->rows[i - 1].offset + element->rows[i - 1].size;
  }
  InvalidateElement(element);
}

}  // namespace vexmo::skin
