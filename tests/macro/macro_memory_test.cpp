/*
 * Checks where and how macros are stored in the mouse's memory. The pure part covers three
 * functions: findMacroSpace, which picks a start address or -1; unknownMacroName; and
 * confirmMacroSave, which turns that search into a write, a cancel, an insufficient-memory message
 * or a defragment question. The rest runs MacroMemory against an emulated mouse, with one
 * SharedSettings shared by both. place() seeds a macro into mouse memory and the shared table, and
 * assign() sets buttons. Each test compares the mouse's requests with those that direct device
 * calls send to a fresh mouse, then checks memory, directory, buttons, view and progress.
 */
#include "macro/macro_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/commands.h"
#include "device/pacer.h"
#include "emulator/emulator_backend.h"
#include "settings/settings_model.h"
#include "settings/settings_session.h"

namespace vexmo::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;
using settings::MacroSlot;
using settings::MacroTable;

// ---- room search: pure ----

MacroTable tableWith(std::initializer_list<std::tuple<int, int, int>> slots,
                     int macroEnd = 0x1F00) {
  // total is the space from the area start to macroEnd; each listed slot gets an inclusive
  // start..end range and the name m<index>, and its size comes off free.
  MacroTable table;
  table.total = macroEnd - kMacroAreaStart;
  table.free = table.total;
  for (const auto& [index, start, end] : slots) {
    auto& slot = table.slots[static_cast<std::size_t>(index)];
    slot.start = static_cast<std::uint16_t>(start);
    slot.end = static_cast<std::uint16_t>(end);
    slot.name = "m" + std::to_string(index);
    table.free -= slot.size();
  }
  return table;
}

TEST(FindMacroSpace, Placement) {
  struct Case {
    const char* name;
    MacroTable table;
    int size;
    int slot;
    int expected;
  };
  // Slot -1 means no slot is replaced. Slot 0 ends at 0x0812, so a new 40-byte macro takes 0x0813.
  // A 30-byte rewrite of slot 0 stays at 0x0800 while it ends before 0x0900, but moves past slot 1
  // to 0x0821 when slot 1 starts at 0x0813. A rewritten macro's old range blocks the gap search,
  // so slot 1 grown to 17 bytes goes to 0x0830, not back to 0x0810.
  const Case cases[] = {
      {"EmptyMemoryTakesTheAreaStart", tableWith({}), 10, 0, 0x0800},
      {"FirstGapAfterSlotZero", tableWith({{0, 0x0800, 0x0812}, {1, 0x0900, 0x0920}}), 40, 2,
       0x0813},
      {"GrowsInPlaceUpToTheNextMacro", tableWith({{0, 0x0800, 0x0812}, {1, 0x0900, 0x0920}}), 30, 0,
       0x0800},
      {"ShrinksInPlace", tableWith({{0, 0x0800, 0x0812}, {1, 0x0813, 0x0820}}), 5, 0, 0x0800},
      {"MovesWhenItWouldOverlapTheNext", tableWith({{0, 0x0800, 0x0812}, {1, 0x0813, 0x0820}}), 30,
       0, 0x0821},
      {"SlotOrderNotAddressOrder",
       tableWith({{0, 0x0A00, 0x0A0F}, {1, 0x0800, 0x080F}, {2, 0x0810, 0x09FF}}), 16, 5, 0x0A10},
      {"OldMacroIsAnObstacleForGaps",
       tableWith({{0, 0x0800, 0x080F}, {1, 0x0810, 0x081F}, {2, 0x0820, 0x082F}}), 17, 1, 0x0830},
      {"AreaStartFreedByTheReplacedMacro",
       tableWith({{0, 0x0900, 0x0A00}, {1, 0x0A01, 0x0A10}}, 0x0C00), 0x200, 0, 0x0800},
      {"RefusedInPlacePastTheMacroEnd",
       tableWith({{0, 0x0800, 0x08FF}, {1, 0x0AF8, 0x0AFF}}, 0x0B00), 0x10, 1, -1},
      {"MoreThanFreeIsRefused", tableWith({{0, 0x0800, 0x08FF}}, 0x0A00), 0x101, 3, -1},
      {"NoGapLargeEnough", tableWith({{0, 0x0800, 0x08FF}, {1, 0x0980, 0x09FF}}, 0x0A00), 0x81, -1,
       -1},
      {"ExactFitAtTheEnd", tableWith({{0, 0x0800, 0x08FF}}, 0x0A00), 0x100, -1, 0x0900},
      // Room enough in all, but the only gap it could take ends one byte past
      // the macro end.
      {"OnlyGapIsOneByteShort", tableWith({{0, 0x0810, 0x08FF}}, 0x0A00), 0x101, 3, -1},
      {"OnlyGapFitsExactly", tableWith({{0, 0x0810, 0x08FF}}, 0x0A00), 0x100, 3, 0x0900},
      {"ZeroSizeIsRefused", tableWith({}), 0, 0, -1},
  };
  // When slot 0 itself is replaced, a start at the area start may reach into its old range: 0x0800
  // + 0x200 ends at 0x09FF, just below slot 1 at 0x0A01. Slot 1 growing from 8 to 16 bytes would
  // pass the macro end 0x0B00 in place and gets -1, although 0x0900..0x0AF7 is free. A size above
  // free, a size that neither the 16-byte nor the 256-byte gap holds, and size 0 also give -1,
  // while 0x100 bytes fit 0x0900..0x09FF exactly.
  for (const auto& c : cases) {
    EXPECT_EQ(findMacroSpace(c.table, c.size, c.slot), c.expected) << c.name;
  }
}

