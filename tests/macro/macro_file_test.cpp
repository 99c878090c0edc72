/*
 * Checks single-macro files and the library index that lists them. A macro file holds a fixed
 * signature, a four-byte little-endian body length and the body. exportMacroFile writes it from
 * walked rows. parseMacroFile and loadMacroFileIntoEditor read it back; the latter walks the body
 * into rows and reports a malformed file through UserPrompts::message. macroFileSlotSize gives the
 * memory the body would take, or 0 when the file is unusable. The library is UTF-16 text of cat=,
 * str= and file= lines: parseMacroLibrary turns it into entries, and loadMacroLibrary resolves
 * each file in a folder and sizes it.
 */
#include "macro/macro_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "i18n/temp_folder.h"
#include "macro/macro_library.h"
#include "macro/macro_text.h"
#include "platform/keynames/key_names.h"

namespace vexmo::macro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Declines every file dialog and every question, and records each message as text|caption, so a
// test can check which error was shown and that only one was.
class RecordingPrompts final : public UserPrompts {
 public:
  std::optional<std::filesystem::path> chooseFileToSave(FileKind, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseFileToOpen(FileKind) override { return std::nullopt; }
  void message(std::string_view text, std::string_view caption) override {
    messages.emplace_back(std::string(text) + "|" + std::string(caption));
  }
  bool ask(std::string_view, std::string_view, Question) override { return false; }
  std::vector<std::string> messages;
};

class MacroFileTest : public i18n::TempFolderTest {
 protected:
  // Stores the bytes under the temp folder and returns the full path.
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    writeFile(name.c_str(), std::string(bytes.begin(), bytes.end()));
    return folder_ / name;
  }
  static Bytes read(const std::filesystem::path& path) {
    const auto text = contents(path);
    return Bytes(text.begin(), text.end());
  }

  const std::filesystem::path& dir_ = folder_;
  RecordingPrompts prompts_;
};

// The header that every valid file starts with; byte 3 is the count of two-byte characters that
// follow, from byte 4 to byte 17, and changing the count or one of those characters makes the file
// invalid.
const Bytes kMagic{0xFF, 0xFE, 0xFF, 0x07, '_', 0, '@', 0, '_', 0, 'M', 0, 'F', 0, '5', 0, '_', 0};

Bytes withMagic(const Bytes& rest) {
  Bytes bytes = kMagic;
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST_F(MacroFileTest, ExportOfANewMacroIs23BytesAndImportsAsOneRow) {
  const auto path = dir_ / "new.mf";
  ASSERT_TRUE(exportMacroFile(path, walkMacroBody(Bytes{0x04})));
  // 18 header bytes, a length of 1 and the single mode byte make the 23-byte file.
  EXPECT_EQ(read(path), withMagic({1, 0, 0, 0, 0x04}));

  const auto rows = loadMacroFileIntoEditor(path, prompts_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(
      renderMacroInstruction((*rows)[0].code(), i18n::LanguageTables(), platform::keyNameText).text,
      "Execute one time");
  // One body byte plus the end byte.
  EXPECT_EQ(macroFileSlotSize(path), 2);
  EXPECT_TRUE(prompts_.messages.empty());
}

// The 0x00 bytes inside the body are operands, so the file keeps all 14 bytes and the slot needs
// 15.
TEST_F(MacroFileTest, RoundTripKeepsTheBody) {
  const Bytes body{0x05, 0x18, 0x03, 0x00, 0x83, 0x06, 0x89,
                   0x2C, 0x01, 0x84, 0x06, 0x10, 0x04, 0x00};
  const auto path = dir_ / "loop.mf";
  ASSERT_TRUE(exportMacroFile(path, walkMacroBody(body)));
  const auto rows = loadMacroFileIntoEditor(path, prompts_);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rebuildMacroBody(*rows), body);
  EXPECT_EQ(macroFileSlotSize(path), static_cast<int>(body.size()) + 1);
}

// A body starting with a key press gets the default 0x04 mode row, which moves the key press to
// offset 1; the low 16 bits of its code hold 0x83, 0x04 low byte first.
TEST_F(MacroFileTest, BodyWithoutModeByteGetsTheDefaultMode) {
  const auto path = write("key.mf", withMagic({2, 0, 0, 0, 0x83, 0x04}));
  const auto rows = loadMacroFileIntoEditor(path, prompts_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].opcode(), 0x04);
  EXPECT_EQ((*rows)[1].offset, 1);
  EXPECT_EQ((*rows)[1].code() & 0xFFFF, 0x0483u);
}

