#include "store/tag_tree_table.h"

#include <string>

#include "store/schemas.h"

namespace vellumark::store {
namespace {

// Replaces every record with the tree's items; the first failure is the result. Runs inside the
// caller's batch, so nothing of it is durable before that batch ends.
Status WriteTree(RecordStore& store, const TagTree& tree) {
  if (!store.Clear()) return store.last_status();
  const int count = tree.Count();
  for (int item = 0; item < count; ++item) {
    if (!store.Add({tree.Parent(item), item, tree.Text(item)})) return store.last_status();
  }
  return Status::kOk;
}

}  // namespace

void LoadTagTree(RecordStore& store, TagTree& tree) {
  if (!store.Select(kTagTableName)) return;
  const std::int32_t count = store.RecordCount();
  store.GoFirst();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t parent = store.ReadInt(kParentIdField);
    const std::string text = store.ReadText(kTagTextField);
    // A parent number that names no item yet puts the tag at the top level.
    const int known_parent = parent >= 0 && parent < tree.Count() ? parent : kNoItem;
    tree.AddLast(known_parent, text);
    if (known_parent != kNoItem) tree.Expand(known_parent);
    store.Skip();
  }
}

Status SaveTagTree(RecordStore& store, const TagTree& tree) {
  if (!store.Select(kTagTableName)) return store.last_status();
  RecordStore::Batch batch(store);
  const Status written = WriteTree(store, tree);
  const Status committed = batch.Commit();
  return written != Status::kOk ? written : committed;
}

Status SaveTagTreeWithLabel(RecordStore& store, const TagTree& tree, int item, std::string_view text) {
  if (!store.Select(kTagTableName)) return store.last_status();
  RecordStore::Batch batch(store);
  Status written = WriteTree(store, tree);
  if (written == Status::kOk && store.GoFirst() && store.FindEqual(kOwnIdField, std::int32_t{item}) &&
      !store.Write({{kTagTextField, std::string(text)}})) {
    written = store.last_status();
  }
  const Status committed = batch.Commit();
  return written != Status::kOk ? written : committed;
}

}  // namespace vellumark::store
