#pragma once
// The parts of a result's path that the result actions need, cut from code page 936 text. The
// second byte of a double-byte character may be 0x5C, the backslash's byte, so the text is walked
// character by character rather than searched for that byte.

#include <string>
#include <string_view>

namespace vellumark::search {

// The offset of the last backslash that is a character of its own; npos when there is none.
std::size_t LastBackslash(std::string_view path);

// The last component: the text after the last backslash, the whole text when there is none, and
// the empty text when the path ends with a backslash.
std::string_view FileNamePart(std::string_view path);

// Where a result lands in `folder`: the folder's text, one backslash and the result's file-name
// part, joined as they are. A folder that already ends with a backslash gives two in a row.
std::string TargetPath(std::string_view folder, std::string_view source);

// The text up to and including the last backslash (C:\docs\a.txt gives C:\docs\); the empty text
// when there is no backslash.
std::string_view ContainingFolder(std::string_view path);

}  // namespace vellumark::search