// Each bad file gives no rows, exactly one invalid format message with an empty caption and a slot
// size of 0; the length cases cover a missing field, a cut field, zero, a length past the end of
// the file and 0xFFFFFFFF.
TEST_F(MacroFileTest, FilesThatAreNotWholeMacroFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes wrongMagic = withMagic({1, 0, 0, 0, 0x04});
  // Index 14 is the low byte of the sixth signature character, counting from byte 4.
  wrongMagic[14] = '6';  // "_@_MF6_"
  Bytes shortCount = withMagic({1, 0, 0, 0, 0x04});
  // The count no longer matches the seven characters that are present.
  shortCount[3] = 0x06;
  const Case cases[] = {
      {"empty", {}},
      {"wrong_magic", wrongMagic},
      {"wrong_count", shortCount},
      {"no_length", kMagic},
      {"cut_length", withMagic({1, 0})},
      {"zero_length", withMagic({0, 0, 0, 0})},
      {"length_past_the_end", withMagic({5, 0, 0, 0, 0x04, 0x61})},
      {"huge_length", withMagic({0xFF, 0xFF, 0xFF, 0xFF, 0x04})},
  };
  for (const auto& c : cases) {
    const auto path = write(std::string(c.name) + ".mf", c.bytes);
    prompts_.messages.clear();
    EXPECT_FALSE(loadMacroFileIntoEditor(path, prompts_)) << c.name;
    EXPECT_THAT(prompts_.messages, testing::ElementsAre("invalid format !!|")) << c.name;
    EXPECT_EQ(macroFileSlotSize(path), 0) << c.name;
  }
}

// A missing file differs from a bad one: no rows, no message and a size of 0.
TEST_F(MacroFileTest, MissingFileIsSilent) {
  EXPECT_FALSE(loadMacroFileIntoEditor(dir_ / "missing.mf", prompts_));
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(macroFileSlotSize(dir_ / "missing.mf"), 0);
}

// The character count may also be written as 0xFF followed by a two-byte little-endian 7, and
// bytes after the declared two-byte body are ignored.
TEST(MacroFileFormat, LongLengthFormOfTheSignatureAndTrailingBytes) {
  Bytes bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x07, 0x00};
  bytes.insert(bytes.end(), kMagic.begin() + 4, kMagic.end());
  bytes.insert(bytes.end(), {2, 0, 0, 0, 0x04, 0x61, 0x99});
  const auto content = parseMacroFile(bytes);
  EXPECT_EQ(content.status, MacroFileStatus::Ok);
  EXPECT_EQ(content.body, (Bytes{0x04, 0x61}));
}

// ---- library ----

Bytes utf16(const std::u16string& text) {
  // Writes each UTF-16 code unit low byte first, the order in which parseMacroLibrary reads the
  // text.
  Bytes bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

using Kind = LibraryLine::Kind;

struct LibraryCase {
  const char* name;
  std::u16string text;
  std::vector<LibraryLine> expected;
};

class MacroLibraryParse : public testing::TestWithParam<LibraryCase> {};

TEST_P(MacroLibraryParse, Entries) {
  EXPECT_EQ(parseMacroLibrary(utf16(GetParam().text)), GetParam().expected);
}

// Keys match after lowering case. A byte order mark stays in front of the first key, so that line
// is lost. Empty lines are dropped before pairing, and a CR alone ends a line. A str line adds a
// macro only when the next line is its file line; otherwise nothing is added and that next line is
// read on its own. A key with a blank, or a wrong key, drops the line. Values keep blanks and
// extra equals signs, except that leading blanks and tabs are taken from a file value. Text stops
// at the first zero character, and names come out as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Quirks, MacroLibraryParse,
    testing::Values(LibraryCase{"Plain",
                                u"cat=Edit\r\nstr=Copy\r\nfile=copy.mf\r\n",
                                {{Kind::Category, "Edit", ""}, {Kind::Macro, "Copy", "copy.mf"}}},
                    LibraryCase{"ByteOrderMarkLosesTheFirstCategory",
                                u"\uFEFFcat=Edit\r\nstr=Copy\r\nfile=copy.mf",
                                {{Kind::Macro, "Copy", "copy.mf"}}},
                    LibraryCase{"KeysAreLowerCased",
                                u"CAT=Edit\nSTR=Name\nFILE=a.mf",
                                {{Kind::Category, "Edit", ""}, {Kind::Macro, "Name", "a.mf"}}},
                    LibraryCase{"EmptyLinesRemovedFirst",
                                u"cat=Edit\r\n\r\nstr=Name\r\n\r\n\r\nfile=a.mf\r\n",
                                {{Kind::Category, "Edit", ""}, {Kind::Macro, "Name", "a.mf"}}},
                    LibraryCase{"CarriageReturnsOnly",
                                u"cat=A\rstr=B\rfile=b.mf\r",
                                {{Kind::Category, "A", ""}, {Kind::Macro, "B", "b.mf"}}},
                    LibraryCase{"StrWithoutFileAddsNothingAndNextLineStands",
                                u"str=Lonely\ncat=Next\nstr=X\nfile=x.mf",
                                {{Kind::Category, "Next", ""}, {Kind::Macro, "X", "x.mf"}}},
                    LibraryCase{"StrAtTheEnd", u"cat=A\nstr=B", {{Kind::Category, "A", ""}}},
                    LibraryCase{"BlankInKeyIgnoresTheLine",
                                u"cat =A\ncat=B\nstr=C\nfile =c.mf\nstr=D\nfile=d.mf",
                                {{Kind::Category, "B", ""}, {Kind::Macro, "D", "d.mf"}}},
                    LibraryCase{"EqualsTooEarly", u"ca=A\n=cat\nst=x\nfile=y.mf", {}},
                    LibraryCase{"ValuesAsTheyStandFileLeadingBlanksRemoved",
                                u"cat= Title = 2 \nstr= Name \nfile= \t dir/a b.mf ",
                                {{Kind::Category, " Title = 2 ", ""},
                                 {Kind::Macro, " Name ", "dir/a b.mf "}}},
                    LibraryCase{"TextEndsAtZeroCharacter",
                                std::u16string(u"cat=A\nstr=B\nfile=b.mf\n\0cat=Hidden", 33),
                                {{Kind::Category, "A", ""}, {Kind::Macro, "B", "b.mf"}}},
                    LibraryCase{"NonAsciiNames",
                                u"cat=\u7de8\u96c6\nstr=\u30b3\u30d4\u30fc\nfile=c.mf",
                                {{Kind::Category, "\xe7\xb7\xa8\xe9\x9b\x86", ""},
                                 {Kind::Macro, "\xe3\x82\xb3\xe3\x83\x94\xe3\x83\xbc", "c.mf"}}}),
    [](const auto& info) { return info.param.name; });

