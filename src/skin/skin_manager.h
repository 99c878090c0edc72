// The element store and the pointer state of the skinned window, with the
// operations that create, change, draw and drive its elements.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "skin/skin_element.h"
#include "skin/skin_host.h"

namespace vexmo::skin {

// Loads PNG `id` from the resources (":/skin/<id>.png"); null when missing or
// undecodable.
QImage LoadSkinImage(int id);
// Decodes the pictures `ids` on a thread of their own, so that later LoadSkinImage
// calls find them ready; the thread stops between pictures when asked to.
std::jthread PrefetchSkinImages(std::vector<int> ids);

inline constexpr int kFontCount = 14;
inline constexpr int kEditFontCount = 12;
inline constexpr int kIconCount = 20;
// Face of the font tables; the default sans-serif face stands in where it is absent.
inline constexpr const char* kFontFamily = "MS PGothic";

// Pixel size of drawing font `index` (index 0 for one outside the table).
int FontPixelSize(int index);
// Drawing font `index` (font 0 for an index outside the table).
const QFont& SkinFont(int index);
// Font of the in-place edit box for `index` (font 0 outside 0..11).
const QFont& EditFont(int index);

// Supplies text, colour and icon of a macro row; unset, macro rows show their text.
using MacroRowDescriber = std::function<MacroRowLook(const _LIST_ITEM& row)>;
// Size in bytes of macro-table slot `slot`, or none when the slot is unused.
using SlotSizeLookup = std::function<std::optional<int>(int slot)>;

// Where a press on a drag source stands.
enum class DragState : int {
  Idle = 0,
  Pressed = 1,           // pressed on a drag source, not yet moved far enough
  Dragging = 2,          // something is being dragged
  SelectionChanged = 3,  // this press already changed a list selection
};

class _SKIN_MANAGER {
 public:
  explicit _SKIN_MANAGER(SkinHost* host = nullptr);
  _SKIN_MANAGER(const _SKIN_MANAGER&) = delete;
  _SKIN_MANAGER& operator=(const _SKIN_MANAGER&) = delete;
  ~_SKIN_MANAGER();

  void SetHost(SkinHost* host) { host_ = host; }
  SkinHost* host() const { return host_; }

  // --- state (read and written by the window as well) ---
  int interactionEnabled = 1;
  int currentPage = 0;
  int wheelBoost = 0;
  std::int64_t lastWheelTime = -1'000'000;
  _SKIN_ELEMENT* pressedElement = nullptr;
  int pressX = 0, pressY = 0;
  int downX = 0, downY = 0;
  DragState dragState = DragState::Idle;
  _SKIN_ELEMENT* tooltipElement = nullptr;
  _SKIN_ELEMENT* dropTarget = nullptr;
  int spinTicks = 0;
  int clickWindow = 0;
  int spinDirection = 0;
  int clickedRow = -1;
  std::string tooltipText;
  _SKIN_ELEMENT* clickedElement = nullptr;
  _SKIN_ELEMENT* editElement = nullptr;
  int editRow = 0;
  QRectF tooltipRect;
  int tooltipTicks = 0;
  _SKIN_ELEMENT* hoverElement = nullptr;
  std::array<QImage, kIconCount> icons{};
  _SKIN_ELEMENT* capturedElement = nullptr;
  CursorMode cursorMode = kCursorDefault;
  // Word of the end row of lists (language key caption_str9).
  std::string endWord = "End";
  MacroRowDescriber macroRowDescriber;
  SlotSizeLookup slotSizeLookup;

  // --- images ---
  // Loads `ids` into the icon table, at most 20 entries; a missing one stays null.
  void LoadIconTable(const std::vector<int>& ids);

