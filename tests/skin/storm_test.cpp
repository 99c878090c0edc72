// Long seeded runs of mixed input over a busy page: nothing may crash or leave the
// pointer state referring to elements that are gone. Run under the sanitizers this
// checks every index the handlers touch.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "skin_fakes.h"
#include "skinview/skin_demo.h"

namespace vexmo::skin {
namespace {

using testing::EnsureGuiApp;
using testing::FakeHost;

// A dispatcher that does what the window's does to rows: deletes on SE_DELETE.
class RowDeletingHost : public FakeHost {
 public:
  // Forwards to FakeHost first and only then, on SE_DELETE, erases the selected row if hasRow
  // accepts its index. The element's rows shrink during the dispatch, so any handler still holding
  // the old index meets a shorter vector.
  void Dispatch(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other,
                SkinEvent event) override {
    FakeHost::Dispatch(commandId, element, other, event);
    if (event == SE_DELETE && element != nullptr && element->hasRow(element->selectedRow)) {
      element->rows.erase(element->rows.begin() + element->selectedRow);
    }
  }
};

// Gathers every element that ForEachElement reaches into a set. It then requires each of the seven
// pointer fields to be null or one of those live elements, and dragState to lie between the Idle
// and SelectionChanged enum values.
void ExpectPointerStateValid(const _SKIN_MANAGER& skin) {
  std::set<const _SKIN_ELEMENT*> live;
  skin.ForEachElement([&](const _SKIN_ELEMENT* e) { live.insert(e); });
  for (const _SKIN_ELEMENT* p :
       {skin.pressedElement, skin.tooltipElement, skin.dropTarget, skin.clickedElement,
        skin.editElement, skin.hoverElement, skin.capturedElement}) {
    ASSERT_TRUE(p == nullptr || live.count(p) == 1);
  }
  ASSERT_GE(static_cast<int>(skin.dragState), static_cast<int>(DragState::Idle));
  ASSERT_LE(static_cast<int>(skin.dragState), static_cast<int>(DragState::SelectionChanged));
}

TEST(StormTest, RandomInputOverABusyPageKeepsTheStoreConsistent) {
  EnsureGuiApp();
  // Each seed builds a fresh host, manager, window and page, so no state carries over between
  // runs. A fixed seed makes a failing run repeat exactly.
  for (unsigned seed : {1u, 2u, 3u}) {
    RowDeletingHost host;
    _SKIN_MANAGER skin(&host);
    WindowPainter window(skin);
    demo::PrepareImages(skin, window);
    demo::BuildBusyPage(skin);
    window.SetPaintingEnabled(true);
    for (const char* name : {"list macro", "list macro 3"}) skin.FindElement(name)->editable = 1;
    skin.FindElement("list macro 3")->renameRows = 1;
    std::mt19937 rng(seed);
    // pick(n) gives 0..n-1 as the generator value modulo n. For example, pick(12) chooses the
    // case, so cases 0-1 and 2-3 each come up 2 times in 12.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int buttons = 0;
    for (int step = 0; step < 4000; ++step) {
      // The pointer ranges over x -40..1059 and y -40..759, so it often lies off the page. Time
      // advances 0..39 per step, and the window is out of the foreground 1 step in 20.
      host.pointer = QPoint(pick(1100) - 40, pick(800) - 40);
      host.now += pick(40);
      host.foreground = pick(20) != 0;
      switch (pick(12)) {
        case 0:
        case 1: {
          // button is 1 or 2. XOR toggles it in the held mask, so this case yields both presses
          // and releases, and buttons always holds what is pressed and not yet released.
          const int button = 1 << pick(2);
          buttons ^= button;
          skin.PointerInput(button, 1, buttons);
          break;
        }
        case 2:
        case 3:
          skin.PointerInput(0, 1, buttons);
          break;
        case 4:
          skin.PointerInput(pick(7) - 3, 2, 0);
          break;
        case 5: {
          // 46 is listed twice, so it comes up 2 times in 6.
          const int keys[] = {13, 27, 38, 40, 46, 46};
          skin.PointerInput(0, 3, keys[pick(6)]);
          break;
        }
        case 6:
          for (int t = pick(40); t > 0; --t) skin.AnimationTick();
          break;
        case 7:
          host.edit.text = std::to_string(pick(70000) - 100);
          break;
        case 8:
          skin.interactionEnabled = pick(4) != 0 ? 1 : 0;
          break;
        case 9:
          if (pick(10) == 0) {
            // Deleting is rare: 1 in 10 of this case. The names run from "zz_button 0" to
            // "zz_button 10".
            skin.DeleteElement(pick(2) ? "list macro edit"
                                       : "zz_button " + std::to_string(pick(11)));
          } else {
            skin.SetVisible("zz_button " + std::to_string(pick(11)), pick(2));
          }
          break;
        case 10:
          skin.currentPage = pick(3) == 0 ? 1 : 0;
          break;
        default:
          if (pick(8) == 0) window.ComposeFrame(host.editVisible);
      }
      // Checking after every step catches a stale pointer at the step that made it. The helper's
      // ASSERT returns only from the helper, so HasFatalFailure stops the loop here.
      ExpectPointerStateValid(skin);
      if (::testing::Test::HasFatalFailure()) return;
    }
    window.ComposeFrame(false);
  }
}

}  // namespace
}  // namespace vexmo::skin
