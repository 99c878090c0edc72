// show and the set commands.
#include <algorithm>
#include <cstdio>

#include "cli/command_context.h"
#include "common/ascii_case.h"
#include "device/commands.h"
#include "settings/settings_model.h"

namespace vexmo::cli {

namespace {

using settings::kDpiLevelCount;
using settings::kPositionCount;
using settings::kProfileCount;

// Status and code go out as plain numbers beside the readable label.
Json buttonJson(int position, settings::ButtonSetting b, const std::string& label) {
  return Json{{"position", position},
              {"status", static_cast<int>(b.status)},
              {"code", static_cast<int>(b.code)},
              {"label", label}};
}

// The report rates the mouse offers: 1000 / interval for intervals 1 to 8.
std::optional<int> intervalOfRate(int hz) {
  // Scans intervals in order and returns the first whose rate equals `hz` exactly; a rate no
  // interval gives yields nothing.
  for (int interval = 1; interval <= 8; ++interval) {
    if (settings::reportRateHz(interval) == hz) return interval;
  }
  return std::nullopt;
}

// Runs a deferred writer and the commit the window sends after it.
void writeAndCommit(CommandContext& c, void (settings::SettingsSession::*writer)()) {
  (c.session.*writer)();
  // The writer reads its values from the shared cache, so callers update the cache before calling
  // this.
  c.session.commitWorker();
}

int verified(CommandContext& c, bool ok, const Json& json, const std::string& plain) {
  // A failed read-back prints nothing and returns the "error" status; otherwise both output forms
  // are printed.
  if (!ok) return c.fail("error");
  c.print(json, plain);
  return kExitSuccess;
}

int setDpi(CommandContext& c, int level, int x, std::optional<int> y) {
  const settings::SettingsCache cache = c.shared.cache();
  // A mouse reporting a zero step or limit still gets one step.
  const int step = std::max(cache.dpiStep, 1);
  const auto steps = [&](int dpi) {
    // Converts DPI to steps by truncating division, kept between 1 and maxSteps. With step 50 and
    // maxSteps 200: 1630 gives 32 steps, reported as 1600; 10 gives 0, raised to 1; 20000 gives
    // 400, lowered to 200.
    return std::clamp(dpi / step, 1, std::max(cache.maxSteps, 1));
  };
  const int sx = steps(x);
  // Without a Y value, Y takes X's.
  const int sy = steps(y.value_or(x));
  const auto l = static_cast<std::size_t>(level);
  // The mouse's active level stays as it is.
  c.shared.update([&](settings::SettingsCache& s) {
    s.dpiX[l] = sx;
    s.dpiY[l] = sy;
  });
  // X is written before Y, and one commit follows both.
  c.session.writeDpiXWorker(level);
  c.session.writeDpiYWorker(level);
  c.session.commitWorker();

  const auto read = device::readDpiLevel(c.lib, c.path(), level);
  // Y is checked through dpiYFromMouse, which takes the X and Y the mouse returned, so it is
  // compared as the mouse reports it.
  const bool ok = read && read->x == sx && settings::dpiYFromMouse(read->x, read->y) == sy;
  // The reply shows the DPI after rounding to whole steps, and the level counted from 1.
  return verified(c, ok, Json{{"dpiLevel", level + 1}, {"x", sx * step}, {"y", sy * step}},
                  "DPI level " + std::to_string(level + 1) + ": " + std::to_string(sx * step) +
                      " x " + std::to_string(sy * step) + "\n");
}

// parseFunction sets exactly one field: an index for a table function, a start address for a
// macro.
struct ButtonChoice {
  std::optional<int> listIndex;       // an entry of the function table
  std::optional<std::uint16_t> code;  // a macro's start address
};

// FUNCTION of `set button`: a function name (in the current language or
// English), "default", "disable", a code, or macro:SLOT. Nothing, with the
// message said and `status` set, when it names none.
std::optional<ButtonChoice> parseFunction(CommandContext& c, const std::string& text, int& status) {
  // Preset so any return from c.number reports a usage error; only the empty-slot case replaces it
  // with the status c.fail gives.
  status = kExitUsage;
  const settings::MacroTable table = c.shared.macros();
  // The prefix is matched in any ASCII case: "Macro:3" picks slot 3.
  if (lowerAscii(text).starts_with("macro:")) {
    const auto slot = c.number(text.substr(6), 0, settings::kMacroSlotCount - 1, "SLOT");
    if (!slot) return std::nullopt;
    const settings::MacroSlot& s = table.slots[static_cast<std::size_t>(*slot)];
    if (s.empty()) {
      status = c.fail("macro slot " + std::to_string(*slot) + " is empty");
      return std::nullopt;
    }
    // A macro is assigned by its start address.
    return ButtonChoice{std::nullopt, s.start};
  }
  const std::string wanted = lowerAscii(text);
  // Each entry is compared, ignoring ASCII case, with its name in the current language and its
  // English name; the first match in table order wins.
  for (int i = 0; i < static_cast<int>(settings::kFunctionTable.size()); ++i) {
    if (wanted == lowerAscii(c.texts.functionName(i)) ||
        wanted == lowerAscii(settings::kFunctionTable[static_cast<std::size_t>(i)].defaultName)) {
      return ButtonChoice{i, std::nullopt};
    }
  }
  // Codes are tried only after every name has failed. A code first selects a function entry;
  // failing that, a held macro starting at that address; anything else ends in the usage message.
  if (wanted.starts_with("0x")) {
    const auto code = c.number(text, 0, 0xFFFF, "the function code");
    if (!code) return std::nullopt;
    if (auto index = settings::functionIndexOfCode(static_cast<std::uint16_t>(*code))) {
      return ButtonChoice{*index, std::nullopt};
    }
    for (const settings::MacroSlot& s : table.slots) {
      if (!s.empty() && s.start == *code) return ButtonChoice{std::nullopt, s.start};
    }
  }
  c.usage("unknown function \"" + text +
          "\" (a function name as vexmoctl functions lists them, default, disable, a code or "
          "macro:SLOT)");
  return std::nullopt;
}

int setButton(CommandContext& c, int profile, int position, const std::string& function) {
  int status = kExitSuccess;
  const auto choice = parseFunction(c, function, status);
  if (!choice) return status;
  const auto buttons = c.shared.cache().profileButtons(profile);
  // leftClickGuard names the position that must keep the left click; changing that one is refused
  // before anything is written.
  if (settings::leftClickGuard(buttons) == position) {
    return c.fail("button " + std::to_string(position) + " is the only left click of profile " +
                  std::to_string(profile + 1) + "; give another button the left click first");
  }
  // The mouse's id for the position, used by the direct write and by the read-back.
  const std::uint8_t id = settings::kPositions[static_cast<std::size_t>(position)].buttonId;
  settings::ButtonSetting expected;
  if (choice->listIndex) {
    // assignButton works on the active profile: point the cache at the
    // profile to change for the write, leaving the mouse's profile alone.
    const int active = c.shared.update([&](settings::SettingsCache& s) {
      const int was = s.activeProfile;
      s.activeProfile = profile;
      return was;
    });
    c.session.assignButton(position, *choice->listIndex);
    c.shared.update([&](settings::SettingsCache& s) { s.activeProfile = active; });
    // The expected value is computed separately so the read-back can be compared with it.
    expected = settings::assignFunction(position, *choice->listIndex);
  } else {
    // A macro is written straight to the mouse and then copied into the cache, keeping the cache
    // equal to the mouse.
    expected = {settings::kAssigned, *choice->code};
    device::writeButton(c.lib, c.path(), profile, id, true, expected.code);
    c.shared.update([&](settings::SettingsCache& s) { s.setButton(profile, position, expected); });
  }
  // Both paths are checked by reading the button back from the mouse, not from the cache.
  const auto read = device::readButton(c.lib, c.path(), profile, id);
  const settings::ButtonSetting stored = settings::buttonFromMouse(read.status, read.code);
  const std::string label =
      settings::buttonLabel(position, stored, c.shared.macros().names(), c.texts);
  // Compared by the assigned flag and the code; the label printed is built from what the mouse
  // stored.
  return verified(c, stored.assigned() == expected.assigned() && stored.code == expected.code,
                  Json{{"profile", profile + 1}, {"button", buttonJson(position, stored, label)}},
                  "profile " + std::to_string(profile + 1) + ", button " +
                      std::to_string(position) + ": " + label + "\n");
}

}  // namespace

// Masks to 16 bits so the result always has four digits: -1 gives "0xFFFF" and 0x12345 gives
// "0x2345". Seven characters and the terminator fit the buffer.
std::string hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value) & 0xFFFF);
  return text;
}

