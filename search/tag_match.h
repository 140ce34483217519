#pragma once
// The tag-match test of the search: does a record's tag list text contain every
// search tag?
//
// Texts are code page 936 bytes. A byte with its high bit set is the lead byte of a double-byte
// character and is taken together with the byte after it, whatever that byte is; any other byte is
// a character of its own. A tag is looked for byte for byte (so Latin letters are matched
// case-sensitively) at every character boundary of the text, and only there: a match never begins
// on the second byte of a double-byte character. It may end anywhere, even inside a character.
// "+" is an ordinary character, and a tag is found inside a longer tag that contains it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::search {

// True when `tag` occurs in `text` starting on a character boundary. An empty text contains
// nothing, not even the empty tag; the empty tag is found in every other text.
bool ContainsTag(std::string_view text, std::string_view tag);

// True when `tag_list_text` contains every search tag (ContainsTag), in any order. The tags are
// tried in their order and the test stops at the first one that is missing. An empty text never
// matches; no search tags at all match every other text.
bool MatchesAllTags(std::string_view tag_list_text, std::span<const std::string> search_tags);

// MatchesAllTags prepared once for a list of search tags, for a scan that tests many texts: the same
// answers, without the per-text set-up. The tags are viewed, not copied: they must outlive it.
class TagMatcher {
 public:
  explicit TagMatcher(std::span<const std::string> search_tags);
  bool Matches(std::string_view tag_list_text) const;
  // The texts texts[0], texts[stride], texts[2 * stride] ... (stride at least 1) tested in one
  // call: appends to `hits` the number (0, 1, 2 ...) of each that matches, in increasing order.
  void MatchEach(std::span<const std::string_view> texts, std::size_t stride,
                 std::vector<std::size_t>& hits) const;

 private:
  struct Tag {
    std::string_view bytes;
    // The tag's first and last bytes, sixteen times each, ready for vector compares.
    unsigned char first[16];
    unsigned char final[16];
  };
  std::vector<Tag> tags_;
};

}  // namespace vellumark::search
