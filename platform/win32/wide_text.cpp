/*
 * Converts between code page 936 text and Windows wide strings through the char16_t conversions,
 * copying each UTF-16 unit into or out of wchar_t and passing on the nullopt of a failed
 * conversion.
 */
#include "platform/win32/wide_text.h"

#include "platform/cp936.h"

namespace vellumark::platform {

std::optional<std::wstring> WideFrom936(std::string_view text) {
  const std::optional<std::u16string> wide = Utf16From936(text);
  if (!wide) return std::nullopt;
  return std::wstring(wide->begin(), wide->end());
}

std::optional<std::string> To936(std::wstring_view text) {
  const std::u16string units(text.begin(), text.end());
  return Cp936FromUtf16(units);
}

std::optional<std::wstring> WidePath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  return WideFrom936(path);
}

}  // namespace vellumark::platform