std::string damagedSlotText(int slot) {
  return "damaged entry (vexmoctl macro remove " + std::to_string(slot) + " clears it)";
}

// "damaged" is true when the directory does not add up; "complete" tells whether every entry was
// read.
Json macroMemoryJson(const settings::MacroTable& table) {
  return Json{{"total", table.total},
              {"free", table.freeBytes()},
              {"damaged", !table.addsUp()},
              {"complete", table.complete}};
}

// Only held slots are listed, each with its slot number, so gaps between slots stay visible.
Json macroTableJson(const settings::MacroTable& table) {
  Json macros = Json::array();
  for (int k = 0; k < settings::kMacroSlotCount; ++k) {
    const settings::MacroSlot& s = table.slots[static_cast<std::size_t>(k)];
    if (s.empty()) continue;
    macros.push_back(Json{{"slot", k},
                          {"name", s.name},
                          {"start", static_cast<int>(s.start)},
                          {"end", static_cast<int>(s.end)},
                          {"size", s.size()},
                          {"mode", static_cast<int>(s.mode)},
                          {"damaged", !table.fits(s)}});
  }
  return macros;
}

// Free bytes first, then a note when the directory does not add up, then one line per held slot.
std::string macroTableText(const settings::MacroTable& table) {
  std::string text = "macro memory: " + std::to_string(table.freeBytes()) + " of " +
                     std::to_string(table.total) + " bytes free\n";
  if (!table.addsUp()) {
    text +=
        "the macro directory is damaged (it does not add up): vexmoctl macro remove SLOT clears "
        "a damaged entry, vexmoctl reset clears them all\n";
  }
  for (int k = 0; k < settings::kMacroSlotCount; ++k) {
    const settings::MacroSlot& s = table.slots[static_cast<std::size_t>(k)];
    if (s.empty()) continue;
    char line[96];
    // An entry that does not fit shows only its range and how to clear it, with no size, mode or
    // name.
    if (!table.fits(s)) {
      std::snprintf(line, sizeof line, "%2d  %s-%s  ", k, hex4(s.start).c_str(),
                    hex4(s.end).c_str());
      text += line + damagedSlotText(k) + "\n";
      continue;
    }
    // The slot number is padded to two columns and the size to five so rows line up; the name
    // follows unpadded after the fixed fields.
    std::snprintf(line, sizeof line, "%2d  %s-%s  %5d bytes  mode 0x%02X  ", k,
                  hex4(s.start).c_str(), hex4(s.end).c_str(), s.size(), s.mode);
    text += line + s.name + "\n";
  }
  return text;
}

