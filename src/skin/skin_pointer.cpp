// Pointer, wheel and key handling, in-place editing and the animation tick.
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "skin/skin_manager.h"
#include "skin/typed_number.h"

namespace vexmo::skin {

namespace {

// Key codes compared against the value KeyInput receives. kLeft and kRight below are bits of the
// button masks that PointerInput gets.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kKeyDelete = 46;
constexpr int kLeft = 1;
constexpr int kRight = 2;

// Point inside the corners (left, top)-(right, bottom), right and bottom exclusive.
bool InCorners(int px, int py, int left, int top, int right, int bottom) {
  // Callers that want the far edge pixel included pass width + 1. For example, x = 10 and width =
  // 20 give right = 31, so column 30 still counts.
  return px >= left && px < right && py >= top && py < bottom;
}

// The hit box is the box image, centred vertically in the element. For example, y = 100, height =
// 30 and an image height of 16 give a top of 107 and a rectangle height of 17. The + 1 keeps
// QRect::contains true on the far edge pixel.
QRect CheckBoxArea(const _SKIN_ELEMENT& e) {
  const int ih = e.images[0].height();
  return QRect(e.x, e.y + (e.height - ih) / 2, e.images[0].width() + 1, ih + 1);
}

// Row of a list under a client y coordinate.
int RowAt(const _SKIN_ELEMENT& e, int py) {
  // Rows are counted from topRow, not from scrollOffset. A rowHeight of zero returns topRow
  // instead of dividing by zero. The result is not checked against the row count, so callers test
  // hasRow. Division truncates toward zero, so a point less than one row above the list still maps
  // to topRow.
  return e.rowHeight > 0 ? e.topRow + (py - e.y) / e.rowHeight : e.topRow;
}

bool IsWait(const _LIST_ITEM& row) {
  // Wait rows are recognised by their first code byte alone.
  return row.code[0] == kOpWaitShort || row.code[0] == kOpWaitLong;
}

QRect TooltipBox(const QRectF& r, int growLeftTop, int growRight, int growBottom) {
  // QRect(QPoint, QPoint) includes its bottom-right point, hence the - 1. For example, a box of
  // (10, 20, 50 x 30) grown by 3, 3, 2 spans (7, 17) to (62, 51).
  const QRect box = r.toRect();
  return QRect(
      QPoint(box.left() - growLeftTop, box.top() - growLeftTop),
      QPoint(box.left() + box.width() + growRight - 1, box.top() + box.height() + growBottom - 1));
}

}  // namespace

// ---------------------------------------------------------------- hit testing

_SKIN_ELEMENT* _SKIN_MANAGER::HitTest(int x, int y) {
  // spinDirection is cleared on every call, so it stays non-zero only after a hit on a spin arrow.
  // The first usable element in order_ that contains the point wins.
  spinDirection = 0;
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (!IsUsable(e) || e->kind == EK_PICTURE || e->kind == EK_LABEL || e->kind == EK_PROGRESS) {
      continue;
    }
    switch (e->kind) {
      case EK_SLIDER: {
        // A slider is only hit on its thumb.
        const QRect t = SliderThumb(*e);
        if (InCorners(x, y, t.x(), t.y(), t.x() + t.width() + 1, t.y() + t.height() + 1)) return e;
        break;
      }
      case EK_SPIN: {
        // Each arrow zone is a 12-px column centred on the up arrow's x. The up zone ends 6 px
        // above the middle and the down zone starts 6 px below it. With y = 100 and height = 40,
        // up covers rows 100..113 and down covers rows 126..139. The band between them hits
        // nothing, and the search moves on.
        const int c = e->upArrow[0].x();
        if (InCorners(x, y, c - 6, e->y, c + 6, e->y + e->height / 2 - 6)) {
          spinDirection = 1;
          // A zero tick count makes AnimationTick step the value on its very next tick.
          spinTicks = 0;
          return e;
        }
        if (InCorners(x, y, c - 6, e->y + e->height / 2 + 6, c + 6, e->y + e->height)) {
          spinDirection = -1;
          spinTicks = 0;
          return e;
        }
        break;
      }
      case EK_CHECK:
        if (CheckBoxArea(*e).contains(x, y)) return e;
        break;
      default:
        // The bottom bound reaches one row further than the outline drawn at y + height.
        if (InCorners(x, y, e->x, e->y, e->x + e->width + 1, e->y + e->height + 2)) return e;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- entry point

void _SKIN_MANAGER::PointerInput(int changed, int type, int state) {
  // type 1 is a button change, 2 is the wheel (changed carries the steps) and 3 is a key (state
  // carries the key). The press handlers run before buttons_ takes the new mask, and TrackPointer
  // runs after it, so tracking sees the new mask.
  const QPoint at = host_ != nullptr ? host_->PointerPosition() : QPoint();
  if (type == 1) {
    // A press is a button whose bit is set both in changed and in the new state.
    if ((changed & kLeft) != 0 && (state & kLeft) != 0) LeftDown(at.x(), at.y());
    if ((changed & kRight) != 0 && (state & kRight) != 0) RightDown(at.x(), at.y());
    if ((changed & kLeft) != 0 && (state & kLeft) == 0) ReleasePointer(state, at.x(), at.y());
    buttons_ = state;
    TrackPointer(buttons_, at.x(), at.y());
  } else if (type == 2) {
    // Wheel and key events in the background return before Wake.
    if (host_ == nullptr || !host_->IsForeground()) return;
    ScrollWheel(changed, at.x(), at.y());
    TrackPointer(buttons_, at.x(), at.y());
  } else if (type == 3) {
    if (host_ == nullptr || !host_->IsForeground()) return;
    KeyInput(state);
  }
  Wake();
}

// ---------------------------------------------------------------- presses

void _SKIN_MANAGER::LeftDown(int x, int y) {
  // A left press outside an open edit box only commits the edit; the press is not otherwise
  // handled.
  if (host_ != nullptr && host_->EditBoxVisible() && !host_->EditBoxArea().contains(x, y)) {
    CommitEdit();
    return;
  }
  _SKIN_ELEMENT* h = HitTest(x, y);
  const bool isList = h != nullptr && h->kind == EK_LIST;
  const int r = isList ? RowAt(*h, y) : -1;
  // A second press counts only on the same element while clickWindow runs; AnimationTick clears
  // clickedElement when it expires. In a list it must also hit the same existing row, above the
  // last two visible rows and not above the list's top.
  bool second = false;
  if (h != nullptr && h == clickedElement) {
    second = !isList || (r == clickedRow && r < h->rowCount() &&
                         r <= h->topRow + h->visibleRows - 2 && y >= h->y);
  } else {
    // Only a press on another element restarts the 30-tick window, so a repeated press on the same
    // element does not extend it.
    clickWindow = 30;
  }
  // Group rows of a tree list toggle on every press, the first one included.
  if (isList && h->treeList != 0 && h->hasRow(r) &&
      IsGroupText(h->rows[static_cast<std::size_t>(r)].text)) {
    ToggleGroup(h, r);
  }
  // Storing nullptr here ends any pending double click.
  clickedElement = h;
  capturedElement = h;
  if (h == nullptr) return;
  if (h != pressedElement) {
    InvalidateElement(pressedElement);
    InvalidateElement(h);
    pressedElement = h;
  }
  // The press point and row are kept so that TrackDragStart can measure movement from them.
  if (h->dragSource != 0) {
    clickedRow = r;
    pressX = x;
    pressY = y;
    dragState = DragState::Pressed;
  }
  downX = x;
  downY = y;
  if (h->kind == EK_SPIN) InvalidateElement(h);
  if (h->kind == EK_RADIO) SelectInGroup(h);
  // A second press on an editable element opens the editor. If the element is not editable or
  // StartEdit refuses, it becomes a double click. Clearing clickedElement makes a third press
  // start a new pair.
  if (second) {
    if (h->editable == 0 || !StartEdit(h)) Dispatch(h->commandId, h, nullptr, SE_DOUBLE_CLICK);
    clickedElement = nullptr;
  }
}

// Unlike LeftDown, a right press outside the edit box hides it without committing and then carries
// on as a normal press. In a list, the selection moves to the row under the pointer, with no range
// check and no dispatch.
void _SKIN_MANAGER::RightDown(int x, int y) {
  if (host_ != nullptr && host_->EditBoxVisible() && !host_->EditBoxArea().contains(x, y)) {
    host_->HideEditBox();
    clickedElement = nullptr;
    capturedElement = nullptr;
  }
  _SKIN_ELEMENT* h = HitTest(x, y);
  capturedElement = h;
  if (h != pressedElement) {
    InvalidateElement(pressedElement);
    InvalidateElement(h);
    pressedElement = h;
  }
  if (h != nullptr && h->kind == EK_LIST) {
    const int r = RowAt(*h, y);
    if (r != h->selectedRow) {
      h->selectedRow = r;
      InvalidateElement(h);
    }
  }
}

// ---------------------------------------------------------------- release

void _SKIN_MANAGER::ReleasePointer(int /*buttons*/, int x, int y) {
  // The first non-check element under the release point decides the outcome. The element captured
  // at press time makes it an activation; a drag in progress makes it a drop target. Lists are
  // never activated here.
  _SKIN_ELEMENT* candidate = nullptr;
  _SKIN_ELEMENT* target = nullptr;
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (!IsUsable(e) || e->kind == EK_PICTURE || e->kind == EK_LABEL) continue;
    if (e->kind == EK_CHECK) {
      // A check box does not stop the search, so a later element can still become the target.
      if (CheckBoxArea(*e).contains(x, y) && e == capturedElement) candidate = e;
      continue;
    }
    if (!InCorners(x, y, e->x, e->y, e->x + e->width + 1, e->y + e->height + 1)) continue;
    if (e->kind != EK_LIST && e == capturedElement) {
      candidate = e;
    } else if (dragState == DragState::Dragging) {
      target = e;
    }
    break;
  }
  const bool foreground = host_ != nullptr && host_->IsForeground();
  if (candidate != nullptr) {
    // Activation needs the foreground and either interactionEnabled == 1 or the element's
    // alwaysActive flag.
    if (foreground && (interactionEnabled == 1 || candidate->alwaysActive != 0)) {
      Dispatch(candidate->commandId, pressedElement, nullptr, SE_ACTIVATE);
    }
    SetCursor(kCursorInteractive);
  } else if (target != nullptr) {
    if (foreground) {
      // dragState becomes Idle before the drop is dispatched, so the drag-cancel step below does
      // not also fire. In the background it stays Dragging, and the drag is cancelled instead.
      dragState = DragState::Idle;
      if (interactionEnabled == 1) {
        _SKIN_ELEMENT* source = pressedElement;
        Dispatch(source != nullptr ? source->commandId : 0, source, target, SE_DROP);
      }
    }
    // After a drop, the target becomes the pressed element.
    InvalidateElement(pressedElement);
    pressedElement = target;
    SetCursor(kCursorInteractive);
  } else {
    SetCursor(kCursorDefault);
  }
  // A drag still marked Dragging here ended without a handled drop. The source is passed as both
  // elements of the cancel.
  if (dragState == DragState::Dragging && pressedElement != nullptr) {
    Dispatch(pressedElement->commandId, pressedElement, pressedElement, SE_DRAG_CANCEL);
  }
  // Every release ends the drag state and the capture. A released spin is redrawn, and
  // AnimationTick stops repeating it because capturedElement is now null.
  dragState = DragState::Idle;
  if (capturedElement != nullptr && capturedElement->kind == EK_SPIN) {
    InvalidateElement(capturedElement);
  }
  capturedElement = nullptr;
}

// ---------------------------------------------------------------- movement

void _SKIN_MANAGER::TrackDragStart(int x, int y) {
  if (host_ == nullptr || !host_->IsForeground() || dragState != DragState::Pressed) return;
  // The threshold is 3 px on each axis. For a press at (100, 50), moving to (103, 52) waits, while
  // (104, 50) goes on.
  if (std::abs(x - pressX) <= 3 && std::abs(y - pressY) <= 3) return;
  // Once past the threshold, the state leaves Pressed whether or not a drag starts, so each press
  // gets one chance.
  dragState = DragState::Idle;
  _SKIN_ELEMENT* p = pressedElement;
  if (interactionEnabled != 1 || p == nullptr) return;
  bool starts = false;
  if (p->kind == EK_LIST) {
    const int r = RowAt(*p, y);
    // Macro lists start a drag from anywhere. Other lists need the pointer inside the list, over a
    // row that is neither a group row nor a fixed row.
    if (p->macroList != 0) {
      starts = true;
    } else if (InCorners(x, y, p->x, p->y, p->x + p->width, p->y + p->height) && p->hasRow(r)) {
      const _LIST_ITEM& row = p->rows[static_cast<std::size_t>(r)];
      starts = !IsGroupText(row.text) && row.id != kFixedRowId;
    }
  } else if (p->kind == EK_BUTTON && p->dragSource != 0) {
    starts = true;
  }
  if (starts) {
    dragState = DragState::Dragging;
    Dispatch(p->commandId, p, p, SE_DRAG_START);
  }
}

// pointerState is 0 when the pointer is outside, 1 on hover with the left button up, and 2 for the
// captured button while the left button is held. With the left button down over a button that is
// not captured, the old state is kept.
bool _SKIN_MANAGER::TrackButton(_SKIN_ELEMENT* e, bool inside, bool leftDown) {
  int state = 0;
  if (inside) {
    state = !leftDown ? 1 : e == capturedElement ? 2 : e->pointerState;
  }
  if (state != e->pointerState) {
    e->pointerState = state;
    InvalidateElement(e);
  }
  return inside;
}

// hoverRow marks a drop position only. It is set while a press or drag from another element, or
// any drag inside a macro list, is over a plain row. Otherwise it returns to -1.
bool _SKIN_MANAGER::TrackList(_SKIN_ELEMENT* e, bool inside, bool leftDown, int y) {
  int hover = -1;
  if (inside) {
    const int r = RowAt(*e, y);
    const bool plainRow = e->hasRow(r) && !IsGroupText(e->rows[static_cast<std::size_t>(r)].text);
    if (dragState != DragState::Idle && pressedElement != nullptr &&
        (pressedElement != e || e->macroList != 0) && plainRow) {
      hover = r;
    }
    // Drag-selection waits until the list has finished scrolling to topRow. In a list that is not
    // a drag source, the first change dispatches and sets SelectionChanged, which blocks further
    // changes until ReleasePointer resets the state. Drag-source lists change the selection
    // silently.
    if (leftDown && e->scrollOffset == e->topRow * e->rowHeight &&
        dragState != DragState::Dragging && dragState != DragState::SelectionChanged &&
        capturedElement != nullptr && plainRow) {
      const bool changed = e->selectedRow != r;
      e->selectedRow = r;
      if (changed) InvalidateElement(e);
      if (e->dragSource == 0 && changed) {
        Dispatch(e->commandId, e, nullptr, SE_ACTIVATE);
        dragState = DragState::SelectionChanged;
      }
    }
  }
  if (hover != e->hoverRow) {
    e->hoverRow = hover;
    InvalidateElement(e);
  }
  return inside;
}

bool _SKIN_MANAGER::TrackSlider(_SKIN_ELEMENT* e, bool leftDown, int x, int y) {
  // A slider in the background never counts as under the pointer.
  if (host_ == nullptr || !host_->IsForeground()) return false;
  const QRect t = SliderThumb(*e);
  const bool overThumb =
      InCorners(x, y, t.x(), t.y(), t.x() + t.width() + 1, t.y() + t.height() + 1);
  if (e != capturedElement) return overThumb;
  Invalidate(QRect(QPoint(e->x - 8, t.y()), QPoint(e->x + e->width + 16, t.y() + t.height())));
  if (!leftDown || e->step == 0) return overThumb;
  // For example, min 0, max 100 and step 10 give 10 steps; a width of 200 gives 20 px per step. A
  // pointer 45 px right of the thumb moves 2 steps, so the value rises by 20. Division truncates
  // toward zero, so 15 px left moves nothing. A range smaller than one step gives 0 steps and no
  // change.
  const int steps = (e->maxValue - e->minValue) / e->step;
  const int perStep = steps != 0 ? std::max(1, e->width / steps) : 0;
  if (perStep == 0) return overThumb;
  const int moved = (x - t.x()) / perStep;
  // The value is measured from the thumb's current place, so each change moves the thumb and
  // resets the next measurement.
  const int value =
      std::clamp(e->step * moved + e->value, e->minLimit, std::max(e->minLimit, e->maxValue));
  if (value != e->value) {
    e->value = value;
    Dispatch(e->commandId, e, nullptr, SE_ACTIVATE);
  }
  return overThumb;
}

void _SKIN_MANAGER::ShowTooltipFor(const _SKIN_ELEMENT* e) {
  const QString text = QString::fromStdString(e->tooltipText);
  // The text is measured with the same wrapping it is drawn with, inside a 1000 x 600 box. 8 px of
  // width and 6 px of height are added around it.
  const QRectF measured =
      QFontMetricsF(SkinFont(9))
          .boundingRect(QRectF(0, 0, 1000, 600), Qt::AlignCenter | Qt::TextWordWrap, text);
  const double bw = measured.width() + 8;
  const double bh = measured.height() + 6;
  // The box is centred above the element with a 4-px gap and kept between x = 3 and x = 995. For
  // example, x = 980, width = 20 and bw = 58 give 961, which overflows, so the box moves to 937.
  double left = e->x + e->width / 2.0 - bw / 2;
  if (left + bw > 995) left = 995 - bw;
  if (left < 3) left = 3;
  tooltipRect = QRectF(left, e->y - bh - 4, bw, bh);
  tooltipText = e->tooltipText;
  // AnimationTick counts this down one per tick.
  tooltipTicks = 420;
}

void _SKIN_MANAGER::TrackHover(_SKIN_ELEMENT* hit) {
  const bool dragging = dragState == DragState::Dragging;
  // Hover and tooltip follow the pointer to a new element, nullptr included. An element without a
  // tooltip still becomes tooltipElement, and AnimationTick then clears the countdown.
  if (hit != hoverElement) {
    InvalidateElement(hoverElement);
    InvalidateElement(hit);
    hoverElement = hit;
    if (hit != tooltipElement) {
      InvalidateElement(tooltipElement);
      InvalidateElement(hit);
      tooltipElement = hit;
      // The old box is taken before ShowTooltipFor replaces tooltipRect. The new box is repainted
      // by AnimationTick while the count is above 370.
      const QRect oldBox = TooltipBox(tooltipRect, 3, 3, 2);
      if (hit != nullptr && hit->hasTooltip != 0 && (!dragging || hit->tooltipWhileDragging != 0)) {
        ShowTooltipFor(hit);
      }
      Invalidate(oldBox);
    }
  }
  // During a drag, a tooltip not flagged for dragging is hidden at once.
  if (dragging && tooltipElement != nullptr && tooltipElement->tooltipWhileDragging == 0 &&
      tooltipTicks != 0) {
    tooltipTicks = 0;
    Invalidate(TooltipBox(tooltipRect, 3, 3, 2));
  }
}

void _SKIN_MANAGER::TrackPointer(int buttons, int x, int y) {
  // A drag that starts here is already Dragging for the cursor and drop checks below.
  TrackDragStart(x, y);
  const bool leftDown = (buttons & kLeft) != 0;
  _SKIN_ELEMENT* hit = nullptr;
  _SKIN_ELEMENT* dropCandidate = nullptr;
  bool overInteractive = false;
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (!IsInteractive(e) || e->kind == EK_PICTURE || e->kind == EK_LABEL ||
        e->kind == EK_PROGRESS) {
      continue;
    }
    const bool inside = InCorners(x, y, e->x, e->y, e->x + e->width, e->y + e->height);
    // hit keeps the last match in order_, while HitTest returns the first.
    if (inside) hit = e;
    bool over = false;
    switch (e->kind) {
      case EK_BUTTON:
      case EK_TAB:
      case EK_TOGGLE:
        over = TrackButton(e, inside, leftDown);
        break;
      case EK_CALLOUT:
        over = inside;
        // Only callouts become drop highlights while dragging.
        if (inside && dragState == DragState::Dragging) dropCandidate = e;
        break;
      case EK_LIST:
        over = TrackList(e, inside, leftDown, y);
        break;
      case EK_SLIDER:
        over = TrackSlider(e, leftDown, x, y);
        break;
      case EK_SPIN:
        // A held spin arrow keeps the interactive cursor even after the pointer leaves it.
        over = inside || (e == capturedElement && spinDirection != 0);
        break;
      case EK_CHECK:
        over = CheckBoxArea(*e).contains(x, y);
        break;
      case EK_RADIO:
        over = inside;
        break;
      default:
        break;
    }
    overInteractive = overInteractive || over;
  }
  if (dropCandidate != dropTarget) {
    InvalidateElement(dropTarget);
    InvalidateElement(dropCandidate);
    dropTarget = dropCandidate;
  }
  SetCursor(dragState == DragState::Dragging
                ? kCursorDragging
                : (overInteractive ? kCursorInteractive : kCursorDefault));
  TrackHover(hit);
}

// ---------------------------------------------------------------- wheel and keys

void _SKIN_MANAGER::ScrollWheel(int steps, int x, int y) {
  // Wheel events that follow within 19 ms add 8 to the boost, and each step moves boost + 1 rows.
  // Three quick events therefore move 1, 9 and 17 rows per step; a slower event resets to 1. The
  // timing is measured once per event, however many lists contain the point.
  const std::int64_t now = host_ != nullptr ? host_->NowMs() : 0;
  bool boosted = false;
  bool measured = false;
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (e->kind != EK_LIST || !IsLive(e)) continue;
    if (!InCorners(x, y, e->x, e->y, e->x + e->width, e->y + e->height)) continue;
    if (host_ != nullptr) host_->HideEditBox();
    clickedElement = nullptr;
    if (!measured) {
      boosted = now - lastWheelTime <= 19;
      wheelBoost = boosted ? wheelBoost + 8 : 0;
      lastWheelTime = now;
      measured = true;
    }
    // Only topRow jumps. AnimationTick slides scrollOffset toward it.
    e->topRow += steps * (wheelBoost + 1);
    // min runs before max, so ListMinTop wins when the list is shorter than its view. For example,
    // 5 rows and 10 visible rows give -3 before the floor.
    e->topRow = std::max(std::min(e->topRow, e->rowCount() - e->visibleRows + 2), ListMinTop(e));
  }
}

