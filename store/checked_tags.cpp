/*
 * Walks every item number of a TagTree once. CheckedTags collects the ticked items' texts, and
 * ClearTicks unticks only the items already ticked.
 */
#include "store/checked_tags.h"

namespace vellumark::store {

std::vector<std::string> CheckedTags(const TagTree& tree) {
  std::vector<std::string> tags;
  const int count = tree.Count();
  for (int item = 0; item < count; ++item) {
    if (tree.Checked(item)) tags.push_back(tree.Text(item));
  }
  return tags;
}

void ClearTicks(TagTree& tree) {
  const int count = tree.Count();
  for (int item = 0; item < count; ++item) {
    if (tree.Checked(item)) tree.SetChecked(item, false);
  }
}

}  // namespace vellumark::store
