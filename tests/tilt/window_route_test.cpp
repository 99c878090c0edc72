/*
 * Checks routeWindowStep, which turns one tilt amount and a WindowSnapshot of the desktop into the
 * window messages to post, and runWindowStep, which takes one snapshot from a WindowProbe and
 * posts the result through a MessagePoster. Desk builds a snapshot of a foreground frame holding a
 * focused client and a pointer window. Its chained setters rename classes, change the title or add
 * windows below the search root in enumeration order. The cases cover the line-step route, the
 * choice of a scroll bar below the focus or elsewhere, class-specific targets and wheel messages,
 * the quiet title, the 99-character limit on names and titles, and parent loops.
 */
#include "tilt/window_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmo::tilt {
namespace {

// Handles of the desktop every case starts from: a top-level frame (the
// foreground window) holding a client area with the focus, and the window
// under the pointer.
constexpr WindowId kFrame = 0x100;
constexpr WindowId kFocus = 0x200;
constexpr WindowId kPointer = 0x300;
constexpr WindowId kBar = 0x400;
constexpr WindowId kBarParent = 0x500;
constexpr WindowId kOther = 0x600;
// Screen position that pointParam packs into the last field of the focus wheel message.
constexpr ScreenPoint kCursor{300, 200};
// Pointer position that pointParam packs into the last field of the pointer-window wheel message.
constexpr ScreenPoint kPointerClient{52, 42};

struct Desk {
  WindowSnapshot s;