// Profiles, buttons and DPI levels appear as arrays in order from the first, while the active
// profile and DPI level are numbered from 1. DPI and the largest DPI are steps times the DPI step.
Json settingsJson(CommandContext& c) {
  const settings::SettingsCache cache = c.shared.cache();
  const settings::MacroTable table = c.shared.macros();
  const auto names = table.names();
  // Families without a wheel rate get null for it.
  const bool wheel = settings::hasWheelRate(cache.familyKey);

  Json profiles = Json::array();
  for (int p = 0; p < kProfileCount; ++p) {
    Json buttons = Json::array();
    for (int b = 0; b < kPositionCount; ++b) {
      const auto setting = cache.button(p, b);
      buttons.push_back(buttonJson(b, setting, settings::buttonLabel(b, setting, names, c.texts)));
    }
    profiles.push_back(Json{
        {"name", cache.profileNames[static_cast<std::size_t>(p)]},
        {"displayName",
         settings::profileDisplayName(p, cache.profileNames[static_cast<std::size_t>(p)], c.texts)},
        {"buttons", std::move(buttons)}});
  }
  Json levels = Json::array();
  for (int l = 0; l < kDpiLevelCount; ++l) {
    const auto i = static_cast<std::size_t>(l);
    levels.push_back(
        Json{{"x", cache.dpiX[i] * cache.dpiStep}, {"y", cache.dpiY[i] * cache.dpiStep}});
  }
  const device::_DEVICE_& m = c.mouse();
  return Json{{"path", m.path},
              {"family", m.family},
              {"familyKey", cache.familyKey},
              {"firmware", m.firmware},
              {"deviceId", cache.deviceId},
              {"memorySize", cache.memorySize},
              {"dpiStep", cache.dpiStep},
              {"maxDpi", cache.maxSteps * cache.dpiStep},
              {"activeProfile", cache.activeProfile + 1},
              {"profiles", std::move(profiles)},
              {"dpiLevels", std::move(levels)},
              {"activeDpiLevel", cache.dpiIndex + 1},
              {"reportInterval", cache.reportInterval},
              {"reportRateHz", settings::reportRateHz(cache.reportInterval)},
              {"angleSnap", cache.angleSnap != 0},
              {"angleSnapSupported", cache.angleSnapSupported},
              {"wheelRate", wheel ? Json(cache.wheelRate) : Json()},
              {"macroEnd", static_cast<int>(cache.macroEnd)},
              {"macroMemory", macroMemoryJson(table)},
              {"macros", macroTableJson(table)}};
}