void _SKIN_MANAGER::KeyInput(int key) {
  // While the edit box is visible, Enter commits (or just hides the box when no element is being
  // edited) and Escape cancels. Other keys are dropped.
  if (host_ != nullptr && host_->EditBoxVisible()) {
    if (key == kKeyEnter) {
      if (editElement != nullptr) {
        CommitEdit();
      } else {
        host_->HideEditBox();
      }
    } else if (key == kKeyEscape) {
      CancelEdit();
    }
    return;
  }
  // Other keys act only on a pressed list. Up and Down scroll only while its page is current;
  // Delete works on any page.
  _SKIN_ELEMENT* e = pressedElement;
  if (e == nullptr || e->kind != EK_LIST) return;
  if (key == kKeyUp && e->page == currentPage) {
    e->topRow = std::max(e->topRow - 1, 0);
    InvalidateElement(e);
  } else if (key == kKeyDown && e->page == currentPage) {
    if (e->topRow + e->visibleRows - 2 < e->rowCount()) ++e->topRow;
    InvalidateElement(e);
  } else if (key == kKeyDelete) {
    DeleteKey(e);
  }
}

void _SKIN_MANAGER::NormaliseSelection(_SKIN_ELEMENT* e) const {
  // max runs after min, so an empty list gets row 0. A selection outside the band topRow + 1 ..
  // topRow + visibleRows - 2 puts it at the band's last row. For example, with 8 visible rows,
  // topRow 5 and selection 20, topRow becomes 14 and the band becomes 15..20.
  e->selectedRow = std::max(std::min(e->selectedRow, e->rowCount() - 1), 0);
  if (e->selectedRow > e->topRow + e->visibleRows - 2 || e->selectedRow - 1 < e->topRow) {
    e->topRow = e->selectedRow - e->visibleRows + 2;
  }
  e->topRow = std::max(e->topRow, ListMinTop(e));
}