  // --- creation (each returns the new element, stored under `name`) ---
  _SKIN_ELEMENT* CreateImageElement(int normalId, const std::string& name, int kind, int x, int y,
                                    const std::string& text, int page, int commandId,
                                    int visible = 1, int enabled = 1, int hoverId = 0,
                                    int pressedId = 0, int disabledId = 0, int selectedId = 0);
  _SKIN_ELEMENT* CreateSlider(const std::string& name, int page, int x, int y, int width,
                              int height, Argb color2, Argb color3, Argb color4, int thumbId,
                              int disabledId, int commandId);
  _SKIN_ELEMENT* CreateSpinBox(int step, int x, const std::string& name, int page, int y, int width,
                               int height, int minValue, int maxValue, Argb textColor, Argb color2,
                               Argb color3, Argb color4, int commandId, int backgroundId = 0);
  _SKIN_ELEMENT* CreateProgressBar(const std::string& name, int page, int x, int y, int width,
                                   int height, Argb color2, Argb color3, Argb color4);
  _SKIN_ELEMENT* CreateCheckBox(const std::string& name, int page, const std::string& text, int x,
                                int y, int width, int height, Argb textColor, int uncheckedId,
                                int checkedId, int commandId);
  _SKIN_ELEMENT* CreateRadioPanel(const std::string& name, int page, int x, int y, int width,
                                  int height, const std::string& text, Argb textColor, int iconId,
                                  int hoverId, int radioGroup, int commandId);
  _SKIN_ELEMENT* CreateTextLabel(const std::string& name, int page, const std::string& text, int x,
                                 int y, int fontIndex, int width, int height, Argb textColor,
                                 Argb color2, int backgroundId = 0, int visible = 1,
                                 int enabled = 1);
  _SKIN_ELEMENT* CreateCalloutLabel(const std::string& name, int page, int x, int y, int width,
                                    int height, Argb textColor, Argb color2, Argb color3,
                                    Argb color4, const std::string& text, int targetX, int targetY,
                                    int bendX, int bendY, int imageId, int tag, int commandId,
                                    int visible = 1, int enabled = 1);
  _SKIN_ELEMENT* CreateToggleLabel(const std::string& name, int page, int x, int y, int width,
                                   int height, Argb textColor, Argb color2, Argb color3,
                                   Argb color4, const std::string& text, int commandId);

  // --- element operations (unknown names do nothing) ---
  _SKIN_ELEMENT* FindElement(const std::string& name) const;
  void SetEnabled(const std::string& name, int value);
  void SetVisible(const std::string& name, int value);
  void SetSelected(const std::string& name, int value);
  void SetValue(const std::string& name, int value);
  void SetRange(const std::string& name, int max, int step, int min);
  void SetText(const std::string& name, const std::string& text);
  void SetImages(const std::string& name, int normal, int hover, int pressed, int disabled);
  void SetSize(const std::string& name, int width, int height);
  void MoveSpinBox(const std::string& name, int x, int y);
  void SetCalloutPoints(const std::string& name, int tx, int ty, int bx, int by);
  void SelectInGroup(_SKIN_ELEMENT* element);
  void RedrawElement(const std::string& name);
  void DeleteElement(const std::string& name);
  void InvalidateElement(_SKIN_ELEMENT* element);

  // --- list operations ---
  void AddListRow(const std::string& name, int append, int offset, int size,
                  const std::array<std::uint8_t, 4>& code, int extra);
  // Inserts a copy of `row` at `position` (-1 or past the end appends); returns its index,
  // or -1 when `element` is null or the position is negative and not -1.
  int InsertRow(_SKIN_ELEMENT* element, int position, const _LIST_ITEM& row);
  void AddTreeRow(_SKIN_ELEMENT* element, const std::string& text, int id, Argb color, int align,
                  int value, int expanded);
  void ToggleGroup(_SKIN_ELEMENT* element, int row);
  void MoveRow(_SKIN_ELEMENT* element, int from, int to);
  void SelectRowById(const std::string& name, int id, int startEdit);
  void EnsureSelectionVisible(const std::string& name);
  void RenumberRows(_SKIN_ELEMENT* element);

  // --- store walk (creation order; the same order draws and hit-tests) ---
  template <typename F>
  void ForEachElement(F&& visit) const {
    for (const auto& entry : order_) visit(entry.element.get());
  }
  std::size_t ElementCount() const { return order_.size(); }

