// The user commands against an emulated mouse: the requests each sends (from the
// mouse's own trace), and what the pages show afterwards. Device jobs run at once;
// the window's timers are a table that the tests move through by hand.
#include "device/commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pages/element_names.h"
#include "settings/settings_model.h"
#include "skin/skin_fakes.h"
#include "window_rig.h"

namespace vexmo::app {
namespace {

using Bytes = std::vector<std::uint8_t>;
using skin::_SKIN_ELEMENT;
using skin::SE_ACTIVATE;

// Copies a request's bytes into the form of the mouse's trace entries, so expected and traced
// requests compare with ==.
Bytes B(const device::Request& r) {
  return Bytes(r.bytes.begin(), r.bytes.end());
}

// Family 8 with firmware 60 is the default mouse; the upgrade test's firmware 50 is offered an
// upgrade. memorySize also sets the backup file's body, which the backup test checks as 88 bytes
// plus 0x4000.
emu::MouseConfig Mouse(int family = 8, int firmware = 60) {
  emu::MouseConfig config;
  config.family = family;
  config.firmware = firmware;
  config.memorySize = 0x4000;
  config.deviceId = 0x2A17;
  return config;
}

// Each test builds its own rig; the fixture holds it and gives access to skin elements by name.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { skin::testing::EnsureGuiApp(); }

  // A window with `config` connected through its device panel.
  void Connect(const emu::MouseConfig& config = Mouse()) {
    // Advancing 300 ms lets the timers started by connecting run before the trace is cleared, so
    // each test sees only the requests of its own actions.
    rig = std::make_unique<rig::WindowRig>(std::vector<emu::MouseConfig>{config});
    rig->refreshDeviceList();
    rig->activate("device 0");
    rig->advance(300);
    Clear();
  }
  std::vector<Bytes> Requests() const { return rig->mice[0]->requests(); }
  void Clear() { rig->mice[0]->clearTrace(); }
  // Throws instead of returning null, so a missing element fails the test at once.
  _SKIN_ELEMENT& E(const std::string& name) {
    _SKIN_ELEMENT* e = rig->element(name);
    if (e == nullptr) throw std::runtime_error("no element " + name);
    return *e;
  }
  // Moves a slider or spin box to `value` as the pointer would.
  void Set(const std::string& name, int value) {
    E(name).value = value;
    rig->activate(name);
  }
  // Selects the function row whose text is `text` in `list`.
  _SKIN_ELEMENT& Row(const std::string& list, const std::string& text) {
    _SKIN_ELEMENT& e = E(list);
    for (int i = 0; i < e.rowCount(); ++i) {
      // The loop has no break: with several rows of the same text, the last one ends up selected.
      if (e.rows[static_cast<std::size_t>(i)].text == text) e.selectedRow = i;
    }
    return e;
  }
  void Drop(const std::string& list, const std::string& text, int position) {
    _SKIN_ELEMENT& source = Row(list, text);
    // The list element is the source and the button label at position is the target, as a drop
    // delivers them.
    rig->dispatch(source.commandId, &source, &E(pages::names::ButtonLabel(position)),
                  skin::SE_DROP);
  }
  void DoubleClick(const std::string& list, const std::string& text) {
    _SKIN_ELEMENT& source = Row(list, text);
    rig->dispatch(source.commandId, &source, nullptr, skin::SE_DOUBLE_CLICK);
  }
  // Returned by value, so read it again after each action.
  settings::SettingsCache Cache() const { return rig->shared.cache(); }

