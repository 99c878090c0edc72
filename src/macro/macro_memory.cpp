/*
 * Places, writes, removes, packs and reads back macros in the mouse's macro area. Each operation
 * works on a snapshot of the shared MacroTable, writes to the device and only then updates the
 * shared table. Buttons refer to a macro by its start address. So moving or removing a macro also
 * rewrites every button in every profile whose code held the old start, before the shown profile
 * is written. confirmMacroSave turns the room findMacroSpace finds into a decision the caller acts
 * on.
 */
#include "macro/macro_memory.h"

#include <algorithm>
#include <array>

#include "device/commands.h"
#include "i18n/format.h"
#include "i18n/utf.h"
#include "settings/settings_model.h"

namespace vexmo::macro {
namespace {

using settings::MacroSlot;
using settings::MacroTable;

constexpr int kSlotCount = settings::kMacroSlotCount;
constexpr int kPageSize = 32;
constexpr int kReadSize = 7;  // bytes a memory read returns

bool validSlot(int slot) {
  return slot >= 0 && slot < kSlotCount;
}

const MacroSlot& slotAt(const MacroTable& table, int slot) {
  return table.slots[static_cast<std::size_t>(slot)];
}

// Whether a sound occupied slot other than `except` covers any of
// first..last (a damaged entry holds no room).
bool occupiedBy(const MacroTable& table, long first, long last, int except) {
  for (int k = 0; k < kSlotCount; ++k) {
    const auto& s = slotAt(table, k);
    if (k == except || s.empty() || !table.fits(s)) continue;
    // Ranges are inclusive: a macro at 100..149 overlaps 149..160 but not 150..160.
    if (s.start <= last && s.end >= first) return true;
  }
  return false;
}

// The pieces the editor pattern writes: instruction by instruction for a
// body of up to 32 bytes, else up to the next page boundary, whole pages and
// the rest. {offset, count}.
std::vector<std::pair<std::size_t, std::size_t>> editorPieces(std::uint16_t address,
                                                              std::span<const std::uint8_t> body) {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t offset = 0;
  // Instruction lengths 3, 3 and 4 give {0,3}, {3,3} and {6,4}. A length of zero or less ends with
  // the remaining bytes as one piece. In the paged case, 100 bytes at address 261 give {0,27},
  // {27,32}, {59,32} and {91,9}.
  if (body.size() <= static_cast<std::size_t>(kPageSize)) {
    while (offset < body.size()) {
      const int length = decodeMacroInstruction(body.subspan(offset)).length;
      const auto count =
          length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length), body.size() - offset)
                     : body.size() - offset;
      pieces.emplace_back(offset, count);
      offset += count;
    }
    return pieces;
  }
  if (address % kPageSize != 0) {
    offset = static_cast<std::size_t>(kPageSize - address % kPageSize);
    pieces.emplace_back(0, offset);
  }
  for (; body.size() - offset >= static_cast<std::size_t>(kPageSize); offset += kPageSize) {
    pieces.emplace_back(offset, kPageSize);
  }
  if (offset < body.size()) pieces.emplace_back(offset, body.size() - offset);
  return pieces;
}

}  // namespace

// Returns the address for `size` bytes, or -1. A slot already holding a macro that fits the area
// tries its own start first. Only when another macro overlaps that range does the search move on:
// first to the area start, then to just after each macro's end. It takes the first candidate in
// slot order, not the tightest gap.
int findMacroSpace(const MacroTable& table, int size, int slot) {
  if (size < 1) return -1;
  const long end =
      kMacroAreaStart + static_cast<long>(table.total);  // first address after the area
  const long n = size;
  if (validSlot(slot) && !slotAt(table, slot).empty() && table.fits(slotAt(table, slot))) {
    const auto& own = slotAt(table, slot);
    const long start = own.start;
    if (!occupiedBy(table, start, start + n - 1, slot)) {
      // The old range includes its end byte: a macro at 0x200..0x23F holds 64 bytes, enough for n
      // = 50.
      if (own.end - start + 1 >= n) return static_cast<int>(start);
      // Growing in place may reach up to the nearest later macro or the area end. With the next
      // macro at 0x260, start 0x200 offers 96 bytes.
      long limit = end - 1;
      for (int k = 0; k < kSlotCount; ++k) {
        const auto& s = slotAt(table, k);
        if (k != slot && !s.empty() && table.fits(s) && s.start > start)
          limit = std::min<long>(limit, s.start - 1L);
      }
      // Too little room after its own start fails without looking elsewhere.
      return limit - start + 1 >= n ? static_cast<int>(start) : -1;
    }
  } else if (n > table.free) {
    return -1;
  }
  if (kMacroAreaStart + n - 1 < end &&
      !occupiedBy(table, kMacroAreaStart, kMacroAreaStart + n - 1, slot)) {
    return kMacroAreaStart;
  }
  for (int j = 0; j < kSlotCount; ++j) {
    const auto& s = slotAt(table, j);
    if (s.empty() || !table.fits(s)) continue;
    const long candidate = s.end + 1L;
    if (candidate + n - 1 < end && !occupiedBy(table, candidate, candidate + n - 1, j)) {
      return static_cast<int>(candidate);
    }
  }
  return -1;
}

