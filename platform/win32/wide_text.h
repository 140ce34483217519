#pragma once
// The wide-character side of the code page 936 rule for Windows calls, which take wchar_t; wchar_t
// and char16_t hold the same UTF-16 units there.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::platform {

std::optional<std::wstring> WideFrom936(std::string_view text);
std::optional<std::string> To936(std::wstring_view text);

// A code page 936 path for the wide file calls; nullopt for an empty path or one with a zero byte
// inside, which would reach the system cut short and name another file.
std::optional<std::wstring> WidePath(std::string_view path);

}  // namespace vellumark::platform
