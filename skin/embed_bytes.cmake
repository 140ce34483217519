# Script mode: writes the bytes of INPUT into the C++ source OUTPUT as a constant array, handed out
# by FUNCTION (declared in HEADER) in namespace vellumark::skin. Run after INPUT is built, so the
# program carries a built library as its own constant data.
#   cmake -DINPUT=... -DOUTPUT=... -DHEADER=... -DFUNCTION=... -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed_bytes: ${INPUT} is empty")
endif()
math(EXPR size "${digits} / 2")
# Sixteen bytes to a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from a built file; do not edit.
#include \"${HEADER}\"

namespace vellumark::skin {
namespace {

constexpr std::uint8_t kBytes[${size}] = {
${bytes}
};

}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }

}  // namespace vellumark::skin
")