// Takes the first number from 1 on whose name no other occupied slot uses. The name is the caption
// plus " %02d", cut to the name length; with 1 and 2 taken this gives the caption and " 03". Names
// are compared after cutting, and the bare caption is returned when every number is taken.
std::string unknownMacroName(const MacroTable& table, int slot, const i18n::LanguageTables& words) {
  const auto format = words.text("caption_str", 6) + " %02d";
  for (int number = 1; number <= kSlotCount; ++number) {
    const auto name =
        i18n::truncateToUtf16Units(i18n::formatText(format, number), kMacroNameLength);
    bool taken = false;
    for (int k = 0; k < kSlotCount && !taken; ++k) {
      taken = k != slot && !slotAt(table, k).empty() && slotAt(table, k).name == name;
    }
    if (!taken) return name;
  }
  return i18n::truncateToUtf16Units(words.text("caption_str", 6), kMacroNameLength);
}

SaveDecision confirmMacroSave(const MacroTable& table, int size, int slot, UserPrompts& prompts,
                              const i18n::LanguageTables& words) {
  const int address = findMacroSpace(table, size, slot);
  // No gap is large enough and free memory in total is too little, so packing could not help
  // either.
  if (address < 0 && table.free < size) {
    prompts.message(words.text("msg_str", 9), "");
    return SaveDecision::InsufficientMemory;
  }
  // Enough free memory exists but no single gap holds it, so packing the area may make room.
  if (address < 0) {
    return prompts.ask(words.text("msg_str", 6), words.text("msg_str", 5))
               ? SaveDecision::Defragment
               : SaveDecision::Cancelled;
  }
  // Writing over an occupied slot needs the user's consent, naming the macro replaced.
  if (validSlot(slot) && !slotAt(table, slot).empty() &&
      !prompts.ask(i18n::formatText(words.text("msg_str", 4), slotAt(table, slot).name),
                   words.text("msg_str", 3))) {
    return SaveDecision::Cancelled;
  }
  return SaveDecision::Write;
}

MacroMemory::MacroMemory(device::gmlib& lib, std::string devicePath,
                         settings::SharedSettings& shared, settings::Progress& progress,
                         MacroMemoryView& view, const i18n::LanguageTables& words)
    : lib_(lib),
      path_(std::move(devicePath)),
      shared_(shared),
      progress_(progress),
      view_(view),
      words_(words) {}

// An out-of-range shown profile falls back to the active one, clamped into the profile range.
int MacroMemory::shownProfile() const {
  const auto cache = shared_.cache();
  if (cache.shownProfile >= 0 && cache.shownProfile < settings::kProfileCount)
    return cache.shownProfile;
  return std::clamp(cache.activeProfile, 0, settings::kProfileCount - 1);
}

void MacroMemory::finish() {
  view_.macroListsChanged();
  updateMemoryInfo();
  progress_.hide();
}

// Positions map to button ids through kPositions, and each button write is followed by a 1 ms
// pause.
bool MacroMemory::writeButton(int profile, int position, bool assigned, std::uint16_t code) {
  const auto id = settings::kPositions[static_cast<std::size_t>(position)].buttonId;
  const bool ok = device::writeButton(lib_, path_, profile, id, assigned, code);
  lib_.pacer().pauseMs(1);
  return ok;
}

