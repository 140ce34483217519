#pragma once
// The whole-tag test of the query language: is one of a tag list text's tags exactly a given tag?
//
// The tags of a tag list text are the pieces that each end at a "+" byte, as the text's builder
// wrote them: every "+" byte ends a tag, whatever byte stands before it, and bytes after the last
// "+" are not a tag. So a tag that holds "+" is never found, and an empty text holds no tag.

#include <string>
#include <string_view>

namespace vellumark::search {

// The test prepared once for one tag, for a scan over many texts.
class WholeTagMatcher {
 public:
  explicit WholeTagMatcher(std::string_view tag);
  // True when one of the "+"-terminated tags of `tag_list_text` equals the tag byte for byte.
  bool Matches(std::string_view tag_list_text) const;

 private:
  // "+tag+": a tag other than the first stands between two "+" bytes, so one search finds it.
  std::string framed_;
  bool holds_plus_;
};

}  // namespace vellumark::search
