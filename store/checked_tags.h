#pragma once
// The checked-tag set: the label texts of the ticked items in item-number order, one entry per
// ticked item. Tagging files and searching by tags both work from it.

#include <string>
#include <vector>

#include "store/tag_tree.h"

namespace vellumark::store {

std::vector<std::string> CheckedTags(const TagTree& tree);

// Unticks every ticked item one at a time; a parent's tick is never carried to its children.
void ClearTicks(TagTree& tree);

}  // namespace vellumark::store
