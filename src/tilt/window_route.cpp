/*
 * Decides which window messages one tilt step posts, from a desktop snapshot alone, and posts
 * them. routeWindowStep first searches the windows below the search root for a horizontal scroll
 * bar of a known class. It then picks a receiver from the bar, the focus window or the pointer
 * window by their class names. Finally it builds wheel messages or a line step followed by an
 * end-scroll. Desktop answers the class, parent and style queries from the snapshot, so the live
 * desktop is never read during the decision.
 */
#include "tilt/window_route.h"

#include <string_view>

#include "common/ascii_case.h"

namespace vexmo::tilt {
namespace {

// The first `limit` characters of UTF-8 text (a character is a lead byte and
// its continuation bytes).
std::string_view firstCharacters(std::string_view text, std::size_t limit) {
  // Counts lead bytes, and the lead byte that would start character limit+1 cuts the text before
  // it. Example: limit 2 on "aéb" cuts at "b", giving the 3 bytes of "aé".
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (!continuation && count++ == limit) return text.substr(0, i);
  }
  return text;
}

class Desktop {
 public:
  explicit Desktop(const WindowSnapshot& snapshot) : snapshot_(snapshot) {}

  std::string_view className(WindowId id) const {
    const WindowFacts* w = find(id);
    return w ? firstCharacters(w->className, kMaxNameLength) : std::string_view();
  }
  WindowId parent(WindowId id) const {
    const WindowFacts* w = find(id);
    return w ? w->parent : 0;
  }
  std::uint32_t style(WindowId id) const {
    const WindowFacts* w = find(id);
    return w ? w->style : 0;
  }
  bool classStartsWith(WindowId id, std::string_view lowerPrefix) const {
    return lowerAscii(className(id)).starts_with(lowerPrefix);
  }
  // Whether `ancestor` is on the parent chain above `id`'s parent. A chain
  // longer than the snapshot holds windows is a loop, and ends the walk.
  bool isAncestor(WindowId ancestor, WindowId id) const {
    std::size_t steps = 0;
    for (WindowId w = parent(id); w != 0 && steps <= snapshot_.windows.size(); w = parent(w)) {
      if (w == ancestor) return true;
      ++steps;
    }
    return false;
  }

 private:
  // Linear search. Id 0 and ids absent from the snapshot both give null, which the accessors turn
  // into an empty class, parent 0 and style 0.
  const WindowFacts* find(WindowId id) const {
    if (id == 0) return nullptr;
    for (const WindowFacts& w : snapshot_.windows) {
      if (w.id == id) return &w;
    }
    return nullptr;
  }

  const WindowSnapshot& snapshot_;
};

// Bit 0 of a standard scroll bar's style: a vertical bar.
constexpr std::uint32_t kSbsVert = 0x0001;

// Exact, case-sensitive comparison of the class name already cut to kMaxNameLength characters.
bool isScrollBarClass(std::string_view name) {
  return name == "ScrollBar" || name == "NUIScrollbar" || name == "TScrollBar";
}

}  // namespace

std::vector<WindowMessage> routeWindowStep(const WindowSnapshot& snapshot, int amount) {
  std::vector<WindowMessage> out;
  const WindowId focus = snapshot.focus;
  // Without a focus window there is neither a search root nor a receiver.
  if (focus == 0) return out;
  const Desktop desktop(snapshot);

  // The first window in enumeration order whose style lacks the vertical bit and whose class is a
  // scroll-bar class wins.
  WindowId scrollBar = 0;
  for (WindowId id : snapshot.belowRoot) {
    if ((desktop.style(id) & kSbsVert) == 0 && isScrollBarClass(desktop.className(id))) {
      scrollBar = id;
      break;
    }
  }

  WindowId target = focus;
  std::uint64_t scrollBarParam = 0;
  if (scrollBar != 0) {
    scrollBarParam = scrollBar;
    const WindowId barParent = desktop.parent(scrollBar);
    // A bar below the focus window changes the route only for a foreground class beginning with
    // "illustrator": it gets a Ctrl wheel message (a left tilt gives +120), and target 0 stops the
    // routing below.
    if (desktop.isAncestor(focus, scrollBar)) {
      if (desktop.classStartsWith(snapshot.foreground, "illustrator")) {
        if (amount != 0) {
          const int distance = amount < 0 ? kWheelNotch : -kWheelNotch;
          out.push_back({scrollBar, kWmMouseWheel, wheelParam(distance, kMkControl), 0});
        }
        target = 0;
      }
    } else if (desktop.className(scrollBar) == "NUIScrollbar") {
      if (!desktop.classStartsWith(barParent, "excel")) target = barParent;
    } else if (desktop.className(focus) != "VISIOG") {
      target = barParent;
    }
  } else if ((desktop.className(snapshot.pointer) == "TibDrawBox" &&
              desktop.className(focus) == "TPageControl") ||
             desktop.className(focus) == "DirectUIHWND") {
    target = snapshot.pointer;
  }

  const std::string_view title = firstCharacters(snapshot.title, kMaxNameLength);
  // Returns whatever out already holds, so the Ctrl wheel message above still goes out.
  if (title.find(kQuietTitle) != std::string_view::npos || target == 0) return out;

  if (desktop.className(focus) == "MozillaWindowClass") {
    if (amount != 0) {
      const int distance = amount > 0 ? kWheelNotch : -kWheelNotch;
      out.push_back({target, kWmMouseHWheel, wheelParam(distance, 0), pointParam(snapshot.cursor)});
    }
  } else if (desktop.className(desktop.parent(target)) == "iTunes") {
    if (amount != 0) {
      const int distance = amount < 0 ? kWheelNotch : -kWheelNotch;
      out.push_back({snapshot.pointer, kWmMouseWheel, wheelParam(distance, kMkShift),
                     pointParam(snapshot.pointerClientPoint)});
    }
  } else {
    if (scrollBar != 0 && desktop.className(target) == "DirectUIHWND") target = scrollBar;
    if (amount != 0) {
      out.push_back({target, kWmHScroll, amount < 0 ? kSbLineLeft : kSbLineRight, scrollBarParam});
    }
    // Sent even for amount 0. Example: amount -3, no bar, ordinary focus class F gives {F,
    // WM_HSCROLL, SB_LINELEFT, 0} then {F, WM_HSCROLL, SB_ENDSCROLL, 0}.
    out.push_back({target, kWmHScroll, kSbEndScroll, scrollBarParam});
  }
  return out;
}

void runWindowStep(WindowProbe& probe, MessagePoster& poster, int amount) {
  for (const WindowMessage& message : routeWindowStep(probe.snapshot(), amount)) {
    poster.post(message);
  }
}

}  // namespace vexmo::tilt
