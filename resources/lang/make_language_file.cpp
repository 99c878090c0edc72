// make_language_file SOURCE TARGET: writes the UTF-8 text SOURCE as UTF-16LE
// with a byte-order mark and CRLF line ends, the form of "language.ini".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "i18n/utf.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string text;
  for (const char c : source) {
    if (c == '\r') continue;
    if (c == '\n') text += '\r';
    text += c;
  }
  const auto bytes = vexmo::i18n::utf8ToUtf16LittleEndian(text);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write("\xFF\xFE", 2);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
