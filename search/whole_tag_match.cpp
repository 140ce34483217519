#include "search/whole_tag_match.h"

namespace vellumark::search {
namespace {

// "+tag+", built by appending: GCC's optimiser warns falsely about overlapping copies when the same
// text is made with operator+.
std::string Framed(std::string_view tag) {
  std::string framed;
  framed.reserve(tag.size() + 2);
  framed.push_back('+');
  framed.append(tag);
  framed.push_back('+');
  return framed;
}

}  // namespace

WholeTagMatcher::WholeTagMatcher(std::string_view tag)
    : framed_(Framed(tag)), holds_plus_(tag.find('+') != std::string_view::npos) {}

bool WholeTagMatcher::Matches(std::string_view tag_list_text) const {
  // A framed search would find "a+b" across the two tags of "a+b+": no tag holds "+".
  if (holds_plus_) return false;
  const std::string_view with_end = std::string_view(framed_).substr(1);
  if (tag_list_text.starts_with(with_end)) return true;
  return tag_list_text.find(framed_) != std::string_view::npos;
}

}  // namespace vellumark::search