void _SKIN_MANAGER::DeleteKey(_SKIN_ELEMENT* e) {
  // Row 0 of a macro list is never deleted. A row is removed only strictly inside the visible
  // band. A selection at or above topRow scrolls the list so that the row above it is the top
  // instead.
  if (e->macroList != 0) {
    const int s = e->selectedRow;
    if (s <= 0) return;
    bool removed = false;
    if (e->topRow < s && s < e->topRow + e->visibleRows - 1 && e->hasRow(s)) {
      e->rows.erase(e->rows.begin() + s);
      removed = true;
    } else if (s <= e->topRow) {
      e->topRow = s - 1;
    }
    NormaliseSelection(e);
    if (removed) RenumberRows(e);
    InvalidateElement(e);
  } else if (e->renameRows != 0) {
    if (!e->hasRow(e->selectedRow)) return;
    if (e->rows[static_cast<std::size_t>(e->selectedRow)].id == kFixedRowId) return;
    NormaliseSelection(e);
    Dispatch(e->commandId, e, nullptr, SE_DELETE);
  }
}

// ---------------------------------------------------------------- in-place editing

bool _SKIN_MANAGER::StartEdit(_SKIN_ELEMENT* e) {
  if (host_ == nullptr) return false;
  // The box is 4 px taller than the font's pixel size and centred in the element.
  const int d = FontPixelSize(e->fontIndex) + 4;
  int width = e->width - 4;
  int left = e->x;
  int top = e->y + (e->height - d) / 2;
  EditBoxRequest request;
  request.text = e->text;
  request.maxChars = e->editMaxChars;
  if (e->kind == EK_LIST) {
    if (!e->hasRow(e->selectedRow)) return false;
    _LIST_ITEM& row = e->rows[static_cast<std::size_t>(e->selectedRow)];
    // editRow is set before the checks below, so a refused edit still updates it.
    editRow = e->selectedRow;
    if (IsGroupText(row.text) || (row.id == kFixedRowId && e->valueColumn == 0)) return false;
    left = e->x + 5;
    width = e->width - 13;
    // For example, y = 40, row 3, rowHeight 20, scrollOffset 20 and d = 16 give a top of 40 + 60 -
    // 20 + 10 - 8 = 82.
    top = e->y + e->selectedRow * e->rowHeight - e->scrollOffset + e->rowHeight / 2 - d / 2;
    request.text = row.text;
    if (e->macroList != 0) {
      const int op = row.code[0];
      // Ops 4 to 7 are cycled instead of edited: 4 goes to 6, 6 to 5, 5 to 4, and 7 to 6. The
      // false return makes LeftDown dispatch a double click as well.
      if (op >= 4 && op <= 7) {
        row.code[0] = static_cast<std::uint8_t>(((op + 1) % 3) | 4);
        InvalidateElement(e);
        return false;
      }
      if (!IsWait(row)) return false;
      left += 80;
      width -= 80;
      // A long wait keeps its low byte in code[1] and its high byte in code[2]. For example, 44
      // and 1 give 300.
      const int wait = op == kOpWaitLong ? row.code[2] * 256 + row.code[1] : row.code[1];
      request.text = std::to_string(wait);
      request.maxChars = 5;
      request.numbersOnly = true;
    }
  }
  request.area = QRect(left + 2, top, width, d);
  request.font = EditFont(e->fontIndex);
  host_->ShowEditBox(request);
  editElement = e;
  host_->ArmEditTimer(100);
  return true;
}