std::string settingsText(CommandContext& c) {
  const settings::SettingsCache cache = c.shared.cache();
  const settings::MacroTable table = c.shared.macros();
  const auto names = table.names();
  const device::_DEVICE_& m = c.mouse();
  std::string text = m.path + "\n";
  // The id as the device list writes it.
  text += "id: " + hex4(cache.deviceId).substr(2) + ", memory " + std::to_string(cache.memorySize) +
          " bytes, family " + cache.familyKey + ", firmware v" + std::to_string(m.firmware) + "\n";
  for (int p = 0; p < kProfileCount; ++p) {
    const auto name =
        settings::profileDisplayName(p, cache.profileNames[static_cast<std::size_t>(p)], c.texts);
    text += "profile " + std::to_string(p + 1) + " \"" + name + "\"" +
            (p == cache.activeProfile ? " (active)" : "") + "\n";
    // A button that does what its position's name says is named once.
    for (int b = 0; b < kPositionCount; ++b) {
      const std::string position = c.texts.positionName(b);
      const std::string label = settings::buttonLabel(b, cache.button(p, b), names, c.texts);
      // Positions below 10 get one more space, so labels start in the same column for one- and
      // two-digit numbers.
      text += "  " + std::to_string(b) + (b < 10 ? "   " : "  ") +
              (label == position ? label : position + ": " + label) + "\n";
    }
  }
  text += "DPI levels:";
  for (int l = 0; l < kDpiLevelCount; ++l) {
    const auto i = static_cast<std::size_t>(l);
    // The active level is marked with "*", for example "  *2 800x800" with step 50 and 16 steps
    // each way.
    text += std::string("  ") + (l == cache.dpiIndex ? "*" : "") + std::to_string(l + 1) + " " +
            std::to_string(cache.dpiX[i] * cache.dpiStep) + "x" +
            std::to_string(cache.dpiY[i] * cache.dpiStep);
  }
  text += "\nreport rate " + std::to_string(settings::reportRateHz(cache.reportInterval)) +
          " Hz, angle snap " +
          (cache.angleSnapSupported ? (cache.angleSnap != 0 ? "on" : "off") : "-") +
          ", wheel rate " +
          (settings::hasWheelRate(cache.familyKey) ? std::to_string(cache.wheelRate) : "-") + "\n";
  return text + macroTableText(table);
}

// Lists the function table in order. Entries whose code is kDefaultEntryCode have no code: null in
// JSON, "-" in the text.
int runFunctions(CommandContext& c) {
  Json json = Json::array();
  std::string plain;
  for (int i = 0; i < static_cast<int>(settings::kFunctionTable.size()); ++i) {
    const settings::FunctionEntry& entry = settings::kFunctionTable[static_cast<std::size_t>(i)];
    const std::string name = c.texts.functionName(i);
    const std::string english(entry.defaultName);
    const bool coded = entry.code != settings::kDefaultEntryCode;
    json.push_back(Json{
        {"code", coded ? Json(entry.code) : Json()}, {"name", name}, {"englishName", english}});
    std::string code = coded ? hex4(entry.code) : "-";
    // The code column is padded to eight characters: "0x0001" gets two spaces.
    code.resize(8, ' ');
    // The English name is added only when the current language names the function differently.
    plain += code + name + (name != english ? " / " + english : "") + "\n";
  }
  c.print(json, plain);
  return kExitSuccess;
}