  Desk() {
    s.foreground = kFrame;
    s.focus = kFocus;
    s.pointer = kPointer;
    s.title = "Document - Editor";
    s.cursor = kCursor;
    s.pointerClientPoint = kPointerClient;
    // Each entry is id, class name, parent and style. A parent of 0 marks the top-level frame.
    s.windows = {{kFrame, "FrameClass", 0, 0},
                 {kFocus, "EditArea", kFrame, 0},
                 {kPointer, "PointerArea", kFrame, 0}};
  }
  // Renames every entry with this id; an unknown id changes nothing.
  Desk& cls(WindowId id, std::string name) {
    for (auto& w : s.windows)
      if (w.id == id) w.className = std::move(name);
    return *this;
  }
  // A window below the search root, in enumeration order.
  Desk& below(WindowId id, std::string name, WindowId parent, std::uint32_t style) {
    // A window is added both to windows, so its class and parent can be looked up, and to
    // belowRoot, the order in which the search meets it.
    s.windows.push_back({id, std::move(name), parent, style});
    s.belowRoot.push_back(id);
    return *this;
  }
  Desk& title(std::string t) {
    s.title = std::move(t);
    return *this;
  }
};

// The last field carries the chosen bar's handle, or 0 when no bar was chosen.
WindowMessage hscroll(WindowId to, std::uint32_t code, std::uint64_t bar = 0) {
  return {to, kWmHScroll, code, bar};
}

struct Case {
  const char* name;
  Desk desk;
  int amount;
  std::vector<WindowMessage> expected;
};

TEST(WindowRoute, RoutesOfTheTable) {
  // Packed once here so the wheel cases can compare their last field directly.
  const std::uint64_t cursor = pointParam(kCursor);
  const std::uint64_t client = pointParam(kPointerClient);
  // Only the sign of the amount matters: -5 still gives one line-left step. With amount 0, the
  // line-step route still sends end-scroll, while every wheel route sends nothing. A bar is found
  // by exact class name among the windows below the root. The bar's parent decides between case A
  // (below the focus) and case B (elsewhere, sent to the parent unless a focus or bar class keeps
  // the focus). The case names tell which styles the search skips.
  const std::vector<Case> cases = {
      {"plain window, right",
       Desk(),
       1,
       {hscroll(kFocus, kSbLineRight), hscroll(kFocus, kSbEndScroll)}},
      {"plain window, left",
       Desk(),
       -5,
       {hscroll(kFocus, kSbLineLeft), hscroll(kFocus, kSbEndScroll)}},
      {"amount 0 on the line-step route: end-scroll only",
       Desk(),
       0,
       {hscroll(kFocus, kSbEndScroll)}},
      {"vertical bar is never chosen",
       Desk().below(kBar, "ScrollBar", kFocus, 0x1),
       1,
       {hscroll(kFocus, kSbLineRight), hscroll(kFocus, kSbEndScroll)}},
      {"hidden horizontal bar below the focus is chosen (case A)",
       Desk()
           .below(kOther, "ScrollBar", kFocus, 0x50000001)
           .below(kBar, "TScrollBar", kFocus, 0x40000000),
       1,
       {hscroll(kFocus, kSbLineRight, kBar), hscroll(kFocus, kSbEndScroll, kBar)}},
      {"class names are exact",
       Desk().below(kBar, "scrollbar", kFocus, 0),
       1,
       {hscroll(kFocus, kSbLineRight), hscroll(kFocus, kSbEndScroll)}},
      {"case A, illustrator foreground: control wheel at the bar, right",
       Desk().cls(kFrame, "IllustratorMain").below(kBar, "ScrollBar", kFocus, 0),
       1,
       {{kBar, kWmMouseWheel, 0xFF880008, 0}}},
      {"case A, illustrator foreground: control wheel at the bar, left",
       Desk().cls(kFrame, "illustrator").below(kBar, "ScrollBar", kFocus, 0),
       -1,
       {{kBar, kWmMouseWheel, 0x00780008, 0}}},
      {"case A, illustrator foreground, amount 0: nothing",
       Desk().cls(kFrame, "Illustrator").below(kBar, "ScrollBar", kFocus, 0),
       0,
       {}},
      {"case A exception to the quiet title",
       Desk()
           .cls(kFrame, "ILLUSTRATOR")
           .title("Varn Mouse Test")
           .below(kBar, "ScrollBar", kFocus, 0),
       1,
       {{kBar, kWmMouseWheel, 0xFF880008, 0}}},
      {"quiet title: nothing", Desk().title("The Varn Mouse Test tool"), 1, {}},
      {"quiet title is case-sensitive",
       Desk().title("varn mouse test"),
       1,
       {hscroll(kFocus, kSbLineRight), hscroll(kFocus, kSbEndScroll)}},
      {"quiet title past the 99th character is not seen",
       Desk().title(std::string(90, 'x') + "Varn Mouse Test"),
       1,
       {hscroll(kFocus, kSbLineRight), hscroll(kFocus, kSbEndScroll)}},
      {"case B: bar elsewhere goes to its parent",
       Desk().below(kBarParent, "Pane", kFrame, 0).below(kBar, "ScrollBar", kBarParent, 0),
       -1,
       {hscroll(kBarParent, kSbLineLeft, kBar), hscroll(kBarParent, kSbEndScroll, kBar)}},
      {"case B: VISIOG focus keeps the focus",
       Desk()
           .cls(kFocus, "VISIOG")
           .below(kBarParent, "Pane", kFrame, 0)
           .below(kBar, "ScrollBar", kBarParent, 0),
       1,
       {hscroll(kFocus, kSbLineRight, kBar), hscroll(kFocus, kSbEndScroll, kBar)}},
      {"case B: NUIScrollbar in an excel window keeps the focus",
       Desk().below(kBarParent, "EXCEL7", kFrame, 0).below(kBar, "NUIScrollbar", kBarParent, 0),
       1,
       {hscroll(kFocus, kSbLineRight, kBar), hscroll(kFocus, kSbEndScroll, kBar)}},
      {"case B: NUIScrollbar elsewhere goes to its parent, VISIOG or not",
       Desk()
           .cls(kFocus, "VISIOG")
           .below(kBarParent, "Pane", kFrame, 0)
           .below(kBar, "NUIScrollbar", kBarParent, 0),
       1,
       {hscroll(kBarParent, kSbLineRight, kBar), hscroll(kBarParent, kSbEndScroll, kBar)}},
      {"case C: draw box under a page control goes to the pointer window",
       Desk().cls(kPointer, "TibDrawBox").cls(kFocus, "TPageControl"),
       1,
       {hscroll(kPointer, kSbLineRight), hscroll(kPointer, kSbEndScroll)}},
      {"case C: DirectUIHWND focus goes to the pointer window",
       Desk().cls(kFocus, "DirectUIHWND"),
       -1,
       {hscroll(kPointer, kSbLineLeft), hscroll(kPointer, kSbEndScroll)}},
      {"DirectUIHWND target with a bar: the bar gets the step",
       Desk().cls(kFocus, "DirectUIHWND").below(kBar, "ScrollBar", kFocus, 0),
       1,
       {hscroll(kBar, kSbLineRight, kBar), hscroll(kBar, kSbEndScroll, kBar)}},
      {"Mozilla focus, right",
       Desk().cls(kFocus, "MozillaWindowClass"),
       3,
       {{kFocus, kWmMouseHWheel, 0x00780000, cursor}}},
      {"Mozilla focus, left",
       Desk().cls(kFocus, "MozillaWindowClass"),
       -1,
       {{kFocus, kWmMouseHWheel, 0xFF880000, cursor}}},
      {"Mozilla focus, amount 0: nothing", Desk().cls(kFocus, "MozillaWindowClass"), 0, {}},
      {"iTunes parent: shift wheel at the pointer window, right",
       Desk().cls(kFrame, "iTunes"),
       1,
       {{kPointer, kWmMouseWheel, 0xFF880004, client}}},
      {"iTunes parent: shift wheel at the pointer window, left",
       Desk().cls(kFrame, "iTunes"),
       -1,
       {{kPointer, kWmMouseWheel, 0x00780004, client}}},
      {"iTunes parent, amount 0: nothing", Desk().cls(kFrame, "iTunes"), 0, {}},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure, so a wrong route is easy to find.
    EXPECT_EQ(routeWindowStep(c.desk.s, c.amount), c.expected) << c.name;
  }
}

TEST(WindowRoute, NoFocusWindowSendsNothing) {
  Desk desk;
  // A focus of 0 sends nothing at all. Even amount 0 gives no end-scroll here.
  desk.s.focus = 0;
  EXPECT_TRUE(routeWindowStep(desk.s, 1).empty());
  EXPECT_TRUE(routeWindowStep(desk.s, 0).empty());
}

TEST(WindowRoute, ClassNamesCountTheirFirst99Characters) {
  // A name longer than the buffer is cut: its first 99 characters decide.
  Desk desk;
  // The 99-character prefix fills the buffer, so the special focus class is never seen. The window
  // takes the line-step route, which posts two messages.
  desk.cls(kFocus, std::string(99, 'A') + "MozillaWindowClass");
  EXPECT_EQ(routeWindowStep(desk.s, 1).size(), 2u);
  // Here the special frame class falls within the first 99 characters and the trailing z's are
  // cut. Matching still holds, so the bar gets the single wheel message.
  desk.cls(kFrame, "illustrator" + std::string(200, 'z')).below(kBar, "ScrollBar", kFocus, 0);
  EXPECT_EQ(routeWindowStep(desk.s, 1),
            (std::vector<WindowMessage>{{kBar, kWmMouseWheel, 0xFF880008, 0}}));
}

TEST(WindowRoute, AParentLoopEndsTheAncestorWalk) {
  Desk desk;
  // kOther and kBarParent are each other's parents. The walk up from the bar must stop on this
  // loop, and the bar then goes to its parent as in case B.
  desk.s.windows.push_back({kOther, "Pane", kBarParent, 0});
  desk.s.windows.push_back({kBarParent, "Pane", kOther, 0});
  desk.below(kBar, "ScrollBar", kBarParent, 0);
  EXPECT_EQ(routeWindowStep(desk.s, 1),
            (std::vector<WindowMessage>{hscroll(kBarParent, kSbLineRight, kBar),
                                        hscroll(kBarParent, kSbEndScroll, kBar)}));
}

struct RecordingPoster : MessagePoster {
  std::vector<WindowMessage> posted;
  void post(const WindowMessage& m) override { posted.push_back(m); }
};

struct FixedProbe : WindowProbe {
  WindowSnapshot s;
  int calls = 0;
  // The count proves runWindowStep takes exactly one snapshot per step.
  WindowSnapshot snapshot() override {
    ++calls;
    return s;
  }
};

TEST(WindowRoute, AStepPostsTheMessagesInOrder) {
  FixedProbe probe;
  probe.s = Desk().s;
  RecordingPoster poster;
  runWindowStep(probe, poster, -2);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(poster.posted, (std::vector<WindowMessage>{hscroll(kFocus, kSbLineLeft),
                                                       hscroll(kFocus, kSbEndScroll)}));
}

}  // namespace
}  // namespace vexmo::tilt
