/*
 * Checks how the tilt route table is read from INI-style text, merged from a defaults file and a
 * user file, and used to turn a sideways step into a scroll action. RouteTable::parse reads only
 * the routes section, whatever its capitals, and lowercases keys; routeFor falls back to Wheel
 * when nothing matches. routeDesktopStep maps an optional focused window, the table and a
 * direction to an optional ScrollAction. runDesktopStep sends that action through a ScrollSender,
 * asking the FocusProbe for the window when one is given.
 */
#include "tilt/desktop_route.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/temp_dir.h"

namespace vexmo::tilt {
namespace {

TEST(RouteTable, ReadsTheRoutesSection) {
  // The expected map shows the parse rules. The CRLF comment line and the Gimp key of another
  // section are skipped, "sideways" and the empty key are dropped, and keys are lowercased. For
  // the repeated Inkscape key, the first value, shift-wheel, is kept.
  const RouteTable table = RouteTable::parse(
      "; comment\r\n"
      "[other]\nGimp=none\n"
      "[Routes]\n"
      "Inkscape = shift-wheel\n"
      "xterm=None\n"
      "Krita=wheel\n"
      "Broken=sideways\n"
      "= wheel\n"
      "Inkscape=none\n");  // a repeated key: the first one counts
  EXPECT_EQ(table.entries(), (std::map<std::string, DesktopRoute>{
                                 {"inkscape", DesktopRoute::ShiftWheel},
                                 {"krita", DesktopRoute::Wheel},
                                 {"xterm", DesktopRoute::Nothing},
                             }));
}

TEST(RouteTable, MatchesTheClassThenTheInstance) {
  const RouteTable table = RouteTable::parse("[routes]\nInkscape=shift-wheel\nterm=none\n");
  EXPECT_EQ(table.routeFor("org.inkscape.Inkscape", "Inkscape"), DesktopRoute::ShiftWheel);
  EXPECT_EQ(table.routeFor("inkscape", "INKSCAPE"), DesktopRoute::ShiftWheel);
  // When both names are routed, the second argument wins: term maps to none, yet Inkscape's
  // shift-wheel comes back.
  EXPECT_EQ(table.routeFor("term", "Inkscape"), DesktopRoute::ShiftWheel);
  EXPECT_EQ(table.routeFor("term", "Term-Class"), DesktopRoute::Nothing);
  EXPECT_EQ(table.routeFor("other", "Other"), DesktopRoute::Wheel);
  // Empty names match no key, so the default Wheel applies.
  EXPECT_EQ(table.routeFor("", ""), DesktopRoute::Wheel);
}

TEST(RouteTable, TheUsersFileOverridesTheDefaultsKeyByKey) {
  hid::test::TempDir folder;
  const auto defaults = folder.path() / "tilt-routes.ini";
  const auto overrides = folder.path() / "user" / "tilt-routes.ini";
  std::ofstream(defaults) << "[routes]\nInkscape=shift-wheel\nxterm=none\n";
  // With no user file, the defaults alone give their two entries.
  EXPECT_EQ(RouteTable::load(defaults, overrides).entries().size(), 2u);  // no user file
  std::filesystem::create_directories(overrides.parent_path());
  // User keys replace defaults whatever their capitals (XTERM replaces xterm) and add new keys.
  // Inkscape, which the user file leaves alone, keeps its default.
  std::ofstream(overrides) << "[routes]\nXTERM=wheel\nGimp=none\n";
  const RouteTable table = RouteTable::load(defaults, overrides);
  EXPECT_EQ(table.entries(), (std::map<std::string, DesktopRoute>{
                                 {"gimp", DesktopRoute::Nothing},
                                 {"inkscape", DesktopRoute::ShiftWheel},
                                 {"xterm", DesktopRoute::Wheel},
                             }));
  // A missing defaults file with an empty override path yields an empty table, not an error.
  EXPECT_TRUE(RouteTable::load(folder.path() / "missing", {}).entries().empty());
}

// Only the sign of the direction counts, and 0 gives no action. The quiet title is in no table, so
// routeDesktopStep checks the title itself, and only in its exact capitals. A class routed to none
// gives nothing.
TEST(DesktopRoute, StepsByFocusTitleAndClass) {
  const RouteTable table = RouteTable::parse("[routes]\nShifty=shift-wheel\nQuiet=none\n");
  const FocusedWindow plain{"Editor", "editor", "Editor"};
  struct Case {
    const char* name;
    std::optional<FocusedWindow> focus;
    int direction;
    std::optional<ScrollAction> expected;
  };
  const std::vector<Case> cases = {
      {"right", plain, 1, ScrollAction{1, false}},
      {"left", plain, -1, ScrollAction{-1, false}},
      {"no direction", plain, 0, std::nullopt},
      {"no focus window", std::nullopt, 1, std::nullopt},
      {"quiet title", FocusedWindow{"Varn Mouse Test 2.1", "t", "T"}, 1, std::nullopt},
      {"quiet title is case-sensitive", FocusedWindow{"varn mouse test", "t", "T"}, 1,
       ScrollAction{1, false}},
      {"shift-wheel class", FocusedWindow{"x", "shifty", "Shifty"}, -1, ScrollAction{-1, true}},
      {"class routed to nothing", FocusedWindow{"x", "quiet", "Quiet"}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routeDesktopStep(c.focus, table, c.direction), c.expected) << c.name;
  }
}

struct RecordingSender : ScrollSender {
  std::vector<ScrollAction> sent;
  // Keeps every action in order and reports each send as done.
  bool scroll(const ScrollAction& a) override {
    sent.push_back(a);
    return true;
  }
};

struct FixedProbe : FocusProbe {
  std::optional<FocusedWindow> window;
  std::optional<FocusedWindow> focusedWindow() override { return window; }
};

TEST(DesktopRoute, WithoutAProbeEveryStepIsAPlainNotch) {
  RecordingSender sender;
  const RouteTable table = RouteTable::parse("[routes]\nQuiet=none\n");
  // With no probe there is no window to look up: 1 and -1 become plain notches and 0 sends
  // nothing. The probed window whose class routes to none adds nothing, so exactly two actions are
  // recorded.
  runDesktopStep(nullptr, sender, table, 1);
  runDesktopStep(nullptr, sender, table, 0);
  runDesktopStep(nullptr, sender, table, -1);
  FixedProbe probe;
  probe.window = FocusedWindow{"x", "quiet", "Quiet"};
  runDesktopStep(&probe, sender, table, 1);
  EXPECT_EQ(sender.sent, (std::vector<ScrollAction>{{1, false}, {-1, false}}));
}

}  // namespace
}  // namespace vexmo::tilt