int runSet(CommandContext& c) {
  const Invocation& inv = c.invocation;
  const auto& ops = inv.operands;
  // The parser has checked every number operand against its range.
  const auto operand = [&ops](std::size_t i) { return static_cast<int>(*parseNumber(ops[i])); };
  // For angle snap, "on" gives 1 and the other word 0; every other command starts with a number.
  const int first = inv.command == CommandId::SetAngleSnap ? (ops[0] == "on" ? 1 : 0) : operand(0);
  if (inv.command == CommandId::SetProfileName) {
    // The name is checked before connecting, so a bad name never reaches the mouse.
    if (const auto problem = nameProblem(ops[1])) return c.usage("NAME " + *problem);
  }

  if (const int status = c.connect(); status != kExitSuccess) return status;
  const settings::SettingsCache cache = c.shared.cache();
  const std::string& p = c.path();
  switch (inv.command) {
    case CommandId::SetProfile: {
      // Operands count profiles from 1 and the mouse from 0; the choice is confirmed by reading
      // the active profile back.
      c.session.chooseProfile(first - 1);
      return verified(c, device::readProfile(c.lib, p) == first - 1, Json{{"activeProfile", first}},
                      "active profile " + std::to_string(first) + "\n");
    }
    case CommandId::SetDpiLevel: {
      c.session.chooseDpiLevel(first - 1);
      return verified(c, device::readDpiIndex(c.lib, p) == first - 1,
                      Json{{"activeDpiLevel", first}},
                      "active DPI level " + std::to_string(first) + "\n");
    }
    case CommandId::SetDpi:
      return setDpi(c, first - 1, operand(1),
                    ops.size() > 2 ? std::optional(operand(2)) : std::nullopt);
    case CommandId::SetReportRate: {
      // Only rates that intervalOfRate finds are expected here, as the parser checked the operand.
      const int interval = *intervalOfRate(first);
      // The cache is updated first because the writer sends the report configuration from it.
      c.shared.update([&](settings::SettingsCache& s) { s.reportInterval = interval; });
      writeAndCommit(c, &settings::SettingsSession::writeReportConfigWorker);
      const auto read = device::readReportConfig(c.lib, p);
      return verified(c, read && settings::decodeReportConfig(*read).interval == interval,
                      Json{{"reportInterval", interval}, {"reportRateHz", first}},
                      "report rate " + std::to_string(first) + " Hz\n");
    }
    case CommandId::SetAngleSnap: {
      if (!cache.angleSnapSupported) return c.fail("this mouse has no angle snapping");
      // Any nonzero choice is stored as kAngleSnapOn, the value compared after the read-back.
      const int snap = first != 0 ? settings::kAngleSnapOn : 0;
      c.shared.update([&](settings::SettingsCache& s) { s.angleSnap = snap; });
      writeAndCommit(c, &settings::SettingsSession::writeReportConfigWorker);
      const auto read = device::readReportConfig(c.lib, p);
      return verified(c, read && settings::decodeReportConfig(*read).angleSnap == snap,
                      Json{{"angleSnap", snap != 0}},
                      std::string("angle snap ") + (snap != 0 ? "on" : "off") + "\n");
    }
    case CommandId::SetWheelRate: {
      if (!settings::hasWheelRate(cache.familyKey)) return c.fail("this mouse has no wheel rate");
      // The wheel rate is checked by reading it back from the mouse.
      c.shared.update([&](settings::SettingsCache& s) { s.wheelRate = first; });
      writeAndCommit(c, &settings::SettingsSession::writeWheelRateWorker);
      return verified(c, device::readWheelRate(c.lib, p) == first, Json{{"wheelRate", first}},
                      "wheel rate " + std::to_string(first) + "\n");
    }
    case CommandId::SetButton:
      // The profile operand counts from 1 and the button position from 0, as the settings list
      // shows them.
      return setButton(c, first - 1, operand(1), ops[2]);
    case CommandId::SetProfileName: {
      // renameProfile returns the name as it was stored, which may be shorter than the one asked
      // for.
      const std::string stored = c.session.renameProfile(first - 1, ops[1]);
      // Read back through the full read, as a reconnect would show it.
      c.session.forgetSettings();
      c.session.readAllSettings();
      const std::string read = c.shared.cache().profileNames[static_cast<std::size_t>(first - 1)];
      // The note is given only when the mouse kept a shortened name; every profile but the last
      // has the shorter limit.
      if (read == stored && stored != ops[1]) {
        c.note(stored, first < kProfileCount ? "profiles 1-4 keep 5 characters"
                                             : "profile 5 keeps 7 characters");
      }
      // The reply gives the stored name, so a cut name is shown as the mouse holds it.
      return verified(c, read == stored, Json{{"profile", first}, {"name", stored}},
                      "profile " + std::to_string(first) + " name \"" + stored + "\"\n");
    }
    default:
      return kExitUsage;
  }
}

}  // namespace vexmo::cli