  std::unique_ptr<rig::WindowRig> rig;
};

TEST_F(CommandsTest, ConnectEndsOnTheControlPanelAndReconnectingOnlyShowsIt) {
  rig = std::make_unique<rig::WindowRig>(std::vector<emu::MouseConfig>{Mouse()});
  rig->refreshDeviceList();
  EXPECT_EQ(rig->skin.currentPage, pages::kPageDeviceList);
  rig->mice[0]->clearTrace();
  rig->activate("device 0");
  const std::vector<Bytes> connect = Requests();
  ASSERT_FALSE(connect.empty());
  // Connecting starts with setTag(2) and runs as exactly one command job. The control panel opens
  // with interaction on and no progress overlay.
  EXPECT_EQ(connect.front(), B(device::request::setTag(2)));
  EXPECT_EQ(rig->commandJobs, 1);
  EXPECT_EQ(rig->skin.currentPage, pages::kPageControlPanel);
  EXPECT_EQ(rig->skin.interactionEnabled, 1);
  EXPECT_EQ(E("tab button").visible, 1);
  EXPECT_EQ(E("zz_button 1").text, "Right click");
  EXPECT_EQ(E("_mouse 2").images[0], skin::LoadSkinImage(140));
  EXPECT_EQ(rig->painter.overlay.progressVisible, false);

  rig->activate("tab dpi");
  Clear();
  // Activating the device that is already connected sends nothing and starts no job. The page
  // stays, and the tab list keeps its selection.
  rig->activate("device 0");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(rig->commandJobs, 1);
  EXPECT_EQ(rig->skin.currentPage, pages::kPageControlPanel);
  EXPECT_EQ(E("tab list").selected, 1);
}

TEST_F(CommandsTest, XyIndependenceDecidesWhetherYFollowsX) {
  for (const bool independent : {false, true}) {
    SCOPED_TRACE(independent);
    Connect();
    // y is the slider's value before the change. When X and Y are linked, moving X moves Y too,
    // and both are written after 200 ms.
    const int y = E("dpi y").value;
    if (independent) rig->activate("x y indep");
    EXPECT_EQ(E("x y indep").selected, independent ? 1 : 0);
    Set("dpi x", 2450);  // not a whole step: stored as 24 steps
    EXPECT_EQ(E("dpi x value").value, 2400);
    EXPECT_EQ(E("static x0").text, "X:2400");
    EXPECT_EQ(Cache().dpiX[0], 24);
    EXPECT_EQ(E("dpi y").value, independent ? y : 2400);
    EXPECT_EQ(E("dpi y value").value, independent ? y : 2400);
    EXPECT_EQ(Cache().dpiY[0], independent ? y / 100 : 24);
    rig->advance(200);
    std::vector<Bytes> expected = {B(device::request::writeDpiX(0, 24))};
    if (!independent) expected.push_back(B(device::request::writeDpiY(0, 24)));
    EXPECT_EQ(Requests(), expected);
  }
}

TEST_F(CommandsTest, ADraggedSliderWritesOnce200MsAfterRestAndCommits2SLater) {
  Connect();
  for (int v = 1000; v <= 3000; v += 100) {
    Set("dpi y", v);
    // Twenty-one moves 50 ms apart: each restarts the 200 ms wait. After the last move, 50 + 149 =
    // 199 ms pass silently, and the 200th ms writes 3000 as 30 steps.
    rig->advance(50);
  }
  rig->advance(149);
  EXPECT_TRUE(Requests().empty());
  rig->advance(1);
  // Y is linked to X by default, so moving Y writes X as well.
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeDpiX(0, 30)),
                                            B(device::request::writeDpiY(0, 30))}));
  Clear();
  rig->advance(1999);
  EXPECT_TRUE(Requests().empty());
  // The commit follows 2000 ms after the write, and the emulated register then holds the new
  // value.
  rig->advance(1);
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::commitSettings())}));
  EXPECT_EQ(rig->mice[0]->registers().dpi[0][0], 30);
}

TEST_F(CommandsTest, ReportRateRightEndIs1000HzAndOneStepLeft500) {
  Connect();
  const int right = E("report rate").maxValue;
  // maxValue is the right end. One step left shows 500 Hz and stores interval 2, which is written
  // once after 1000 ms together with the cached angle-snap state.
  Set("report rate", right);
  EXPECT_EQ(E("static reprot").text, "1000   Hz");
  Set("report rate", right - 1);
  EXPECT_EQ(E("static reprot").text, "500   Hz");
  EXPECT_EQ(Cache().reportInterval, 2);
  rig->advance(999);
  EXPECT_TRUE(Requests().empty());
  rig->advance(1);
  const std::uint8_t config =
      settings::encodeReportConfig(Cache().angleSnap, 2, Cache().angleSnapSupported);
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeReportConfig(config))}));
}

TEST_F(CommandsTest, AngleSnapAndWheelRateWriteAfterTheirDelays) {
  Connect(Mouse(0));  // "rv9": wheel rate and angle snapping
  rig->activate("angle snap");
  EXPECT_EQ(E("angle snap").selected, 1);
  Set("wheel rate", 5);
  EXPECT_EQ(E("static wheel").text, "5");
  // The wheel rate is written 500 ms after the change, and the report configuration with angle
  // snapping 500 ms after that.
  rig->advance(500);
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeWheelRate(5))}));
  rig->advance(500);
  EXPECT_EQ(Requests().back(), B(device::request::writeReportConfig(settings::encodeReportConfig(
                                   6, Cache().reportInterval, Cache().angleSnapSupported))));
}

