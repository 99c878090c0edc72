// Commands of every page: the close element, the tabs and the drag hint.
#include <string>

#include "app/commands/handlers.h"
#include "pages/element_names.h"
#include "pages/pages.h"

namespace vexmo::app::commands {

using namespace skin;

namespace {

// Drag hint by drag source: what the spotlight shows while something is dragged.
DragHint DragHintOf(const _SKIN_ELEMENT* source, const _SKIN_MANAGER& skin) {
  using namespace pages::names;
  // Each check finds the element by name again and compares pointers, so a source that matches no
  // name gets None.
  auto is = [&](std::string_view name) { return skin.FindElement(Str(name)) == source; };
  if (is(kStoredList) || is(kEditorList)) return DragHint::MacroRows;
  if (is(kFunctionList)) return DragHint::Function;
  if (is(kLibraryList)) return DragHint::LibraryMacro;
  // The six palette tools have numbered names, so they are looked up by index rather than by one
  // name.
  for (int i = 0; i < 6; ++i) {
    if (skin.FindElement(PaletteTool(i)) == source) return DragHint::Tool;
  }
  if (is(kUserMacroList)) return DragHint::AssignableMacro;
  return DragHint::None;
}

}  // namespace

std::string SelectedPath(const CommandContext& context) {
  return context.session.selectedPath();
}

bool WindowCommands(CommandContext& context, const Event& event) {
  if (event.kind == SE_DRAG_START) {
    if (context.overlay != nullptr)
      context.overlay->dragHint = DragHintOf(event.element, context.skin);
    // Repaints even when there is no overlay, since the drag start may change what the pages draw.
    pages::RepaintAll(context.skin);
    return true;
  }
  if (event.kind == SE_DRAG_CANCEL) {
    // Repaints only when a hint was shown, so a cancel with no hint costs nothing.
    if (context.overlay != nullptr && context.overlay->dragHint != DragHint::None) {
      context.overlay->dragHint = DragHint::None;
      pages::RepaintAll(context.skin);
    }
    return true;
  }
  if (event.kind != SE_ACTIVATE) return false;
  switch (event.command) {
    case 1:
      if (context.hideWindow) context.hideWindow();
      return true;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
      // Tabs map to pages by offset: commands 4 to 7 open pages 0 to 3, and 9 opens page 5;
      // command 8 falls to default.
      RequestPage(context, event.command - 4);
      return true;
    default:
      return false;
  }
}

bool IsMacroPageEvent(const Event& event) {
  const int c = event.command;
  switch (event.kind) {
    case SE_ACTIVATE:
      return c == 41 || (c >= 81 && c <= 84) || (c >= 200 && c <= 215);
    case SE_DROP:
      if (event.element == nullptr || event.other == nullptr) return false;
      // A drop of a list onto itself belongs to the macro page only when that element is marked as
      // a macro list, whatever its command.
      if (event.element == event.other) return event.element->macroList != 0;
      return c == 90 || c == 91 || c == 92 || (c >= 200 && c <= 205);
    case SE_EDITED:
    case SE_DELETE:
      return c == 90;
    default:
      return false;
  }
}

}  // namespace vexmo::app::commands

namespace vexmo::app {

void RequestPage(CommandContext& context, int page) {
  // The page is stored first, so the switch and later reads see the same request; the switch also
  // gets whether a mouse is selected and how many devices are listed.
  context.state.requestedPage = page;
  pages::SwitchPage(context.skin, context.state.requestedPage,
                    !commands::SelectedPath(context).empty(), context.state.devices.size());
}

}  // namespace vexmo::app