void _SKIN_MANAGER::CommitEdit() {
  _SKIN_ELEMENT* e = editElement;
  if (host_ == nullptr) return;
  const std::string typed = host_->EditBoxText();
  if (e != nullptr) {
    if (e->kind == EK_LIST) {
      if (e->hasRow(e->selectedRow)) {
        _LIST_ITEM& row = e->rows[static_cast<std::size_t>(e->selectedRow)];
        if (e->macroList != 0 && IsWait(row)) {
          // Values are clamped to 0..65535. 300 becomes a long wait of size 3 with code[1] = 44
          // and code[2] = 1, while 200 becomes a short wait of size 2.
          const int v = static_cast<int>(std::clamp(ParseTypedInteger(typed), 0LL, 65535LL));
          row.code[0] = v >= 256 ? kOpWaitLong : kOpWaitShort;
          row.size = v >= 256 ? 3 : 2;
          row.code[1] = static_cast<std::uint8_t>(v % 256);
          row.code[2] = static_cast<std::uint8_t>(v / 256);
          RenumberRows(e);
        } else if (e->renameRows != 0) {
          std::string t = typed;
          // Each prefix is stripped once, in this order, so "_#_@x" keeps "_@x".
          if (t.rfind("_@", 0) == 0) t.erase(0, 2);
          if (t.rfind("_#", 0) == 0) t.erase(0, 2);
          row.text = t;
        }
      }
    } else {
      e->text = typed;
    }
    // SE_EDITED is sent even when the row is missing or is neither a wait row nor renameable.
    // editElement is left as it is.
    Dispatch(e->commandId, e, nullptr, SE_EDITED);
  }
  host_->HideEditBox();
  InvalidateElement(e);
}