TEST_F(CommandsTest, DefaultAndANaturalFunctionBothGiveTheButtonBack) {
  struct Case {
    std::string function;
    int position;
  };
  for (const Case& c : {Case{"Default", 3}, Case{"Left click", 0}}) {
    SCOPED_TRACE(c.function);
    Connect();
    const auto id = settings::kPositions[static_cast<std::size_t>(c.position)].buttonId;
    // Assigning "Copy" writes the button with the flag on and the code the test expects for it.
    Drop("list macro", "Copy", c.position);
    EXPECT_EQ(Requests(),
              (std::vector<Bytes>{B(device::request::writeButton(0, id, true, 0xFF32))}));
    EXPECT_EQ(E(pages::names::ButtonLabel(c.position)).text, "Copy");
    Clear();
    // Both "Default" and the position's own function (Left click at position 0) undo the
    // assignment. The button is written with the flag off and code 0xFFFF, and the label shows the
    // default name again.
    Drop("list macro", c.function, c.position);
    EXPECT_EQ(Requests(),
              (std::vector<Bytes>{B(device::request::writeButton(0, id, false, 0xFFFF))}));
    EXPECT_EQ(Cache().buttonStatus[0][static_cast<std::size_t>(c.position)], 0);
    EXPECT_EQ(Cache().buttonCode[0][static_cast<std::size_t>(c.position)], 0xFFFF);
    EXPECT_EQ(E(pages::names::ButtonLabel(c.position)).text,
              settings::kPositions[static_cast<std::size_t>(c.position)].defaultName);
    EXPECT_EQ(E(pages::names::ButtonLabel(c.position)).assignedFunction, 0xFFFF);
  }
}

TEST_F(CommandsTest, DoubleClickAssignsToTheSelectedLabelOnlyAndMarksTheProfile) {
  Connect();
  for (int b = 0; b < settings::kPositionCount; ++b) E(pages::names::ButtonLabel(b)).selected = 0;
  // With no label selected, a double-click has no receiver and sends nothing.
  DoubleClick("list macro", "Paste");
  EXPECT_TRUE(Requests().empty());

  // Selecting label 7 shows its lit picture and hides the plain one. The double-click then writes
  // button id 6 and marks the selected row.
  rig->activate("zz_button 7");
  EXPECT_EQ(E("aa_button_pic 7").visible, 1);
  EXPECT_EQ(E("zz_button_pic 7").visible, 0);
  DoubleClick("list macro", "Paste");
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeButton(0, 6, true, 0xFF38))}));
  EXPECT_EQ(E("zz_button 7").text, "Paste");
  EXPECT_EQ(E("list macro").rows[static_cast<std::size_t>(E("list macro").selectedRow)].marks[0],
            1);

  Clear();
  // bt_nofunc writes code 0xFF00, then bt_defaults restores the button to its default, shown as
  // "Tilt left".
  rig->activate("bt_nofunc");
  rig->activate("bt_defaults");
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeButton(0, 6, true, 0xFF00)),
                                            B(device::request::writeButton(0, 6, false, 0xFFFF))}));
  EXPECT_EQ(E("zz_button 7").text, "Tilt left");
}

TEST_F(CommandsTest, AProfileTheMouseReportsIsShownWithoutWriting) {
  Connect();
  // A profile switched on the mouse is shown as selected, without any request.
  rig->mice[0]->userSwitchProfile(2);
  EXPECT_EQ(E("profile 2").selected, 1);
  EXPECT_EQ(E("profile 0").selected, 0);
  // Command 13 activated selects profile 3 and updates the cached active profile, still without a
  // write.
  rig->dispatch(13, nullptr, nullptr, SE_ACTIVATE);
  EXPECT_EQ(E("profile 3").selected, 1);
  EXPECT_EQ(Cache().activeProfile, 3);
  rig->advance(100);  // timer 2 shows the buttons of profile 3, already read
  EXPECT_TRUE(Requests().empty());

  // A profile chosen in the window is written, and the emulated mouse then holds it.
  rig->activate("profile 1");
  EXPECT_EQ(Requests(), (std::vector<Bytes>{B(device::request::writeProfile(1))}));
  EXPECT_EQ(rig->mice[0]->registers().profile, 1);
}

TEST_F(CommandsTest, Za6NeverShowsTheIconsOfPositionsFiveAndSix) {
  // On family 1, whichever label is selected, the icons and overlays of positions 5 and 6 stay
  // hidden while the selected label's lit icon shows.
  Connect(Mouse(1));
  for (int b : {0, 1, 2, 3, 4, 7, 8, 9, 10}) {
    rig->activate(pages::names::ButtonLabel(b));
    for (int hidden : {5, 6}) {
      EXPECT_EQ(E(pages::names::ButtonIcon(hidden)).visible, 0);
      EXPECT_EQ(E(pages::names::ButtonIconLit(hidden)).visible, 0);
      EXPECT_EQ(E(pages::names::ButtonOverlay(hidden)).visible, 0);
      EXPECT_EQ(E(pages::names::ButtonOverlayLit(hidden)).visible, 0);
    }
    EXPECT_EQ(E(pages::names::ButtonIconLit(b)).visible, 1);
  }
}