// The lone last byte pairs with a zero high byte and becomes one more character, so the file name
// reads b.mfc.
TEST(MacroLibraryParseBytes, OddByteCountPairsWithZero) {
  Bytes bytes = utf16(u"cat=A\nstr=B\nfile=b.mf");
  bytes.push_back('c');
  const auto entries = parseMacroLibrary(bytes);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].file, "b.mfc");
}

// Category rows get the _@ prefix and id -1. Each macro row gets the index of its path and the
// slot size of its file, which is 0 for a bad or missing file that still keeps a path. The last
// field is 1 for macros and 0 for categories. good.mf holds three body bytes, so its size is 4.
TEST_F(MacroFileTest, LibraryRowsWithSizesAndPaths) {
  write("good.mf", withMagic({3, 0, 0, 0, 0x04, 0x88, 0x10}));
  write("bad.mf", {1, 2, 3});
  const auto text = utf16(
      u"cat=Tools\r\nstr=Good\r\nfile=good.mf\r\nstr=Bad\r\nfile=bad.mf\r\n"
      u"str=Missing\r\nfile=missing.mf\r\ncat=Empty\r\n");
  write(std::string(kMacroLibraryFileName), text);

  const auto library = loadMacroLibrary(dir_);
  ASSERT_TRUE(library);
  const std::vector<LibraryRow> expected{{"_@Tools", -1, 0, 0},
                                         {"Good", 0, 4, 1},
                                         {"Bad", 1, 0, 1},
                                         {"Missing", 2, 0, 1},
                                         {"_@Empty", -1, 0, 0}};
  EXPECT_EQ(library->rows, expected);
  ASSERT_EQ(library->paths.size(), 3u);
  EXPECT_EQ(library->paths[0], libraryMacroPath(dir_, "good.mf"));
  // Backslashes in a file value become path separators under the given folder.
  EXPECT_EQ(libraryMacroPath("/prog", "sub\\a.mf"), std::filesystem::path("/prog/sub/a.mf"));
  // A folder without a library file gives no library.
  EXPECT_FALSE(loadMacroLibrary(dir_ / "nowhere"));
}

// Loads the library shipped in VEXMO_BIN_DIR: every macro file listed there must parse, take more
// than one byte in memory and come through a walk and a rebuild unchanged.
TEST(ShippedMacroLibrary, EveryMacroLoads) {
  const auto library = loadMacroLibrary(VEXMO_BIN_DIR);
  ASSERT_TRUE(library);
  int categories = 0;
  for (const auto& row : library->rows) {
    if (row.isCategory()) {
      ++categories;
      continue;
    }
    EXPECT_GT(row.value, 1) << row.text;
    // A row's id indexes paths, as the rows built in the test above show.
    const auto content = readMacroFile(library->paths[static_cast<std::size_t>(row.id)]);
    ASSERT_EQ(content.status, MacroFileStatus::Ok) << row.text;
    EXPECT_EQ(rebuildMacroBody(walkMacroBody(content.body)), content.body) << row.text;
  }
  EXPECT_GE(categories, 3);
  EXPECT_GE(library->paths.size(), 4u);
}

}  // namespace
}  // namespace vexmo::macro
