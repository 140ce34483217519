#pragma once
// Code page 936, the one code page of the program's texts, and the one place that knows its rules:
// which bytes begin a double-byte character, and how a text crosses to UTF-16 and back. A text that
// does not convert exactly fails; nothing is ever replaced by a best-fit or default character, since
// a name that silently changed would point at another file.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::platform {

// A byte that begins a double-byte character; the byte after it belongs to the same character.
constexpr bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool IsLeadByte(char byte) { return IsLeadByte(static_cast<unsigned char>(byte)); }

// A byte that may stand second in a double-byte character.
constexpr bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
constexpr bool IsTrailByte(char byte) { return IsTrailByte(static_cast<unsigned char>(byte)); }

// UTF-16 for a code page 936 text; nullopt when the bytes are not valid code page 936 (a lead byte
// without its trail byte, a byte no character starts with). The empty text converts to itself.
std::optional<std::u16string> Utf16From936(std::string_view text);

// Code page 936 bytes for a UTF-16 text; nullopt when a character has no exact code page 936 form
// (or a surrogate stands alone). The empty text converts to itself.
std::optional<std::string> Cp936FromUtf16(std::u16string_view text);

}  // namespace vellumark::platform
