#include "store/tag_tree_table.h"

#include <string>
#include <vector>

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

// A table of another field layout would refuse the first add only after the clear; it is refused
// before anything is changed.
bool HasTagTableFields(const RecordStore& store) {
  const std::vector<FieldDef> fields = store.Fields();
  const auto& wanted = TagTableFields();
  if (fields.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != wanted[i].name || fields[i].type != wanted[i].type) return false;
  }
  return true;
}

}  // namespace

Status LoadTagTree(RecordStore& store, TagTree& tree) {
  if (!store.Select(kTagTableName)) return store.last_status();
  const std::int32_t count = store.RecordCount();
  if (count > 0 && !store.GoFirst()) return store.last_status();
  for (std::int32_t i = 0; i < count; ++i) {
    // A record that cannot be read ends the load: an empty label in its place would be written
    // back over it by the next save.
    const std::int32_t parent = store.ReadInt(kParentIdField);
    if (store.last_status() != Status::kOk) return store.last_status();
    const std::string text = store.ReadText(kTagTextField);
    if (store.last_status() != Status::kOk) return store.last_status();
    // A parent number that names no item yet puts the tag at the top level.
    const int known_parent = parent >= 0 && parent < tree.Count() ? parent : kNoItem;
    tree.AddLast(known_parent, text);
    if (known_parent != kNoItem) tree.Expand(known_parent);
    store.Skip();
  }
  return Status::kOk;
}

Status SaveTagTree(RecordStore& store, const TagTree& tree) {
  if (!store.Select(kTagTableName)) return store.last_status();
  if (!HasTagTableFields(store)) return Status::kInvalidArgument;
  RecordStore::Batch batch(store);
  const Status written = WriteTree(store, tree);
  const Status committed = batch.Commit();
  return written != Status::kOk ? written : committed;
}

Status SaveTagTreeWithLabel(RecordStore& store, const TagTree& tree, int item, std::string_view text) {
  if (!store.Select(kTagTableName)) return store.last_status();
  if (!HasTagTableFields(store)) return Status::kInvalidArgument;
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
