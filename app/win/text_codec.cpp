/*
 * Converts strictly between code page 936 bytes and UTF-16. Each conversion fails rather than
 * substituting characters, and To936 also checks its result by converting it back.
 */
#include "win/text_codec.h"

#include <windows.h>

#include <climits>

namespace vellumark::app {
namespace {
constexpr UINT kCodePage = 936;
}

std::optional<std::wstring> WideFrom936(std::string_view text) {
  if (text.empty()) return std::wstring();
  // The conversion API takes int lengths.
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // This first call only measures the output, and invalid bytes make it fail.
  int needed = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) !=
      needed) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> To936(std::wstring_view text) {
  if (text.empty()) return std::string();
  // The limit is halved because one UTF-16 unit can take two bytes in code page 936, so the output
  // length still fits an int.
  if (text.size() > INT_MAX / 2) return std::nullopt;
  const int length = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  int needed = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr,
                                   &used_default);
  if (needed <= 0 || used_default) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), length, narrow.data(), needed,
                          nullptr, &used_default) != needed ||
      used_default) {
    return std::nullopt;
  }
  // A lone surrogate or other unmappable unit can come back as "?" without the flag on some systems;
  // the round trip catches it.
  auto back = WideFrom936(narrow);
  if (!back || *back != text) return std::nullopt;
  return narrow;
}

std::string ShownIn936(std::wstring_view text) {
  if (auto exact = To936(text)) return *exact;
  std::string shown;
  // Each unit is tried on its own. A unit that cannot be mapped, including either half of a
  // surrogate pair, becomes one question mark, and the rest of the text shows as usual.
  for (const wchar_t unit : text) shown += To936(std::wstring_view(&unit, 1)).value_or("?");
  return shown;
}

// Invalid input and empty input both give an empty string.
std::wstring Wide(std::string_view text) { return WideFrom936(text).value_or(std::wstring()); }

}  // namespace vellumark::app