// The number is the smallest one no other slot uses, compared exactly, so unknown 02 in lower case
// does not take 02; the slot being named is skipped, so slot 0 gets back Unknown 01.
TEST(UnknownMacroName, SmallestFreeNumberComparedExactly) {
  const i18n::LanguageTables words;
  auto table = tableWith({{0, 0x0800, 0x0801}, {1, 0x0802, 0x0803}, {2, 0x0804, 0x0805}});
  table.slots[0].name = "Unknown 01";
  table.slots[1].name = "unknown 02";
  table.slots[2].name = "Unknown 03";
  EXPECT_EQ(unknownMacroName(table, 5, words), "Unknown 02");
  table.slots[1].name = "Unknown 02";
  EXPECT_EQ(unknownMacroName(table, 5, words), "Unknown 04");
  EXPECT_EQ(unknownMacroName(table, 0, words), "Unknown 01");  // its own name does not count
}

class ScriptedPrompts final : public UserPrompts {
 public:
  // Logs each message and question with its kind, and returns the same fixed answer to every
  // question.
  explicit ScriptedPrompts(bool answer = true) : answer_(answer) {}
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return std::nullopt; }
  void message(std::string_view text, std::string_view caption) override {
    log.push_back("message:" + std::string(text) + "|" + std::string(caption));
  }
  bool ask(std::string_view text, std::string_view caption, Question) override {
    log.push_back("ask:" + std::string(text) + "|" + std::string(caption));
    return answer_;
  }
  std::vector<std::string> log;

 private:
  bool answer_;
};

// The space search comes first. An empty slot with room is written without a question, and an
// occupied slot with room asks to overwrite. When the search fails but free memory covers the
// size, only the defragment question is asked, even for an occupied slot. When free memory is
// short, a message is shown and nothing is asked. In DefragYes free is 0x200 - 0x180 = 0x80, yet
// the two gaps hold 0x40 each, less than 0x60.
TEST(ConfirmMacroSave, QuestionsAndMessages) {
  const i18n::LanguageTables words;
  // Built from the language table, so it follows that table's text.
  const std::string defrag = "ask:" + words.text("msg_str", 6) + "|Defrag";
  struct Case {
    const char* name;
    MacroTable table;
    int size, slot;
    bool answer;
    SaveDecision decision;
    std::vector<std::string> log;
  };
  const auto split = tableWith({{0, 0x0800, 0x08FF}, {1, 0x0980, 0x09FF}}, 0x0A00);  // 0x80 free
  const Case cases[] = {
      {"EmptySlotNoQuestion", tableWith({}), 10, 3, false, SaveDecision::Write, {}},
      {"OverwriteYes",
       split,
       0x10,
       1,
       true,
       SaveDecision::Write,
       {"ask:Overwrite macro 'm1' ?|Overwrite"}},
      {"OverwriteNo",
       split,
       0x10,
       1,
       false,
       SaveDecision::Cancelled,
       {"ask:Overwrite macro 'm1' ?|Overwrite"}},
      {"Insufficient",
       split,
       0x81,
       4,
       true,
       SaveDecision::InsufficientMemory,
       {"message:insufficient memory !!|"}},
      {"DefragYes",
       tableWith({{0, 0x0800, 0x08FF}, {1, 0x0940, 0x097F}, {2, 0x09C0, 0x09FF}}, 0x0A00),
       0x60,
       4,
       true,
       SaveDecision::Defragment,
       {defrag}},
      {"RefusedInPlaceAsksToDefragment",
       tableWith({{0, 0x0800, 0x08FF}, {1, 0x0AF8, 0x0AFF}}, 0x0B00),
       0x10,
       1,
       true,
       SaveDecision::Defragment,
       {defrag}},
      {"DefragNo",
       tableWith({{0, 0x0800, 0x08FF}, {1, 0x0940, 0x097F}, {2, 0x09C0, 0x09FF}}, 0x0A00),
       0x60,
       4,
       false,
       SaveDecision::Cancelled,
       {defrag}},
  };
  for (const auto& c : cases) {
    ScriptedPrompts prompts(c.answer);
    EXPECT_EQ(confirmMacroSave(c.table, c.size, c.slot, prompts, words), c.decision) << c.name;
    EXPECT_EQ(prompts.log, c.log) << c.name;
  }
}

// ---- against the emulated mouse ----

class RecordingMemoryView final : public MacroMemoryView {
 public:
  // Keeps the last memory text and used fraction, counts list rebuilds and records every button
  // position reported as changed.
  void memoryInfo(const std::string& text, double used) override {
    info = text;
    fraction = used;
  }
  void macroListsChanged() override { ++rebuilds; }
  void buttonChanged(int position) override { changedButtons.push_back(position); }
  std::string info;
  double fraction = -1;
  int rebuilds = 0;
  std::vector<int> changedButtons;
};

class RecordingProgress final : public settings::ProgressSink {
 public:
  // Records each show or hide and each reported fraction, in order.
  void progressShown(bool visible) override { shown.push_back(visible); }
  void progressChanged(double fraction) override { fractions.push_back(fraction); }
  std::vector<bool> shown;
  std::vector<double> fractions;
};