bool MacroMemory::writeBody(std::uint16_t address, std::span<const std::uint8_t> body,
                            WritePattern pattern) {
  // The file pattern writes plain 32-byte chunks counted from the body start, whatever the
  // address. For 70 bytes that is 32, 32 and 6, with progress 32/71, 64/71 and 70/71; the +1 keeps
  // it short of complete.
  if (pattern == WritePattern::FromFile) {
    for (std::size_t offset = 0; offset < body.size(); offset += kPageSize) {
      const auto count = std::min<std::size_t>(kPageSize, body.size() - offset);
      if (!device::writeMemory(lib_, path_, address + offset, body.subspan(offset, count)))
        return false;
      progress_.set(static_cast<double>(offset + count) / static_cast<double>(body.size() + 1));
    }
    return true;
  }
  const auto pieces = editorPieces(address, body);
  const bool paged = body.size() > static_cast<std::size_t>(kPageSize);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [offset, count] = pieces[i];
    const auto data = body.subspan(offset, count);
    // Only a full 32-byte piece on a page boundary of a paged body uses the page write. Every
    // other piece, including all pieces of a short body, uses the plain write.
    const bool ok =
        paged && count == static_cast<std::size_t>(kPageSize) && (address + offset) % kPageSize == 0
            ? device::writeMemory32(lib_, path_, address + offset, data)
            : device::writeMemory(lib_, path_, address + offset, data);
    if (!ok) return false;
    if (paged) progress_.set(static_cast<double>(i + 1) / static_cast<double>(pieces.size()));
  }
  return true;
}

bool MacroMemory::writeMacroToSlot(int slot, std::span<const MacroInstruction> instructions,
                                   WritePattern pattern) {
  const auto body = rebuildMacroBody(instructions);
  return writeMacroToSlot(slot, std::span<const std::uint8_t>(body), pattern);
}

bool MacroMemory::writeMacroToSlot(int slot, std::span<const std::uint8_t> body,
                                   WritePattern pattern) {
  // An empty body is refused because its first byte becomes the slot's mode.
  if (!validSlot(slot) || body.empty()) return false;
  const auto access = lib_.access(path_);
  if (!access) return false;
  const auto table = shared_.macros();
  // Nothing is written while the table is not marked complete.
  if (!table.complete) return false;
  // The room includes the end byte written after the body: 40 body bytes need 41.
  const int n = static_cast<int>(std::min<std::size_t>(body.size(), 0x10000)) + 1;
  const int found = findMacroSpace(table, n, slot);
  if (found < 0) return false;
  const auto address = static_cast<std::uint16_t>(found);

  const MacroSlot old = slotAt(table, slot);
  // Consent is asked only when the slot already holds a macro. A new slot gets a generated name
  // below, while an existing one keeps its name.
  if (!old.empty() && !allowOverwrite("macro overwrite")) return false;
  progress_.showIfHidden();
  MacroSlot updated = old;
  if (old.empty()) updated.name = unknownMacroName(table, slot, words_);
  updated.start = address;
  updated.end = static_cast<std::uint16_t>(address + n - 1);
  updated.mode = body[0];

  // Body and end byte first: until the directory entry changes, the mouse
  // still holds a consistent directory.
  if (!writeBody(address, body, pattern) ||
      !device::writeMemoryByte(lib_, path_, updated.end, 0x00) ||
      !writeMacroDirectoryEntry(slot, updated.start, updated.end, updated.name)) {
    progress_.hide();
    return false;
  }
  shared_.updateMacros([&](MacroTable& t) {
    // The old macro's room is credited back only when its entry fit the area; replacing 64 bytes
    // with 50 raises free by 14.
    t.free += (t.fits(old) ? old.size() : 0) - n;
    t.slots[static_cast<std::size_t>(slot)] = updated;
    t.lastWritten = address;
  });

  // Buttons hold the macro's start address, so a move rewrites every button that held the old
  // start, in every profile, within the last 30 percent of progress.
  if (!old.empty() && old.start != address) {
    const int shown = shownProfile();
    for (int p = 0; p < settings::kProfileCount; ++p) {
      for (int b = 0; b < settings::kPositionCount; ++b) {
        progress_.set(0.7 + (11.0 * p + b) / 56.0 * 0.3);
        const auto button = shared_.cache().button(p, b);
        if (!button.assigned() || button.code != old.start) continue;
        if (!writeButton(p, b, true, address)) {
          progress_.hide();
          return false;
        }
        shared_.update([&](settings::SettingsCache& c) {
          c.setButton(p, b, {button.status, address});
        });
        if (p == shown) view_.buttonChanged(b);
      }
    }
  }
  // The shown profile is written last, and finish runs whatever its result.
  const bool ok = device::writeProfile(lib_, path_, shownProfile());
  finish();
  return ok;
}

