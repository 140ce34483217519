#include "platform/cp936.h"

#include "platform/cp936_system.h"

namespace vellumark::platform {

std::optional<std::u16string> Utf16From936(std::string_view text) {
  if (text.empty()) return std::u16string();
  return system::Decode936(text);
}

std::optional<std::string> Cp936FromUtf16(std::u16string_view text) {
  if (text.empty()) return std::string();
  std::optional<std::string> narrow = system::Encode936(text);
  if (!narrow) return std::nullopt;
  // Some systems hand back "?" for a character they cannot map without saying so; only a text that
  // reads back as the same characters is the text that was asked for.
  const std::optional<std::u16string> back = system::Decode936(*narrow);
  if (!back || *back != text) return std::nullopt;
  return narrow;
}

}  // namespace vellumark::platform
