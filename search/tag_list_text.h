#pragma once
// The tag list text (spec Part 2.3): the tags of one file or folder as one text, each tag followed
// by "+", kept in the file-tag table's field 标签. The search (Part 4.1) and the ranking (Part 4.4)
// read this format.

#include <span>
#include <string>

namespace vellumark::search {

// Each tag in order, each followed by "+"; no escaping, so a tag holding "+" cannot be told from
// two tags, and an empty tag gives a lone "+". No tags give the empty text.
std::string BuildTagListText(std::span<const std::string> tags);

}  // namespace vellumark::search
