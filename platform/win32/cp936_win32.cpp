// Code page 936 through the system's own tables. MB_ERR_INVALID_CHARS refuses a broken byte
// sequence and WC_NO_BEST_FIT_CHARS with the used-default flag refuses a character without an exact
// form; the round trip in cp936.cpp catches what either lets through.

#include <windows.h>

#include <climits>

#include "platform/cp936_system.h"

namespace vellumark::platform::system {
namespace {
constexpr UINT kCodePage = 936;
static_assert(sizeof(wchar_t) == sizeof(char16_t));
}  // namespace

std::optional<std::u16string> Decode936(std::string_view text) {
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), length,
                          reinterpret_cast<wchar_t*>(wide.data()), needed) != needed) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> Encode936(std::u16string_view text) {
  if (text.size() > INT_MAX / 2) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  BOOL used_default = FALSE;
  const int needed =
      WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, units, length, nullptr, 0, nullptr, &used_default);
  if (needed <= 0 || used_default) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, units, length, narrow.data(), needed, nullptr,
                          &used_default) != needed ||
      used_default) {
    return std::nullopt;
  }
  return narrow;
}

}  // namespace vellumark::platform::system