class MacroMemoryTest : public testing::Test {
 protected:
  // The first address past the macro area, 0x100 below the end of the 0x2000-byte memory.
  static constexpr std::uint16_t kMacroEnd = 0x1F00;

  // Sets up a 0x2000-byte emulated mouse and tells the shared cache where the macro area ends and
  // that profile 1 is shown, with all of the area free; the trace is cleared last so each test
  // sees only its own requests.
  MacroMemoryTest() {
    emu::MouseConfig config;
    config.memorySize = 0x2000;
    mouse_ = emu::EmulatedMouse::create(config);
    backend_.addMouse(mouse_);
    lib_ = std::make_unique<device::gmlib>(backend_, pacer_);
    shared_.update([](settings::SettingsCache& c) {
      c.macroEnd = kMacroEnd;
      c.memorySize = 0x2000;
      c.shownProfile = 1;
    });
    shared_.updateMacros([](MacroTable& t) {
      t.total = kMacroEnd - kMacroAreaStart;
      t.free = t.total;
    });
    memory_ = std::make_unique<MacroMemory>(*lib_, mouse_->vendorPath(), shared_, progress_, view_,
                                            words_);
    mouse_->clearTrace();
  }

  // A macro already in the mouse: body, end byte, directory entry, slot.
  void place(int slot, std::uint16_t start, const Bytes& body, const std::string& name) {
    // Writes the body, then the 0 end byte right after it, then a cleared 32-byte entry with start
    // and end low byte first and one byte per two-byte name character; the same macro goes into
    // the shared table, with the mode taken from the first body byte.
    for (std::size_t i = 0; i < body.size(); ++i)
      mouse_->poke(start + static_cast<std::uint32_t>(i), body[i]);
    // end is the address of the end byte, so the slot's inclusive range covers the body plus one.
    const auto end = static_cast<std::uint16_t>(start + body.size());
    mouse_->poke(end, 0);
    const auto entry = static_cast<std::uint32_t>(32 * slot);
    for (std::uint32_t i = 0; i < 32; ++i) mouse_->poke(entry + i, 0);
    mouse_->poke(entry, start & 0xFF);
    mouse_->poke(entry + 1, start >> 8);
    mouse_->poke(entry + 2, end & 0xFF);
    mouse_->poke(entry + 3, end >> 8);
    for (std::size_t i = 0; i < name.size(); ++i)
      mouse_->poke(entry + 4 + 2 * static_cast<std::uint32_t>(i),
                   static_cast<std::uint8_t>(name[i]));
    shared_.updateMacros([&](MacroTable& t) {
      auto& s = t.slots[static_cast<std::size_t>(slot)];
      s.start = start;
      s.end = end;
      s.name = name;
      s.mode = body[0];
      t.free -= s.size();
    });
  }
  // 0x80 with an address marks a button that plays the macro starting there, the form the checks
  // after a move expect.
  void assign(int profile, int position, std::uint16_t code) {
    shared_.update([&](settings::SettingsCache& c) {
      c.setButton(profile, position, {0x80, code});
    });
  }
  Bytes peek(std::uint32_t address, std::size_t count) const {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(mouse_->peek(address + static_cast<std::uint32_t>(i)));
    return out;
  }
  MacroSlot slot(int index) const {
    return shared_.macros().slots[static_cast<std::size_t>(index)];
  }

  // The requests a sequence of device calls sends, recorded on a fresh mouse.
  std::vector<Bytes> trafficOf(
      const std::function<void(device::gmlib&, const std::string&)>& calls) {
    // Replays the same device calls on a separate mouse built from the same config, so the
    // expected requests come from the library's own encoding without touching mouse_.
    emu::EmulatorBackend backend;
    RecordingPacer pacer;
    auto mouse = emu::EmulatedMouse::create(mouse_->config());
    backend.addMouse(mouse);
    device::gmlib lib(backend, pacer);
    mouse->clearTrace();
    calls(lib, mouse->vendorPath());
    return mouse->requests();
  }
  // The button writes the mouse received.
  std::vector<Bytes> buttonWrites() const {
    std::vector<Bytes> writes;
    for (const auto& request : mouse_->requests()) {
      // Keeps requests whose second and third bytes match the ones tested here; the tests compare
      // them with request::writeButton output.
      if (request[1] == 0x01 && request[2] == 0x85) writes.push_back(request);
    }
    return writes;
  }
  static std::uint8_t buttonId(int position) {
    return settings::kPositions[static_cast<std::size_t>(position)].buttonId;
  }

  emu::EmulatorBackend backend_;
  RecordingPacer pacer_;
  std::shared_ptr<emu::EmulatedMouse> mouse_;
  std::unique_ptr<device::gmlib> lib_;
  settings::SharedSettings shared_;
  RecordingProgress progressSink_;
  // Takes the address of progressSink_, which is why the sink is declared first; memory_ is built
  // in the constructor from the members above it.
  settings::Progress progress_{&progressSink_};
  RecordingMemoryView view_;
  i18n::LanguageTables words_;
  std::unique_ptr<MacroMemory> memory_;
};

