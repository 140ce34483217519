#pragma once
// The tag table `taglist` as a snapshot of the tag tree: one record per item in item-number order,
// holding the parent's number, the item's own number and its label text.

#include <string_view>

#include "store/record_store.h"
#include "store/tag_tree.h"

namespace vellumark::store {

// Adds the table's records to `tree` in table order, each as the last child of the item its parent
// number names (at the top level when it names none yet), and expands that parent. A tag table
// that is not open adds nothing and gives the selection's failure. A record that cannot be read
// ends the load there with the reason, `tree` holding the items before it. Leaves `taglist`
// current when it is open.
Status LoadTagTree(RecordStore& store, TagTree& tree);

// Rewrites the tag table from `tree` in one batch, so a crash leaves either the old records or the
// new ones, each durable once the call returns kOk; any other result leaves the table as it was.
// A table whose fields are not the tag table's is refused with kInvalidArgument before anything
// changes. Leaves `taglist` current when it is open.
Status SaveTagTree(RecordStore& store, const TagTree& tree);

// Saves the tree while `item` still carries its old label, and writes `text` into the record whose
// own number is `item`, all in one batch: the table then matches the tree as it looks once the
// control shows the edited label.
Status SaveTagTreeWithLabel(RecordStore& store, const TagTree& tree, int item, std::string_view text);

}  // namespace vellumark::store
