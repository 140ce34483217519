#pragma once
// The file-tag table `filetag` as the tags of files and folders: one record per key, found by the
// key alone, holding the path it was first tagged under and its tag list text. A file's key is its
// fingerprint, a folder's key is its folder key.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/record_store.h"

namespace vellumark::store {

// The digest text of the folder path's bytes exactly as given (code page 936): nothing is
// normalised, so "C:\a" and "C:\a\" are different folders with different keys.
std::string FolderKey(std::string_view folder_path);

// The tag list text of the first record in table order whose `hash` equals `key` byte for byte, or
// nullopt when there is none or `filetag` is not open. The empty key is what every unreadable file
// gets, so it never finds anything. Leaves `filetag` current when it is open, and the record found
// current.
std::optional<std::string> FindTagsByKey(RecordStore& store, std::string_view key);

// A file or folder to receive tags: its key, and the path a new record is added under.
struct TagTarget {
  std::string key;
  std::string path;
};

// Gives every target the tag list text, in order: the record of its key gets the text in its
// `标签` (its key and path stay), a target without a record gets a new one. Targets with equal keys
// share one record, added under the first one's path. All of it commits in one batch, so a crash
// leaves every target tagged or none. A target with the empty key refuses the whole call with
// kInvalidArgument before anything is touched; so does a `filetag` whose fields are not the three
// text fields the records need, which would otherwise fail halfway. Any other failure leaves the
// table in memory as its file holds it. Inside a caller's batch the records commit with that batch.
// Leaves `filetag` current when it is open, and the last target's record current on kOk.
Status AssignTags(RecordStore& store, std::span<const TagTarget> targets, std::string_view tag_list_text);

}  // namespace vellumark::store