// The first byte is the once mode, and the rest cycles through 0x20..0x5F, all one-byte
// instructions, so the body walks into one row per byte and never holds an end byte.
Bytes bodyOf(std::size_t size) {
  Bytes body{0x04};
  while (body.size() < size) body.push_back(static_cast<std::uint8_t>(0x20 + body.size() % 0x40));
  return body;
}

// The editor pattern sends one write per instruction at its offset from 0x0800 and then the end
// byte at 0x0808. The directory follows: the name in two 12-byte halves at 4 and 16, four zeros at
// 28, and the start and end words last. Profile 1, the one shown, is written at the end.
TEST_F(MacroMemoryTest, EditorWriteOfAShortBodyGoesInstructionByInstruction) {
  const Bytes body{0x04, 0x83, 0x06, 0x89, 0x2C, 0x01, 0x84, 0x06};
  mouse_->clearTrace();
  ASSERT_TRUE(memory_->writeMacroToSlot(0, walkMacroBody(body)));

  const auto expected = trafficOf([&](device::gmlib& lib, const std::string& p) {
    device::writeMemory(lib, p, 0x0800, Bytes{0x04});
    device::writeMemory(lib, p, 0x0801, Bytes{0x83, 0x06});
    device::writeMemory(lib, p, 0x0803, Bytes{0x89, 0x2C, 0x01});
    device::writeMemory(lib, p, 0x0806, Bytes{0x84, 0x06});
    device::writeMemoryByte(lib, p, 0x0808, 0x00);
    Bytes name(24, 0);
    const std::string text = "Unknown 01";
    for (std::size_t i = 0; i < text.size(); ++i) name[2 * i] = static_cast<std::uint8_t>(text[i]);
    device::writeMemory(lib, p, 4, std::span(name).subspan(0, 12));
    device::writeMemory(lib, p, 16, std::span(name).subspan(12, 12));
    device::writeMemory(lib, p, 28, Bytes{0, 0, 0, 0});
    device::writeMemoryWord(lib, p, 0, 0x00, 0x08);
    device::writeMemoryWord(lib, p, 2, 0x08, 0x08);
    device::writeProfile(lib, p, 1);
  });
  EXPECT_EQ(mouse_->requests(), expected);

  Bytes stored = body;
  stored.push_back(0x00);
  EXPECT_EQ(peek(0x0800, stored.size()), stored);
  EXPECT_EQ(slot(0).name, "Unknown 01");
  EXPECT_EQ(slot(0).start, 0x0800);
  EXPECT_EQ(slot(0).end, 0x0808);
  // Nine bytes, eight of body plus the end byte, leave 0x1F00 - 0x0800 - 9 = 5879 of 5888, which
  // is what the info text shows.
  EXPECT_EQ(shared_.macros().free, kMacroEnd - 0x0800 - 9);
  EXPECT_EQ(shared_.macros().lastWritten, 0x0800);
  EXPECT_EQ(view_.rebuilds, 1);
  EXPECT_EQ(view_.info, "Remaining: 5879 B , Total: 5888 B");
  EXPECT_FALSE(progress_.visible());
}

