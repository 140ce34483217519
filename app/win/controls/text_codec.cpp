/*
 * Forwards the strict conversions to the platform layer and adds two lenient forms for display:
 * one that substitutes per character, one that yields empty.
 */
#include "win/controls/text_codec.h"

#include "platform/win32/wide_text.h"

namespace vellumark::app {

std::optional<std::wstring> WideFrom936(std::string_view text) { return platform::WideFrom936(text); }

std::optional<std::string> To936(std::wstring_view text) { return platform::To936(text); }

std::string ShownIn936(std::wstring_view text) {
  if (auto exact = To936(text)) return *exact;
  std::string shown;
  // Only reached when the whole text fails; each UTF-16 unit converts alone.
  for (const wchar_t unit : text) shown += To936(std::wstring_view(&unit, 1)).value_or("?");
  return shown;
}

std::wstring Wide(std::string_view text) { return WideFrom936(text).value_or(std::wstring()); }

}  // namespace vellumark::app
