#pragma once
// Reading and editing the text of an INI file of the private-profile kind, as code page 936 bytes.
//
// The functions work on the whole file content and never touch the file system, so the settings
// module can keep its reads and writes in one place. Editing changes one key line and leaves every
// other byte of the content as it was.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::app {

// The value of `key` in the first section named `section`, trimmed and with one pair of enclosing
// quotes removed, as the private-profile functions report it; nullopt when the key is missing.
// Section and key names compare case-insensitively for ASCII letters only, byte-exact for
// double-byte characters.
std::optional<std::string> IniFind(std::string_view content, std::string_view section, std::string_view key);

// The content with `key` of `section` set to `value`: an existing key line is rewritten in place,
// a new key goes after the last line of its section, a new section at the end of the content.
// Lines it writes end in CR LF. nullopt when a name or the value cannot be written as one line
// (empty names, line breaks, "=" in a key, "]" in a section name, surrounding blanks, a lead byte
// without its trail byte).
std::optional<std::string> IniSet(std::string_view content, std::string_view section, std::string_view key,
                                  std::string_view value);

// Case-insensitive comparison for ASCII letters that keeps the two bytes of a code page 936
// character together, so a trail byte in the ASCII range is never folded.
bool EqualNoCase936(std::string_view a, std::string_view b);

}  // namespace vellumark::app