// Slot 1 goes right after slot 0's end byte, at the unaligned 0x0813. The editor pattern first
// writes up to the next 32-byte boundary, 13 bytes up to 0x0820, then whole pages with
// writeMemory32, and then the 23 bytes left. The file pattern writes 32-byte pieces from the start
// address with plain writes, ending with 4. Only the leading body requests are compared, because
// directory writes follow.
TEST_F(MacroMemoryTest, LongBodyWritePatterns) {
  place(0, 0x0800, bodyOf(0x12), "first");  // ends at 0x0812: the next macro starts unaligned
  const auto body = bodyOf(100);
  struct Case {
    WritePattern pattern;
    std::vector<std::pair<std::uint32_t, std::size_t>> pieces;  // address, count; 32 aligned = page
  };
  const Case cases[] = {
      {WritePattern::FromEditor, {{0x0813, 13}, {0x0820, 32}, {0x0840, 32}, {0x0860, 23}}},
      {WritePattern::FromFile, {{0x0813, 32}, {0x0833, 32}, {0x0853, 32}, {0x0873, 4}}},
  };
  for (const auto& c : cases) {
    mouse_->clearTrace();
    ASSERT_TRUE(memory_->writeMacroToSlot(1, std::span<const std::uint8_t>(body), c.pattern));
    const auto expected = trafficOf([&](device::gmlib& lib, const std::string& p) {
      std::size_t offset = 0;
      for (const auto& [address, count] : c.pieces) {
        const auto data = std::span(body).subspan(offset, count);
        if (c.pattern == WritePattern::FromEditor && count == 32) {
          device::writeMemory32(lib, p, address, data);
        } else {
          device::writeMemory(lib, p, address, data);
        }
        offset += count;
      }
      // The end byte goes right after the 100 body bytes.
      device::writeMemoryByte(lib, p, 0x0813 + 100, 0x00);
    });
    const auto sent = mouse_->requests();
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(sent.begin(),
                                 sent.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(peek(0x0813, 100), body);
    EXPECT_EQ(peek(0x0813 + 100, 1), Bytes{0x00});
  }
}

// At 0x0800 the editor pattern splits 100 bytes into 32, 32, 32 and 4 and reports the share of
// pieces done. The file pattern reports bytes written over 101, the body plus the end byte, so it
// stops at 100/101. Each write shows progress once and hides it once.
TEST_F(MacroMemoryTest, ProgressFractionsOfBothWritePatterns) {
  struct Case {
    WritePattern pattern;
    std::vector<double> fractions;
  };
  const Case cases[] = {
      {WritePattern::FromEditor, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {WritePattern::FromFile, {0.0, 32 / 101.0, 64 / 101.0, 96 / 101.0, 100 / 101.0}},
  };
  for (const auto& c : cases) {
    progressSink_ = {};
    ASSERT_TRUE(
        memory_->writeMacroToSlot(0, std::span<const std::uint8_t>(bodyOf(100)), c.pattern));
    EXPECT_EQ(progressSink_.fractions, c.fractions);
    EXPECT_EQ(progressSink_.shown, (std::vector<bool>{true, false}));
  }
}

// 29 bytes plus the end byte from 0x0800 end at 0x081D, still before slot 1 at 0x0900, so the
// macro stays put, keeps its name, and no button needs a new address.
TEST_F(MacroMemoryTest, ReplacementInPlaceKeepsButtons) {
  place(0, 0x0800, bodyOf(0x12), "keep");
  place(1, 0x0900, bodyOf(0x20), "next");
  assign(0, 3, 0x0800);
  mouse_->clearTrace();
  ASSERT_TRUE(memory_->writeMacroToSlot(0, std::span<const std::uint8_t>(bodyOf(29)),
                                        WritePattern::FromFile));
  EXPECT_EQ(slot(0).start, 0x0800);
  EXPECT_EQ(slot(0).end, 0x081D);
  EXPECT_EQ(slot(0).name, "keep");
  EXPECT_TRUE(buttonWrites().empty());
  EXPECT_EQ(shared_.cache().button(0, 3).code, 0x0800);
}

// The 41 bytes cannot fit before the blocker at 0x0813, so the macro goes right after the
// blocker's 13 bytes, at 0x0820. Every button in any profile that played 0x0800 is written with
// the new address. The view hears only the positions of the shown profile 1, and the last request
// writes profile 1.
TEST_F(MacroMemoryTest, MovedMacroRepointsEveryButtonThatPlayedIt) {
  place(0, 0x0800, bodyOf(0x12), "moving");
  place(1, 0x0813, bodyOf(0x0C), "blocker");
  assign(0, 3, 0x0800);
  assign(1, 0, 0x0800);
  assign(1, 6, 0x0800);
  assign(4, 10, 0x0800);
  assign(2, 2, 0x0813);  // the other macro's button stays
  mouse_->clearTrace();
  ASSERT_TRUE(memory_->writeMacroToSlot(0, std::span<const std::uint8_t>(bodyOf(40)),
                                        WritePattern::FromFile));
  const std::uint16_t moved = 0x0813 + 0x0D;
  EXPECT_EQ(slot(0).start, moved);

  const auto buttonWrites = this->buttonWrites();
  std::vector<Bytes> expected;
  for (const auto& [profile, position] :
       std::vector<std::pair<int, int>>{{0, 3}, {1, 0}, {1, 6}, {4, 10}}) {
    const auto request = device::request::writeButton(profile, buttonId(position), true, moved);
    expected.emplace_back(request.bytes.begin(), request.bytes.end());
    EXPECT_EQ(shared_.cache().button(profile, position), (settings::ButtonSetting{0x80, moved}));
  }
  EXPECT_EQ(buttonWrites, expected);
  EXPECT_EQ(shared_.cache().button(2, 2).code, 0x0813);
  EXPECT_THAT(view_.changedButtons, testing::ElementsAre(0, 6));  // profile 1 is shown
  const auto last = device::request::writeProfile(1);
  EXPECT_EQ(mouse_->requests().back(), Bytes(last.bytes.begin(), last.bytes.end()));
  // free loses the 41 new bytes and the blocker's 0x0D, while the old 19 bytes come back.
  EXPECT_EQ(shared_.macros().free, kMacroEnd - 0x0800 - 41 - 0x0D);
}

// The mouse starts failing a few requests into the write, while the 100-byte body is still being
// sent. Since the directory words are written only after the body, both entries, free, slot 1, the
// lists and progress stay as they were.
TEST_F(MacroMemoryTest, FailedBodyWriteLeavesTheDirectoryAsItWas) {
  place(0, 0x0800, bodyOf(0x12), "old");
  const auto before = shared_.macros();
  const auto entryBefore = peek(0, 64);
  emu::MouseFaults faults;
  faults.failFrom = mouse_->requestCount() + 3;
  mouse_->setFaults(faults);
  EXPECT_FALSE(memory_->writeMacroToSlot(1, std::span<const std::uint8_t>(bodyOf(100)),
                                         WritePattern::FromFile));
  EXPECT_EQ(peek(0, 64), entryBefore);
  EXPECT_EQ(shared_.macros().free, before.free);
  EXPECT_TRUE(slot(1).empty());
  EXPECT_EQ(view_.rebuilds, 0);
  EXPECT_FALSE(progress_.visible());
}

// With an empty name no name bytes are sent: slot 3's entry at 96 gets only the four zeros at 28
// and the start and end words.
TEST_F(MacroMemoryTest, DirectoryEntryTrafficAndNameLimit) {
  mouse_->clearTrace();
  ASSERT_TRUE(memory_->writeMacroDirectoryEntry(3, 0xFFFF, 0xFFFF, ""));
  const auto expected = trafficOf([](device::gmlib& lib, const std::string& p) {
    device::writeMemory(lib, p, 96 + 28, Bytes{0, 0, 0, 0});
    device::writeMemoryWord(lib, p, 96, 0xFF, 0xFF);
    device::writeMemoryWord(lib, p, 98, 0xFF, 0xFF);
  });
  EXPECT_EQ(mouse_->requests(), expected);
}

// Each entry is written, then read back through SettingsSession::readMacroDirectory. 14 characters
// survive and a 15th is dropped, non-ASCII names come back as the same UTF-8, and a leading _@ is
// gone. Every body is 0x04 followed by the end byte, so the mode read back is 0x04.
TEST_F(MacroMemoryTest, NamesSurviveAWriteAndTheDirectoryRead) {
  struct Case {
    std::string written, read;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMN"},
      {"Gr\xc3\xb6\xc3\x9f"
       "e \xe6\x97\xa5\xe6\x9c\xac",
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe6\x97\xa5\xe6\x9c\xac"},
      {"_@Group", "Group"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto start = static_cast<std::uint16_t>(0x0800 + 0x10 * i);
    mouse_->poke(start, 0x04);
    mouse_->poke(start + 1, 0x00);
    ASSERT_TRUE(
        memory_->writeMacroDirectoryEntry(static_cast<int>(i), start, start + 1, cases[i].written));
  }
  settings::SettingsView view;
  settings::SettingsSession session(*lib_, shared_, view, progress_);
  session.selectMouse(mouse_->vendorPath(), 0x2000, "za6");
  shared_.update([](settings::SettingsCache& c) { c.macroEnd = kMacroEnd; });
  session.readMacroDirectory();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(slot(static_cast<int>(i)).name, cases[i].read) << i;
    EXPECT_EQ(slot(static_cast<int>(i)).mode, 0x04);
  }
}

// Removal clears the entry, with zeros at 28 and start and end set to 0xFFFF. Every button in any
// profile that played 0x0800 goes back to 0 with 0xFFFF, on the mouse and in the cache, while the
// 0x0900 button stays. Free gets back 0x12 body bytes plus the end byte.
TEST_F(MacroMemoryTest, RemovalReturnsButtonsOfEveryProfileToDefault) {
  place(0, 0x0800, bodyOf(0x12), "gone");
  place(1, 0x0900, bodyOf(0x10), "stays");
  assign(0, 5, 0x0800);
  assign(3, 9, 0x0800);
  assign(3, 8, 0x0900);
  const int freeBefore = shared_.macros().free;
  mouse_->clearTrace();
  ASSERT_TRUE(memory_->removeMacro(0));

  const auto expected = trafficOf([&](device::gmlib& lib, const std::string& p) {
    device::writeMemory(lib, p, 28, Bytes{0, 0, 0, 0});
    device::writeMemoryWord(lib, p, 0, 0xFF, 0xFF);
    device::writeMemoryWord(lib, p, 2, 0xFF, 0xFF);
    device::writeButton(lib, p, 0, buttonId(5), false, 0xFFFF);
    device::writeButton(lib, p, 3, buttonId(9), false, 0xFFFF);
    device::writeProfile(lib, p, 1);
  });
  EXPECT_EQ(mouse_->requests(), expected);
  EXPECT_EQ(shared_.cache().button(0, 5), (settings::ButtonSetting{0, 0xFFFF}));
  EXPECT_EQ(shared_.cache().button(3, 9), (settings::ButtonSetting{0, 0xFFFF}));
  EXPECT_EQ(shared_.cache().button(3, 8).code, 0x0900);
  EXPECT_TRUE(slot(0).empty());
  EXPECT_EQ(shared_.macros().free, freeBefore + 0x13);
  EXPECT_EQ(peek(0, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // The removal has to make the pacer pause at least twice.
  EXPECT_EQ(pacer_.pausesMs().size() >= 2, true);
}

TEST_F(MacroMemoryTest, DefragmentationPacksInSlotOrderWithTheTargetLast) {
  // Five macros, scattered; the target (slot 5) is the third in slot order.
  const std::vector<std::tuple<int, std::uint16_t, std::size_t, std::string>> macros{
      {1, 0x0C00, 10, "one"},
      {3, 0x0850, 40, "three"},
      {5, 0x0A00, 20, "target"},
      {7, 0x0900, 33, "seven"},
      {9, 0x0B00, 5, "nine"}};
  std::map<std::string, Bytes> bodies;
  for (const auto& [index, start, size, name] : macros) {
    auto body = bodyOf(size);
    // Sets a distinct second byte, a one-byte instruction in 0x61..0x69, so a body copied to the
    // wrong place shows up.
    body[1] = static_cast<std::uint8_t>(0x60 + index);  // tell them apart
    bodies[name] = body;
    place(index, start, body, name);
  }
  assign(0, 0, 0x0A00);  // target
  assign(2, 4, 0x0B00);  // nine
  int rereads = 0;
  // The callback performs the directory re-read that a settings session would do, and it must run
  // exactly once.
  const auto target = memory_->defragmentMacroMemory(5, [&] {
    ++rereads;
    settings::SettingsView view;
    settings::SettingsSession session(*lib_, shared_, view, progress_);
    session.selectMouse(mouse_->vendorPath(), 0x2000, "za6");
    shared_.update([](settings::SettingsCache& c) { c.macroEnd = kMacroEnd; });
    session.readMacroDirectory();
  });
  // The target ends in slot 4 because it is packed after the other four, which keep their order 1,
  // 3, 7, 9 and are renumbered 0 to 3.
  ASSERT_EQ(target, 4);
  EXPECT_EQ(rereads, 1);
  ASSERT_FALSE(progressSink_.fractions.empty());
  EXPECT_TRUE(std::is_sorted(progressSink_.fractions.begin(), progressSink_.fractions.end()));
  EXPECT_LE(progressSink_.fractions.back(), 1.0);

  // Packed back to back from 0x0800: each start is the previous start plus that body and its end
  // byte.
  const std::vector<std::string> order{"one", "three", "seven", "nine", "target"};
  std::uint16_t address = 0x0800;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto s = slot(static_cast<int>(k));
    EXPECT_EQ(s.name, order[k]);
    EXPECT_EQ(s.start, address) << order[k];
    Bytes stored = bodies[order[k]];
    stored.push_back(0x00);
    EXPECT_EQ(s.size(), static_cast<int>(stored.size()));
    EXPECT_EQ(peek(address, stored.size()), stored) << order[k];
    address = static_cast<std::uint16_t>(address + stored.size());
  }
  for (int k = 5; k < 64; ++k) EXPECT_TRUE(slot(k).empty()) << k;

  // Exactly two button writes are sent, the target's button first, each carrying its macro's
  // packed start.
  const auto buttonWrites = this->buttonWrites();
  const auto first = device::request::writeButton(0, buttonId(0), true, slot(4).start);
  const auto second = device::request::writeButton(2, buttonId(4), true, slot(3).start);
  EXPECT_THAT(buttonWrites, testing::ElementsAre(Bytes(first.bytes.begin(), first.bytes.end()),
                                                 Bytes(second.bytes.begin(), second.bytes.end())));
}

TEST_F(MacroMemoryTest, AfterDefragmentationTheButtonsNameTheirMovedMacros) {
  // Two buttons of a session that has read every profile play macros that the
  // packing moves; the re-read must not keep the old addresses.
  place(2, 0x0A00, bodyOf(12), "alpha");
  place(6, 0x0900, bodyOf(7), "beta");
  const std::vector<std::tuple<int, int, std::uint16_t>> buttons{{0, 3, 0x0A00}, {1, 4, 0x0900}};
  // Writing the buttons to the mouse as well as to the cache means readAllSettings sees whatever
  // packing left in the mouse's button settings.
  for (const auto& [profile, position, code] : buttons) {
    ASSERT_TRUE(
        device::writeButton(*lib_, mouse_->vendorPath(), profile, buttonId(position), true, code));
    assign(profile, position, code);
  }
  shared_.update([](settings::SettingsCache& c) { c.profileLoaded.fill(true); });
  settings::SettingsView view;
  settings::SettingsSession session(*lib_, shared_, view, progress_);
  session.selectMouse(mouse_->vendorPath(), 0x2000, "za6");

  ASSERT_TRUE(memory_->defragmentMacroMemory(-1, [&] { session.readAllSettings(); }));

  const auto cache = shared_.cache();
  // alpha in slot 2 and beta in slot 6 pack into slots 0 and 1, at 0x0800 and 0x0800 + 13 =
  // 0x080D, both away from their old 0x0A00 and 0x0900.
  const auto names = shared_.macros().names();
  const std::vector<std::pair<std::string, int>> expected{{"alpha", 0}, {"beta", 1}};
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    const auto& [profile, position, oldCode] = buttons[k];
    const auto& [name, packedSlot] = expected[k];
    SCOPED_TRACE(name);
    EXPECT_EQ(slot(packedSlot).name, name);
    EXPECT_NE(slot(packedSlot).start, oldCode) << "the macro moved";
    EXPECT_EQ(cache.button(profile, position).code, slot(packedSlot).start);
    EXPECT_EQ(
        settings::buttonLabel(position, cache.button(profile, position), names, settings::Texts{}),
        name);
  }
}

// b is slot 0 and a is slot 1, so packing puts b's 24 bytes at 0x0800..0x0817 and a's 12 at
// 0x0818..0x0823. The 36 bytes go out as one 32-byte page write and a plain 4-byte write at
// 0x0820, and the marker at 0x082A is never touched.
TEST_F(MacroMemoryTest, DefragmentationNeverWritesAtOrPastTheMacroEnd) {
  constexpr std::uint16_t kEnd = 0x082A;  // not on a page boundary
  shared_.updateMacros([](MacroTable& t) { t.total = t.free = kEnd - kMacroAreaStart; });
  place(0, 0x0812, bodyOf(23), "b");  // 0x0812-0x0829
  place(1, 0x0800, bodyOf(11), "a");  // 0x0800-0x080B
  mouse_->poke(kEnd, 0x12);           // the marker at the macro end
  ASSERT_EQ(memory_->defragmentMacroMemory(-1, {}), 2);

  const auto area = trafficOf([&](device::gmlib& lib, const std::string& p) {
    Bytes packed = bodyOf(23);
    packed.push_back(0);
    const auto second = bodyOf(11);
    packed.insert(packed.end(), second.begin(), second.end());
    packed.push_back(0);
    device::writeMemory32(lib, p, 0x0800, std::span(packed).subspan(0, 32));
    device::writeMemory(lib, p, 0x0820, std::span(packed).subspan(32, 4));
  });
  const auto sent = mouse_->requests();
  const auto reads = static_cast<std::ptrdiff_t>(4 + 2);  // 24 and 12 bytes, 7 per read
  ASSERT_GE(sent.size(), area.size() + 6);
  EXPECT_EQ(std::vector<Bytes>(sent.begin() + reads,
                               sent.begin() + reads + static_cast<std::ptrdiff_t>(area.size())),
            area);
  EXPECT_EQ(mouse_->peek(kEnd), 0x12);
  EXPECT_EQ(peek(32, 4), (Bytes{0x18, 0x08, 0x23, 0x08}));  // entry 1: "a" at 0x0818-0x0823
}

// A slot that ends before it starts makes packing fail before any request is sent.
TEST_F(MacroMemoryTest, DefragmentationRefusesADirectoryThatDoesNotFit) {
  place(0, 0x0800, bodyOf(0x10), "a");
  shared_.updateMacros([](MacroTable& t) {
    t.slots[1].start = 0x0900;
    t.slots[1].end = 0x08F0;  // ends before it starts
  });
  mouse_->clearTrace();
  EXPECT_FALSE(memory_->defragmentMacroMemory(0, {}));
  EXPECT_TRUE(mouse_->requests().empty());
}

// Reads from the slot's start through its end byte and walks the bytes into rows that rebuild to
// the stored body; an empty slot gives no rows, and progress ends hidden.
TEST_F(MacroMemoryTest, LoadFromSlotWalksTheStoredBody) {
  const Bytes body{0x05, 0x18, 0x03, 0x00, 0x83, 0x06, 0x88, 0x10, 0x84, 0x06, 0x10, 0x04, 0x00};
  place(2, 0x0A05, body, "loop");
  const auto rows = memory_->loadMacroFromSlot(2);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rebuildMacroBody(*rows), body);
  EXPECT_EQ(mouse_->requests().size(), 2u);  // 14 bytes in two 7-byte reads
  EXPECT_FALSE(memory_->loadMacroFromSlot(3));
  EXPECT_FALSE(progress_.visible());
}

// A worker thread writes a macro that must move and repoint a button, while this thread keeps
// reading the table, the cache and progress through their shared objects; afterwards the button
// holds slot 0's new start.
TEST_F(MacroMemoryTest, WorkerWritesWhileTheInterfaceReadsTheTable) {
  place(0, 0x0800, bodyOf(0x12), "busy");
  place(1, 0x0813, bodyOf(8), "blocker");  // the new body has to move
  assign(1, 2, 0x0800);
  std::thread worker([&] {
    ASSERT_TRUE(memory_->writeMacroToSlot(0, std::span<const std::uint8_t>(bodyOf(60)),
                                          WritePattern::FromFile));
  });
  std::uint16_t start = 0;
  for (int i = 0; i < 200; ++i) {
    start = shared_.macros().slots[0].start;
    (void)shared_.cache().button(1, 2);
    (void)progress_.fraction();
  }
  worker.join();
  // Slot 0 holds a start address both before and after the move, so the last value read is never
  // 0.
  EXPECT_NE(start, 0);
  EXPECT_EQ(shared_.cache().button(1, 2).code, slot(0).start);
}

// Dropping a library file reads it first. A cut file shows one invalid format message and sends
// nothing, and a missing one is cancelled without a message. A good file dropped on the empty slot
// 0 is written and named Unknown 01; a second drop on the now occupied slot asks to overwrite and,
// when refused, cancels.
TEST_F(MacroMemoryTest, LibraryDrops) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "macro_memory_drop";
  std::filesystem::create_directories(dir);
  const auto writeFile = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  };
  auto whole = encodeMacroFile(bodyOf(50));
  auto cut = whole;
  cut.resize(cut.size() - 1);  // the length says 50, the file holds 49
  const auto good = writeFile("good.mf", whole);
  const auto bad = writeFile("cut.mf", cut);

  ScriptedPrompts prompts;
  mouse_->clearTrace();
  EXPECT_EQ(memory_->dropLibraryMacroOnSlot(bad, 0, prompts), SaveDecision::Cancelled);
  EXPECT_THAT(prompts.log, testing::ElementsAre("message:invalid format !!|"));
  EXPECT_TRUE(mouse_->requests().empty());
  EXPECT_EQ(memory_->dropLibraryMacroOnSlot(dir / "missing.mf", 0, prompts),
            SaveDecision::Cancelled);
  EXPECT_EQ(prompts.log.size(), 1u);

  EXPECT_EQ(memory_->dropLibraryMacroOnSlot(good, 0, prompts), SaveDecision::Write);
  EXPECT_EQ(peek(0x0800, 50), bodyOf(50));
  EXPECT_EQ(slot(0).name, "Unknown 01");
  ScriptedPrompts refuse(false);
  EXPECT_EQ(memory_->dropLibraryMacroOnSlot(good, 0, refuse), SaveDecision::Cancelled);
  EXPECT_THAT(refuse.log, testing::ElementsAre("ask:Overwrite macro 'Unknown 01' ?|Overwrite"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexmo::macro
