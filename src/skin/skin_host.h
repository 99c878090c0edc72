// The few services the toolkit needs from the window it lives in. The main window
// implements them; tests give fakes.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>

#include "skin/skin_element.h"

namespace vexmo::skin {

// Cursor the window shows: 0 default, 1 over an interactive element, 2 dragging.
enum CursorMode : int { kCursorDefault = 0, kCursorInteractive = 1, kCursorDragging = 2 };

// How the one in-place edit box is to be shown.
struct EditBoxRequest {
  QRect area;  // client coordinates
  std::string text;
  QFont font;
  int maxChars = 14;
  bool numbersOnly = false;
};

class SkinHost {
 public:
  virtual ~SkinHost() = default;

  // Command dispatcher: (command id, element, other element, event).
  virtual void Dispatch(int commandId, _SKIN_ELEMENT* element, _SKIN_ELEMENT* other,
                        SkinEvent event) = 0;
  // Marks a client rectangle for repainting (no erase).
  virtual void Invalidate(const QRect& area) = 0;
  virtual bool IsForeground() const = 0;
  // Pointer position in client coordinates.
  virtual QPoint PointerPosition() const = 0;
  virtual void SetCursorMode(CursorMode mode) = 0;
  // Milliseconds of a monotonic clock.
  virtual std::int64_t NowMs() const = 0;
  // Arms the window's timer 12 (re-selects and focuses the edit box).
  virtual void ArmEditTimer(int ms) = 0;
  // Asks for the 15 ms animation tick to run; the window may stop it again once
  // _SKIN_MANAGER::NeedsAnimation() is false.
  virtual void WakeAnimation() = 0;

  virtual void ShowEditBox(const EditBoxRequest& request) = 0;
  virtual void HideEditBox() = 0;
  virtual bool EditBoxVisible() const = 0;
  virtual QRect EditBoxArea() const = 0;
  virtual std::string EditBoxText() const = 0;
};

// What a macro row shows, supplied by the macro text functions.
struct MacroRowLook {
  std::string text;
  std::optional<Argb> color;  // none: the row stays white
  int iconKind = -1;          // index into the icon table; -1 draws no icon
};

}  // namespace vexmo::skin
