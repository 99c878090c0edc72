// The snapshot commands: list, show, restore, save.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "cli/command_context.h"
#include "common/file_bytes.h"
#include "settings/snapshot.h"

namespace vexmo::cli {

namespace {

// Turns seconds since the epoch into UTC text of the form yyyy-mm-dd hh:mm:ss UTC; when gmtime_r
// cannot convert the value, the buffer keeps its initial "?" and that is returned.
std::string utcText(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // 32 bytes leave room for the 23 characters a four-digit year gives, plus the terminator.
  char text[32] = "?";
  if (gmtime_r(&time, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  }
  return text;
}

// Loads and parses one snapshot file of at most kLargestSnapshotFile bytes. On any failure it
// reports "FILE: why" through c.fail and returns nothing, so callers only choose whether to stop
// or go on.
std::optional<settings::Snapshot> readSnapshot(CommandContext& c,
                                               const std::filesystem::path& file) {
  FileRefusal refusal;
  const auto bytes = readFileBytes(file, settings::kLargestSnapshotFile, &refusal);
  // The reason is picked from the read refusal before the bytes are checked; when the bytes did
  // arrive, it is handed to parseSnapshot so a failed parse can report its own reason in its
  // place.
  std::string why = refusal.tooLarge ? "is too large to be a snapshot" : "cannot be read";
  if (bytes) {
    if (auto snapshot = settings::parseSnapshot(*bytes, &why)) return snapshot;
  }
  c.fail(file.string() + ": " + why);
  return std::nullopt;
}

// One list entry: the 1-based number, the save time as UTC text, the reason, the device id and
// memory size as plain integers, and the file's path.
Json summaryJson(int number, const settings::Snapshot& s, const std::filesystem::path& file) {
  return Json{{"number", number},
              {"savedAt", utcText(s.savedAt)},
              {"reason", s.reason},
              {"deviceId", static_cast<int>(s.deviceId)},
              {"memorySize", static_cast<int>(s.image.size())},
              {"file", file.string()}};
}

std::string summaryText(int number, const settings::Snapshot& s) {
  return std::to_string(number) + "  " + utcText(s.savedAt) + "  before " + s.reason + "\n";
}

// Adds the stored settings to the summary. The active profile and DPI level become 1-based (stored
// index 0 is shown as 1), and a missing wheel rate becomes null. dpiY and profileNames are read at
// the indices of dpiX and buttons, so they must be at least as long.
Json detailsJson(int number, const settings::Snapshot& s, const std::filesystem::path& file) {
  Json json = summaryJson(number, s, file);
  json["macroEnd"] = static_cast<int>(s.macroEnd);
  json["activeProfile"] = s.activeProfile + 1;
  json["activeDpiLevel"] = s.dpiIndex + 1;
  json["reportInterval"] = s.reportInterval;
  json["angleSnap"] = s.angleSnap;
  json["wheelRate"] = s.wheelRate ? Json(*s.wheelRate) : Json(nullptr);
  Json levels = Json::array();
  for (std::size_t l = 0; l < s.dpiX.size(); ++l) {
    levels.push_back(Json{{"xSteps", s.dpiX[l]}, {"ySteps", s.dpiY[l]}});
  }
  json["dpiLevels"] = std::move(levels);
  Json profiles = Json::array();
  for (std::size_t p = 0; p < s.buttons.size(); ++p) {
    Json buttons = Json::array();
    for (const settings::ButtonSetting& b : s.buttons[p]) {
      buttons.push_back(
          Json{{"status", static_cast<int>(b.status)}, {"code", static_cast<int>(b.code)}});
    }
    profiles.push_back(Json{{"name", s.profileNames[p]}, {"buttons", std::move(buttons)}});
  }
  json["profiles"] = std::move(profiles);
  return json;
}

// The plain counterpart of detailsJson: the device id is hex4's text without its first two
// characters, and each button shows its code through hex4 when assigned and "-" otherwise.
std::string detailsText(int number, const settings::Snapshot& s) {
  std::string text = summaryText(number, s);
  text += "id: " + hex4(s.deviceId).substr(2) + ", memory " + std::to_string(s.image.size()) +
          " bytes, macro end " + hex4(s.macroEnd) + "\n";
  text += "active profile " + std::to_string(s.activeProfile + 1) + ", DPI level " +
          std::to_string(s.dpiIndex + 1) + ", report interval " + std::to_string(s.reportInterval) +
          " ms, angle snap " + std::to_string(s.angleSnap) + ", wheel rate " +
          (s.wheelRate ? std::to_string(*s.wheelRate) : "-") + "\n";
  text += "DPI levels (steps):";
  for (std::size_t l = 0; l < s.dpiX.size(); ++l) {
    text += "  " + std::to_string(l + 1) + " " + std::to_string(s.dpiX[l]) + "x" +
            std::to_string(s.dpiY[l]);
  }
  text += "\n";
  for (std::size_t p = 0; p < s.buttons.size(); ++p) {
    text += "profile " + std::to_string(p + 1) + " \"" + s.profileNames[p] + "\":";
    for (const settings::ButtonSetting& b : s.buttons[p]) {
      text += " " + (b.assigned() ? hex4(b.code) : std::string("-"));
    }
    text += "\n";
  }
  return text;
}

}  // namespace

// Snapshot numbers are 1-based positions in the store's list for this mouse's device id, so number
// n reads files[n - 1]. For save, the target file is tried before connecting, so an unusable path
// fails without touching the mouse.
int runSnapshot(CommandContext& c) {
  const Invocation& inv = c.invocation;
  if (inv.command == CommandId::SnapshotSave) {
    if (const auto problem = unwritableFile(inv.operands[0])) return c.fail(*problem);
  }
  if (const int status = c.connect(); status != kExitSuccess) return status;
  const settings::SnapshotStore store(c.snapshotFolder());
  const auto files = store.list(c.shared.cache().deviceId);
  // Turns operand 0 into a snapshot number for show and restore; with 3 snapshots kept, 4 is
  // refused with "no snapshot 4 of this mouse (3 kept)" and nothing is returned.
  const auto number = [&]() -> std::optional<std::size_t> {
    const auto n = static_cast<std::size_t>(*parseNumber(inv.operands[0]));
    if (n > files.size()) {
      c.fail("no snapshot " + std::to_string(n) + " of this mouse (" +
             std::to_string(files.size()) + " kept)");
      return std::nullopt;
    }
    return n;
  };

  switch (inv.command) {
    case CommandId::SnapshotList: {
      Json json = Json::array();
      std::string plain;
      for (std::size_t i = 0; i < files.size(); ++i) {
        const auto s = readSnapshot(c, files[i]);
        if (!s) continue;  // said why; the others are still listed
        json.push_back(summaryJson(static_cast<int>(i + 1), *s, files[i]));
        plain += summaryText(static_cast<int>(i + 1), *s);
      }
      c.print(json, plain);
      return kExitSuccess;
    }
    case CommandId::SnapshotShow: {
      const auto n = number();
      if (!n) return kExitFailure;
      const auto s = readSnapshot(c, files[*n - 1]);
      if (!s) return kExitFailure;
      c.print(detailsJson(static_cast<int>(*n), *s, files[*n - 1]),
              detailsText(static_cast<int>(*n), *s));
      return kExitSuccess;
    }
    case CommandId::SnapshotRestore: {
      const auto n = number();
      if (!n) return kExitFailure;
      const auto s = readSnapshot(c, files[*n - 1]);
      if (!s) return kExitFailure;
      // The question comes after the file is read, so it can show the save time, and before the
      // size check or any write.
      if (!c.prompter.ask("restoring snapshot " + std::to_string(*n) + " (" + utcText(s->savedAt) +
                              ") replaces every setting and macro on the "
                              "mouse; continue?",
                          "")) {
        return kExitFailure;
      }
      // A snapshot image whose size differs from the connected mouse's memory is refused before
      // anything is written.
      if (static_cast<int>(s->image.size()) != c.shared.cache().memorySize) {
        return c.fail("memory size doesn't match !!");
      }
      // restoreSnapshot gives nothing when the restore fails, and otherwise the number of bytes in
      // which the mouse still differs; only 0 counts as success.
      const auto differing = c.session.restoreSnapshot(*s);
      if (!differing) return c.fail("error");
      if (*differing != 0) {
        return c.fail("the mouse differs from the snapshot in " + std::to_string(*differing) +
                      " bytes after the restore");
      }
      c.print(Json{{"done", true}, {"settings", settingsJson(c)}}, settingsText(c));
      return kExitSuccess;
    }
    case CommandId::SnapshotSave: {
      const std::string& file = inv.operands[0];
      // A save made on request carries the reason "save" and the current time in whole seconds
      // since the epoch.
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const auto s = c.session.takeSnapshot(
          "save", std::chrono::duration_cast<std::chrono::seconds>(now).count());
      if (!s) return c.fail("error");
      const auto bytes = settings::serialiseSnapshot(*s);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // Closing before the check makes flush failures show in the stream state; unwritableFile is
      // then asked for an errno-based reason, with a generic one used when it finds none.
      out.close();
      if (!out) return c.fail(unwritableFile(file).value_or("cannot write " + file));
      c.print(Json{{"file", file}, {"bytes", static_cast<int>(bytes.size())}},
              "saved to " + file + "\n");
      return kExitSuccess;
    }
    default:
      return kExitUsage;
  }
}

}  // namespace vexmo::cli