// An entry starts at kDirectoryEntrySize × slot. It holds the start word at +0, the end word at
// +2, and the name as zero-padded UTF-16LE split over +4, +16 (12 bytes each) and +28 (4 bytes).
// The name pieces are written before the address words. When start is kNoAddress, as on removal
// and for empty slots after packing, the first 24 name bytes are skipped.
bool MacroMemory::writeMacroDirectoryEntry(int slot, std::uint16_t start, std::uint16_t end,
                                           std::string_view name) {
  if (!validSlot(slot)) return false;
  std::array<std::uint8_t, 2 * kMacroNameLength> buffer{};
  const auto units = i18n::utf8ToUtf16(i18n::truncateToUtf16Units(name, kMacroNameLength));
  for (std::size_t i = 0; i < units.size() && i < kMacroNameLength; ++i) {
    buffer[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    buffer[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  const auto entry = static_cast<std::uint32_t>(kDirectoryEntrySize * slot);
  const std::span<const std::uint8_t> bytes(buffer);
  if (start != kNoAddress &&
      (!device::writeMemory(lib_, path_, entry + 4, bytes.subspan(0, 12)) ||
       !device::writeMemory(lib_, path_, entry + 16, bytes.subspan(12, 12)))) {
    return false;
  }
  return device::writeMemory(lib_, path_, entry + 28, bytes.subspan(24, 4)) &&
         device::writeMemoryWord(lib_, path_, entry, static_cast<std::uint8_t>(start & 0xFF),
                                 static_cast<std::uint8_t>(start >> 8)) &&
         device::writeMemoryWord(lib_, path_, entry + 2, static_cast<std::uint8_t>(end & 0xFF),
                                 static_cast<std::uint8_t>(end >> 8));
}

bool MacroMemory::removeMacro(int slot) {
  if (!validSlot(slot)) return false;
  const auto access = lib_.access(path_);
  if (!access) return false;
  const auto table = shared_.macros();
  const auto old = slotAt(table, slot);
  if (!table.complete || old.empty() || !allowOverwrite("macro removal")) return false;
  // The device entry is cleared before the shared table drops the slot.
  if (!writeMacroDirectoryEntry(slot, kNoAddress, kNoAddress, "")) return false;
  shared_.updateMacros([&](MacroTable& t) {
    if (t.fits(old)) t.free += old.size();
    t.slots[static_cast<std::size_t>(slot)] = MacroSlot{};
  });
  const int shown = shownProfile();
  for (int p = 0; p < settings::kProfileCount; ++p) {
    for (int b = 0; b < settings::kPositionCount; ++b) {
      const auto button = shared_.cache().button(p, b);
      // Buttons that held the removed macro's start are unassigned and given kNoCode.
      if (!button.assigned() || button.code != old.start) continue;
      if (!writeButton(p, b, false, settings::kNoCode)) return false;
      shared_.update([&](settings::SettingsCache& c) {
        c.setButton(p, b, {0, settings::kNoCode});
      });
      if (p == shown) view_.buttonChanged(b);
    }
  }
  const bool ok = device::writeProfile(lib_, path_, shown);
  view_.macroListsChanged();
  updateMemoryInfo();
  return ok;
}

// Reads in steps of seven bytes, copying each reply from its third byte on, and only as many bytes
// as are still needed: 20 bytes take 7, 7 and 6. Progress uses the whole size of `out`, including
// bytes appended by earlier calls. This lets defragmentMacroMemory show one progress across all
// its reads.
bool MacroMemory::readBytes(std::uint16_t address, std::size_t count,
                            std::vector<std::uint8_t>& out, double progressScale,
                            double progressBase, std::size_t progressTotal) {
  for (std::size_t done = 0; done < count; done += kReadSize) {
    device::Report reply{};
    if (!device::readMemory(lib_, path_, address + done, reply)) return false;
    const auto take = std::min<std::size_t>(kReadSize, count - done);
    out.insert(out.end(), reply.begin() + 2, reply.begin() + 2 + static_cast<std::ptrdiff_t>(take));
    progress_.set(progressBase + std::min(1.0, static_cast<double>(out.size()) /
                                                   static_cast<double>(progressTotal)) *
                                     progressScale);
  }
  return true;
}

// Packs each occupied slot's macro from the area start, with the target last, and also renumbers
// the slots. The k-th packed macro's entry goes into slot k, and every later slot gets an empty
// entry. The return value is the target's new slot: with slots 2, 5 and 9 occupied and target 5,
// slots 0, 1 and 2 get the old 2, 9 and 5, and 2 is returned. With no target macro, it is the
// first slot left empty.
std::optional<int> MacroMemory::defragmentMacroMemory(int targetSlot,
                                                      const std::function<void()>& rereadSettings) {
  const auto access = lib_.access(path_);
  if (!access) return std::nullopt;
  const auto table = shared_.macros();
  if (!table.complete) return std::nullopt;
  struct Moved {
    std::uint16_t oldStart = kNoAddress;
    std::uint16_t newStart = kNoAddress;
    std::uint16_t newEnd = kNoAddress;
    std::string name;
  };
  // The packing order: every occupied slot but the target, then the target.
  std::vector<int> order;
  for (int i = 0; i < kSlotCount; ++i) {
    if (i != targetSlot && !slotAt(table, i).empty()) order.push_back(i);
  }
  const int packedOthers = static_cast<int>(order.size());
  const bool targetHeld = validSlot(targetSlot) && !slotAt(table, targetSlot).empty();
  if (targetHeld) order.push_back(targetSlot);

  // A directory that does not fit the area is not moved at all.
  long used = 0;
  // Any occupied entry outside the area, or a total above the area, stops the packing before
  // anything is read or written.
  for (const int i : order) {
    const auto& s = slotAt(table, i);
    if (!table.fits(s)) return std::nullopt;
    used += s.size();
  }
  if (used > table.total) return std::nullopt;
  if (!allowOverwrite("defragmentation")) return std::nullopt;

  progress_.showIfHidden();
  std::array<Moved, kSlotCount> moved;
  std::vector<std::uint8_t> area;
  area.reserve(static_cast<std::size_t>(used));
  for (std::size_t c = 0; c < order.size(); ++c) {
    const auto& s = slotAt(table, order[c]);
    // New ranges are laid back to back from kMacroAreaStart in packing order, each keeping its
    // size and name.
    moved[c] = {s.start, static_cast<std::uint16_t>(kMacroAreaStart + area.size()),
                static_cast<std::uint16_t>(kMacroAreaStart + area.size() +
                                           static_cast<std::size_t>(s.size()) - 1),
                s.name};
    if (!readBytes(s.start, static_cast<std::size_t>(s.size()), area, 0.3, 0.0,
                   static_cast<std::size_t>(used) + kReadSize)) {
      progress_.hide();
      return std::nullopt;
    }
  }

  for (std::size_t offset = 0; offset < area.size(); offset += kPageSize) {
    progress_.set(0.3 + static_cast<double>(offset) / static_cast<double>(area.size()) * 0.3);
    const auto address = static_cast<std::uint32_t>(kMacroAreaStart + offset);
    bool ok = false;
    if (offset + kPageSize <= static_cast<std::size_t>(table.total)) {
      // The last page goes whole; the bytes after the last macro mean nothing.
      std::array<std::uint8_t, kPageSize> page;
      page.fill(0xFF);
      std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(offset),
                  std::min<std::size_t>(kPageSize, area.size() - offset), page.begin());
      ok = device::writeMemory32(lib_, path_, address, page);
    } else {
      // A page that would cross the macro end is cut at the last macro.
      ok = device::writeMemory(lib_, path_, address, std::span(area).subspan(offset));
    }
    if (!ok) {
      progress_.hide();
      return std::nullopt;
    }
  }

  // `moved` is indexed here by slot, though it was filled by packing position; this is what
  // renumbers the slots.
  for (int k = 0; k < kSlotCount; ++k) {
    progress_.set(0.6 + k / 64.0 * 0.2);
    const auto& m = moved[static_cast<std::size_t>(k)];
    if (!writeMacroDirectoryEntry(k, m.newStart, m.newEnd, m.name)) {
      progress_.hide();
      return std::nullopt;
    }
  }

  const auto cache = shared_.cache();
  for (int p = 0; p < settings::kProfileCount; ++p) {
    for (int b = 0; b < settings::kPositionCount; ++b) {
      progress_.set(0.8 + (11.0 * p + b) / 56.0 * 0.2);
      const auto button = cache.button(p, b);
      if (!button.assigned()) continue;
      const auto match = std::find_if(moved.begin(), moved.end(), [&](const Moved& m) {
        // The kNoAddress check keeps unused entries of `moved` from matching a button whose code
        // equals kNoAddress.
        return m.oldStart != kNoAddress && m.oldStart == button.code;
      });
      if (match == moved.end()) continue;
      if (!writeButton(p, b, true, match->newStart)) {
        progress_.hide();
        return std::nullopt;
      }
    }
  }
  progress_.hide();
  // Every cached button code may name an old address: the re-read must read
  // all profiles again, not only those not yet loaded.
  shared_.update([](settings::SettingsCache& c) { c.forget(); });
  if (rereadSettings) rereadSettings();
  return packedOthers;
}

std::optional<std::vector<MacroInstruction>> MacroMemory::loadMacroFromSlot(int slot) {
  if (!validSlot(slot)) return std::nullopt;
  const auto table = shared_.macros();
  const auto s = slotAt(table, slot);
  if (s.empty() || !table.fits(s)) return std::nullopt;
  const auto n = static_cast<std::size_t>(s.size());
  progress_.showIfHidden();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(n);
  const bool ok = readBytes(s.start, n, bytes, 1.0, 0.0, n + kReadSize);
  progress_.hide();
  if (!ok) return std::nullopt;
  return walkMacroBody(bytes);
}

bool MacroMemory::allowOverwrite(std::string_view operation) const {
  // Without a hook every operation proceeds. A hook returning false stops an operation before it
  // writes to the device.
  return !beforeOverwrite_ || beforeOverwrite_(operation);
}

void MacroMemory::updateMemoryInfo() {
  const auto table = shared_.macros();
  // The used fraction: 1000 free of 4000 gives 0.75, and an empty area gives 0.
  const double used =
      table.total > 0 ? static_cast<double>(table.total - table.free) / table.total : 0.0;
  view_.memoryInfo(i18n::formatText(words_.text("msg_str", 2), table.free, table.total), used);
}

// Only an invalid format is reported; a file that cannot be opened or is too large cancels
// silently. The room counts the end byte, as in writeMacroToSlot. Decisions other than Write go
// back to the caller. An accepted one writes the file's body with the file pattern, and Failed
// means that write did not succeed.
SaveDecision MacroMemory::dropLibraryMacroOnSlot(const std::filesystem::path& file, int slot,
                                                 UserPrompts& prompts) {
  auto content = readMacroFile(file);
  if (content.status == MacroFileStatus::InvalidFormat) prompts.message(kInvalidFormatText, "");
  if (content.status != MacroFileStatus::Ok) return SaveDecision::Cancelled;
  const int size = static_cast<int>(std::min<std::size_t>(content.body.size(), 0x10000)) + 1;
  const auto table = shared_.macros();
  if (!table.complete) return SaveDecision::Failed;
  const auto decision = confirmMacroSave(table, size, slot, prompts, words_);
  if (decision != SaveDecision::Write) return decision;
  return writeMacroToSlot(slot, std::span<const std::uint8_t>(content.body), WritePattern::FromFile)
             ? SaveDecision::Write
             : SaveDecision::Failed;
}

}  // namespace vexmo::macro
