#include "store/file_tag_records.h"

#include <vector>

#include "fingerprint/digest.h"
#include "store/schemas.h"

namespace vellumark::store {
namespace {

// FindEqual looks forward from the current record only, so the search starts over at the first
// record: the first record of the key in table order is the one that counts.
bool GoToRecordOfKey(RecordStore& store, std::string_view key) {
  store.GoFirst();
  return store.FindEqual(kHashField, std::string(key));
}

// An add needs one text per field in this order; a table of another shape would refuse it only
// after earlier targets were written.
bool HasFileTagFields(const RecordStore& store) {
  const std::vector<FieldDef> fields = store.Fields();
  const auto& wanted = FileTagTableFields();
  if (fields.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != wanted[i].name || fields[i].type != FieldType::kText) return false;
  }
  return true;
}

// Writes or adds the record of every target; the first failure is the result. Runs inside the
// caller's batch, so nothing of it is durable before that batch ends.
Status WriteTargets(RecordStore& store, std::span<const TagTarget> targets, const std::string& tags) {
  for (const TagTarget& target : targets) {
    const bool found = GoToRecordOfKey(store, target.key);
    // A look-up that failed (out of memory, an unreadable table) is no answer: adding a second
    // record for the key would be a guess.
    if (!found && store.last_status() != Status::kOk) return store.last_status();
    const bool done = found ? store.Write({{kTagsField, tags}}) : store.Add({target.key, target.path, tags});
    if (!done) return store.last_status();
  }
  return Status::kOk;
}

}  // namespace

std::string FolderKey(std::string_view folder_path) { return fingerprint::TextDigest(folder_path); }

std::optional<std::string> FindTagsByKey(RecordStore& store, std::string_view key) {
  if (!store.Select(kFileTagTableName) || key.empty()) return std::nullopt;
  if (!GoToRecordOfKey(store, key)) return std::nullopt;
  return store.ReadText(kTagsField);
}

Status AssignTags(RecordStore& store, std::span<const TagTarget> targets, std::string_view tag_list_text) {
  for (const TagTarget& target : targets) {
    if (target.key.empty()) return Status::kInvalidArgument;
  }
  if (!store.Select(kFileTagTableName)) return store.last_status();
  if (!HasFileTagFields(store)) return Status::kInvalidArgument;
  RecordStore::Batch batch(store);
  const Status written = WriteTargets(store, targets, std::string(tag_list_text));
  const Status committed = batch.Commit();
  return written != Status::kOk ? written : committed;
}

}  // namespace vellumark::store
