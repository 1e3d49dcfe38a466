# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=function -P embed_file.cmake
# Writes a source whose function NAME() answers the input file's bytes.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}'s input at build time. Do not edit.
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane::embedded {

std::span<const std::uint8_t> ${NAME}() {
  static const std::uint8_t data[${size} + 1] = {
    ${bytes}
  };
  return {data, ${size}};
}

}  // namespace orvane::embedded
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
