# cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name> -P embed_resource.cmake
# Writes a source file whose function returns the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include <cstdint>\n#include <span>\n\nnamespace vexmo::macro {\n"
  "namespace {\nconstexpr std::uint8_t kBytes[] = {${bytes}};\n}  // namespace\n"
  "std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }\n"
  "}  // namespace vexmo::macro\n")
