/*
 * Decides and sends the sideways scroll for one tilt step on a desktop. RouteTable::load parses
 * the defaults file and then the overrides file, merging them key by key into lower-case class
 * names. routeDesktopStep screens the focused window and then asks routeFor. runDesktopStep ties
 * the probe, the decision and the sender together.
 */
#include "tilt/desktop_route.h"

#include "common/ascii_case.h"
#include "i18n/profile_file.h"
#include "tilt/window_route.h"

namespace vexmo::tilt {
namespace {

constexpr std::string_view kRoutesSection = "routes";

}  // namespace

std::optional<DesktopRoute> parseDesktopRoute(std::string_view text) {
  // Case is ignored, so "Shift-Wheel" also matches.
  if (equalsIgnoringAsciiCase(text, "wheel")) return DesktopRoute::Wheel;
  if (equalsIgnoringAsciiCase(text, "shift-wheel")) return DesktopRoute::ShiftWheel;
  if (equalsIgnoringAsciiCase(text, "none")) return DesktopRoute::Nothing;
  return std::nullopt;
}

RouteTable RouteTable::parse(std::string_view bytes) {
  const i18n::ProfileFile file = i18n::ProfileFile::fromBytes(bytes);
  RouteTable table;
  for (const std::string& key : file.keys(kRoutesSection)) {
    if (key.empty()) continue;  // "=wheel" names no window
    const std::optional<std::string> value = file.value(kRoutesSection, key);
    if (!value) continue;
    if (const std::optional<DesktopRoute> route = parseDesktopRoute(*value)) {
      // Keys are stored lower-cased to match routeFor's lower-cased lookup; a line with an unknown
      // route leaves any earlier entry as it was.
      table.entries_[lowerAscii(key)] = *route;
    }
  }
  return table;
}

RouteTable RouteTable::load(const std::filesystem::path& defaults,
                            const std::filesystem::path& overrides) {
  RouteTable table;
  // Overrides are merged second, so their entries win.
  for (const auto& path : {defaults, overrides}) {
    if (path.empty()) continue;
    if (const std::optional<i18n::ProfileFile> file = i18n::ProfileFile::load(path)) {
      table.overrideWith(parse(file->bytes()));
    }
  }
  return table;
}

void RouteTable::overrideWith(const RouteTable& other) {
  for (const auto& [name, route] : other.entries_) entries_[name] = route;
}

DesktopRoute RouteTable::routeFor(std::string_view instanceName, std::string_view className) const {
  // The class name is tried before the instance name, and an empty name is skipped.
  for (const std::string_view name : {className, instanceName}) {
    if (name.empty()) continue;
    const auto entry = entries_.find(lowerAscii(name));
    if (entry != entries_.end()) return entry->second;
  }
  return DesktopRoute::Wheel;
}

std::optional<ScrollAction> routeDesktopStep(const std::optional<FocusedWindow>& focus,
                                             const RouteTable& routes, int direction) {
  if (!focus || direction == 0) return std::nullopt;
  // Any title that contains the quiet title gets no scroll, whatever its route.
  if (focus->title.find(kQuietTitle) != std::string::npos) return std::nullopt;
  switch (routes.routeFor(focus->instanceName, focus->className)) {
    case DesktopRoute::Wheel:
      return ScrollAction{direction, false};
    case DesktopRoute::ShiftWheel:
      return ScrollAction{direction, true};
    case DesktopRoute::Nothing:
      break;
  }
  return std::nullopt;
}

void runDesktopStep(FocusProbe* probe, ScrollSender& sender, const RouteTable& routes,
                    int direction) {
  // Without a probe, every nonzero direction becomes a plain horizontal notch, and a zero
  // direction sends nothing.
  const std::optional<ScrollAction> action =
      probe            ? routeDesktopStep(probe->focusedWindow(), routes, direction)
      : direction != 0 ? std::optional<ScrollAction>(ScrollAction{direction, false})
                       : std::nullopt;
  // The sender's failure result is ignored.
  if (action) sender.scroll(*action);
}

}  // namespace vexmo::tilt
