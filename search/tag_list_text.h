#pragma once
// The tag list text: the tags of one file or folder as one text, each tag followed by "+", kept in
// the file-tag table's field 标签. The search and the ranking read this format.

#include <span>
#include <string>

namespace vellumark::search {

// Each tag in order, each followed by "+"; no escaping, so a tag holding "+" cannot be told from
// two tags, and an empty tag gives a lone "+". No tags give the empty text.
std::string BuildTagListText(std::span<const std::string> tags);

}  // namespace vellumark::search
