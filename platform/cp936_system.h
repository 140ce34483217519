#pragma once
// The system's own conversion of code page 936, one for each platform, under the rule in cp936.cpp.
// Both take a non-empty text and give nullopt for anything the system refuses.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::platform::system {

std::optional<std::u16string> Decode936(std::string_view text);
std::optional<std::string> Encode936(std::u16string_view text);

}  // namespace vellumark::platform::system
