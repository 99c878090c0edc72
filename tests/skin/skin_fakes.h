// Test doubles for the window around the toolkit.
#pragma once

#include <QGuiApplication>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/skin_host.h"
#include "skin/skin_manager.h"

namespace vexmo::skin::testing {

// The toolkit needs a GUI application for fonts; tests run on the offscreen platform.
inline void EnsureGuiApp() {
  // A process holds at most one QGuiApplication, so every fixture reuses the first; the platform
  // variable must be set before it is built.
  if (QGuiApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QGuiApplication keeps referring to argc and argv for its whole lifetime.
  static int argc = 1;
  static char name[] = "skin_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// One recorded Dispatch call; the defaulted == lets tests compare whole vectors of them.
struct Dispatched {
  int commandId;
  _SKIN_ELEMENT* element;
  _SKIN_ELEMENT* other;
  SkinEvent event;
  bool operator==(const Dispatched&) const = default;
};

// Records every call into public fields and answers queries from fields that tests set.
// EditBoxArea and EditBoxText keep answering from the last request even after HideEditBox.
class FakeHost : public SkinHost {
 public:
  void Dispatch(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other,
                SkinEvent event) override {
    events.push_back({commandId, element, other, event});
  }
  void Invalidate(const QRect& area) override { invalidated.push_back(area); }
  bool IsForeground() const override { return foreground; }
  QPoint PointerPosition() const override { return pointer; }
  void SetCursorMode(CursorMode mode) override { cursor = mode; }
  std::int64_t NowMs() const override { return now; }
  void ArmEditTimer(int ms) override { editTimerMs = ms; }
  void WakeAnimation() override { ++wakes; }
  void ShowEditBox(const EditBoxRequest& request) override {
    edit = request;
    editVisible = true;
  }
  void HideEditBox() override { editVisible = false; }
  bool EditBoxVisible() const override { return editVisible; }
  QRect EditBoxArea() const override { return edit.area; }
  std::string EditBoxText() const override { return edit.text; }

  std::vector<SkinEvent> EventKinds() const {
    std::vector<SkinEvent> kinds;
    for (const Dispatched& d : events) kinds.push_back(d.event);
    return kinds;
  }

  std::vector<Dispatched> events;
  std::vector<QRect> invalidated;
  bool foreground = true;
  QPoint pointer;
  CursorMode cursor = kCursorDefault;
  // The clock starts well above zero, and tests move it by assigning `now`.
  std::int64_t now = 100'000;
  int editTimerMs = 0;
  int wakes = 0;
  EditBoxRequest edit;
  bool editVisible = false;
};

}  // namespace vexmo::skin::testing