TEST_F(CommandsTest, OutdatedFirmwareIsOfferedAnUpgradeInsteadOfAConnection) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    rig = std::make_unique<rig::WindowRig>(std::vector<emu::MouseConfig>{Mouse(8, 50)});
    std::vector<std::string> upgraded;
    // Records each call instead of starting an upgrade.
    rig->context->upgradeFirmware = [&](const std::string& path) { upgraded.push_back(path); };
    rig->refreshDeviceList();
    rig->prompts.answer = accept;
    rig->activate("device 0");
    // Exactly one question is asked, and no device is selected either way. Accepting calls the
    // upgrade hook, declining shows one message, and interaction is back on in both cases.
    ASSERT_EQ(rig->prompts.questions.size(), 1u);
    EXPECT_EQ(rig->prompts.questions[0].second, "Upgrade Firmware");
    EXPECT_TRUE(rig->session->selectedPath().empty());
    EXPECT_EQ(upgraded.size(), accept ? 1u : 0u);
    EXPECT_EQ(rig->prompts.messages.size(), accept ? 0u : 1u);
    EXPECT_EQ(rig->skin.interactionEnabled, 1);
  }
}

TEST_F(CommandsTest, BackupRunsAsACommandJobAndResetDeclinedSendsNothing) {
  Connect();
  const auto file = std::filesystem::temp_directory_path() / "vexmo_commands_backup.mbf";
  rig->prompts.saveAs = file;
  rig->activate("bt_backup");
  // The second command job after the connection's. The file holds 88 bytes besides the 0x4000
  // bytes of emulated memory.
  EXPECT_EQ(rig->commandJobs, 2);
  EXPECT_EQ(std::filesystem::file_size(file), 88u + 0x4000u);
  EXPECT_EQ(rig->prompts.proposedNames, (std::vector<std::string>{"backup_2026-12-12"}));
  std::filesystem::remove(file);

  Clear();
  // Declining the reset question sends nothing and leaves interaction on.
  rig->prompts.answer = false;
  rig->activate("bt_reset");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(rig->skin.interactionEnabled, 1);
}

TEST_F(CommandsTest, DragHintFollowsTheSourceAndCancelClearsIt) {
  Connect();
  using skin::DragHint;
  struct Case {
    std::string source;
    DragHint hint;
  };
  for (const Case& c :
       {Case{"list macro", DragHint::Function}, Case{"list macro 3", DragHint::AssignableMacro},
        Case{"list macro 2", DragHint::MacroRows}, Case{"list macro edit", DragHint::MacroRows},
        Case{"list macro pc", DragHint::LibraryMacro}, Case{"icon tool 3", DragHint::Tool}}) {
    _SKIN_ELEMENT& e = E(c.source);
    rig->dispatch(e.commandId, &e, &e, skin::SE_DRAG_START);
    EXPECT_EQ(rig->painter.overlay.dragHint, c.hint) << c.source;
    // The veil leaves the drop targets open: labels for functions, lists for macros.
    const auto holes = rig->painter.CurrentSpotlight(false);
    ASSERT_TRUE(holes.has_value());
    // Function and assignable-macro drags must leave exactly one hole equal to
    // HoleAround("zz_button 4", 3) when that label is visible. Other drags must leave none. An
    // invisible label gives an empty QRect to compare with.
    const bool toLabels = c.hint == DragHint::Function || c.hint == DragHint::AssignableMacro;
    const QRect label =
        E("zz_button 4").visible != 0 ? skin::HoleAround(E("zz_button 4"), 3).area : QRect();
    EXPECT_EQ(std::count_if(holes->begin(), holes->end(),
                            [&](const skin::SpotlightHole& h) { return h.area == label; }),
              toLabels ? 1 : 0)
        << c.source;
    // A drag cancel without elements clears the hint, whatever the source was.
    rig->dispatch(0, nullptr, nullptr, skin::SE_DRAG_CANCEL);
    EXPECT_EQ(rig->painter.overlay.dragHint, DragHint::None);
  }
}

TEST_F(CommandsTest, MacroPageEventsGoToItsHook) {
  Connect();
  std::vector<int> handled;
  // Records the command id of each event it receives.
  rig->context->macroPage = [&](int id, _SKIN_ELEMENT*, _SKIN_ELEMENT*, skin::SkinEvent) {
    handled.push_back(id);
    return true;
  };
  rig->activate("bt_mrecord");
  rig->activate("record check");
  _SKIN_ELEMENT& stored = E("list macro 2");
  rig->dispatch(90, &stored, nullptr, skin::SE_DELETE);
  rig->dispatch(90, &stored, &E("list macro edit"), skin::SE_DROP);
  rig->activate("bt_defaults");  // command 92 activated is the button page's
  // The two activated elements arrive as 210 and 41, and both list events as 90. bt_defaults never
  // reaches the hook.
  EXPECT_EQ(handled, (std::vector<int>{210, 41, 90, 90}));
}

}  // namespace
}  // namespace vexmo::app