// Cancelling dispatches nothing and leaves the element's text unchanged.
void _SKIN_MANAGER::CancelEdit() {
  if (host_ != nullptr) host_->HideEditBox();
  InvalidateElement(editElement);
}

// ---------------------------------------------------------------- animation

void _SKIN_MANAGER::InvalidateTooltipBox(int growLeftTop, int growRight, int growBottom) {
  Invalidate(TooltipBox(tooltipRect, growLeftTop, growRight, growBottom));
}

void _SKIN_MANAGER::AnimationTick() {
  // The double-click window closes when the count reaches zero.
  if (clickWindow > 0 && --clickWindow == 0) {
    clickedRow = -1;
    clickedElement = nullptr;
  }
  // The tooltip of an element that was hidden under the pointer (Stop, when a
  // recording ends by its hotkey) ends with it: its text no longer names what
  // the pointer rests on.
  if (tooltipElement != nullptr && tooltipElement->hasTooltip == 1 &&
      tooltipElement->visible != 0 && tooltipTicks > 0) {
    // Counting down from 420, the box is repainted while the count is above 370 or below 3.
    --tooltipTicks;
    if (tooltipTicks > 370 || tooltipTicks < 3) InvalidateTooltipBox(2, 3, 2);
  } else if (tooltipTicks > 0) {
    // A tooltip whose element lost its flag or its visibility is removed at once.
    tooltipTicks = 0;
    InvalidateTooltipBox(0, 3, 2);
  }
  _SKIN_ELEMENT* spin = capturedElement;
  if (spin != nullptr && spin->kind == EK_SPIN && spinDirection != 0 && host_ != nullptr &&
      host_->IsForeground()) {
    // The first step comes on the tick after the press. The next comes once the count passes 20;
    // resetting to 15 then repeats every 6 ticks.
    if (spinTicks == 0 || spinTicks > 20) {
      const int value = std::clamp(spin->value + spin->step * spinDirection, spin->minLimit,
                                   std::max(spin->minLimit, spin->maxValue));
      if (value != spin->value) {
        spin->value = value;
        InvalidateElement(spin);
        Dispatch(spin->commandId, spin, nullptr, SE_ACTIVATE);
      }
      if (spinTicks != 0) spinTicks = 15;
    }
    ++spinTicks;
  }
  for (const Entry& entry : order_) {
    _SKIN_ELEMENT* e = entry.element.get();
    if (e->kind != EK_LIST || !IsLive(e)) continue;
    // More than a row away, the offset moves 15 px per tick, or 165 px while more than 200 px
    // away. Within a row it moves 4 px, and within 10 px it moves 1 px. For example, rowHeight 20
    // and 0 → 300 go 165, 180, …, 285, 289, 293, 297, 298, 299, 300.
    const int target = e->topRow * e->rowHeight;
    int s = e->scrollOffset;
    if (s > target + e->rowHeight) {
      s = s - 15 > target + 200 ? s - 165 : s - 15;
    } else if (s < target - e->rowHeight) {
      s = s + 15 < target - 200 ? s + 165 : s + 15;
    } else if (s > target + 10) {
      s -= 4;
    } else if (s < target - 10) {
      s += 4;
    } else if (s > target) {
      s -= 1;
    } else if (s < target) {
      s += 1;
    }
    if (s != e->scrollOffset) {
      e->scrollOffset = s;
      // The fade restarts at 80 while the list moves and loses 5 per still tick, so it reaches 0
      // after 16 ticks.
      e->scrollBarFade = 80;
      Invalidate(QRect(e->x, e->y, e->width + 1, e->height + 1));
    } else if (e->scrollBarFade >= 1) {
      e->scrollBarFade -= 5;
      Invalidate(QRect(e->x, e->y, e->width + 1, e->height + 1));
    }
  }
}

bool _SKIN_MANAGER::NeedsAnimation() const {
  // These are the conditions AnimationTick acts on, so ticking can stop once none holds.
  if (clickWindow > 0 || tooltipTicks > 0) return true;
  if (capturedElement != nullptr && capturedElement->kind == EK_SPIN && spinDirection != 0) {
    return true;
  }
  for (const Entry& entry : order_) {
    const _SKIN_ELEMENT* e = entry.element.get();
    if (e->kind != EK_LIST || !IsLive(e)) continue;
    if (e->scrollOffset != e->topRow * e->rowHeight || e->scrollBarFade > 0) return true;
  }
  return false;
}

}  // namespace vexmo::skin