  // --- rendering ---
  void DrawElements(QPainter& painter);
  bool TooltipShowing() const { return tooltipTicks > 0 && tooltipTicks < 410; }

  // --- pointer and keys ---
  // type 1: mouse (changed/state button bits, bit 0 left, bit 1 right);
  // type 2: wheel (changed = steps, positive scrolls down); type 3: key (state = key code).
  void PointerInput(int changed, int type, int state);
  _SKIN_ELEMENT* HitTest(int x, int y);
  void TrackPointer(int buttons, int x, int y);
  void ReleasePointer(int buttons, int x, int y);
  void ScrollWheel(int steps, int x, int y);
  void KeyInput(int key);
  void CommitEdit();
  void CancelEdit();
  // One 15 ms animation step.
  void AnimationTick();
  bool NeedsAnimation() const;

  // Helpers shared with the window painter.
  bool IsLive(const _SKIN_ELEMENT* e) const {
    return e->visible != 0 && (e->page == -1 || e->page == currentPage);
  }
  bool IsUsable(const _SKIN_ELEMENT* e) const { return IsLive(e) && e->enabled != 0; }
  bool IsInteractive(const _SKIN_ELEMENT* e) const {
    return IsUsable(e) && (interactionEnabled == 1 || e->alwaysActive != 0);
  }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<_SKIN_ELEMENT> element;
  };

  _SKIN_ELEMENT* Store(const std::string& name, std::unique_ptr<_SKIN_ELEMENT> element);
  void Forget(const _SKIN_ELEMENT* element);
  void Invalidate(const QRect& area);
  void Dispatch(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other, SkinEvent event);
  void SetCursor(CursorMode mode);
  void Wake();
  int ListMinTop(const _SKIN_ELEMENT* e) const { return e->macroList != 0 ? 1 : 0; }
  void ClampTop(_SKIN_ELEMENT* e) const;
  void NormaliseSelection(_SKIN_ELEMENT* e) const;
  void RecomputeVisibleRows(_SKIN_ELEMENT* e) const;

  void LeftDown(int x, int y);
  void RightDown(int x, int y);
  bool StartEdit(_SKIN_ELEMENT* e);
  void DeleteKey(_SKIN_ELEMENT* e);
  void InvalidateTooltipBox(int growLeftTop, int growRight, int growBottom);
  void TrackDragStart(int x, int y);
  // The parts of TrackPointer by element kind; each returns whether the pointer is over
  // the interactive part of the element.
  bool TrackButton(_SKIN_ELEMENT* e, bool inside, bool leftDown);
  bool TrackList(_SKIN_ELEMENT* e, bool inside, bool leftDown, int y);
  bool TrackSlider(_SKIN_ELEMENT* e, bool leftDown, int x, int y);
  void TrackHover(_SKIN_ELEMENT* hit);
  void ShowTooltipFor(const _SKIN_ELEMENT* e);

  void DrawImageButton(QPainter& p, _SKIN_ELEMENT* e);
  void DrawCallout(QPainter& p, _SKIN_ELEMENT* e);
  void DrawSlider(QPainter& p, _SKIN_ELEMENT* e);
  void DrawProgressBar(QPainter& p, _SKIN_ELEMENT* e);
  void DrawLabel(QPainter& p, _SKIN_ELEMENT* e);
  void DrawSpinBox(QPainter& p, _SKIN_ELEMENT* e);
  void DrawCheckBox(QPainter& p, _SKIN_ELEMENT* e);
  void DrawRadioPanel(QPainter& p, _SKIN_ELEMENT* e);
  void DrawList(QPainter& p, _SKIN_ELEMENT* e);
  void DrawTooltip(QPainter& p);

  SkinHost* host_;
  std::vector<Entry> order_;
  std::unordered_map<std::string, _SKIN_ELEMENT*> byName_;
  int buttons_ = 0;
};

// Thumb geometry of a slider: left, top, width, height.
QRect SliderThumb(const _SKIN_ELEMENT& e);

}  // namespace vexmo::skin
