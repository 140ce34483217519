#pragma once
// The code page 936 texts of the program as the wide text its controls show, by the platform's one
// conversion rule.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::app {

// UTF-16 for a code page 936 text; nullopt when the bytes are not valid code page 936.
std::optional<std::wstring> WideFrom936(std::string_view text);

// Code page 936 bytes for a wide text; nullopt when a character has no exact code page 936 form
// (no best-fit substitutes: a name that silently changed would point at another file).
std::optional<std::string> To936(std::wstring_view text);

// A code page 936 text for naming something in a message: characters without a code page 936 form
// become "?". Never for a text that is stored or handed to the system.
std::string ShownIn936(std::wstring_view text);

// For texts that are known to convert (the program's own literals); an unconvertible text gives "".
std::wstring Wide(std::string_view text);

}  // namespace vellumark::app
