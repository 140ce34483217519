#pragma once
// The tag data as the user acts on it: the status-bar counts, the tag tree loaded from and saved to
// its table, the tags of a file or a folder, and giving tags to files and to a folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/outcome.h"
#include "actions/progress.h"
#include "actions/table_handle.h"
#include "store/file_tag_records.h"
#include "store/tag_tree.h"

namespace vellumark::actions {

struct SummaryCounts {
  std::int32_t tags = 0;   // records of taglist; 0 when it is not open
  std::int32_t files = 0;  // records of filetag, folder records included
};
// Counts the tag table first and the file-tag table last.
SummaryCounts CountRecords(Tables tables);

// Adds the tag table's records to `tree` (which the caller has emptied). kNotFound when the table
// is not open; the tree then gets nothing. A record that cannot be read ends the load with its
// status, the records before it added.
store::Status LoadTagTree(TableHandle& tags, store::TagTree& tree);
// Rewrites the tag table from the tree in one batch.
store::Status SaveTagTree(TableHandle& tags, const store::TagTree& tree);
// Saves the tree while `item` still shows its old label, then gives its record `text`, in one batch.
store::Status SaveTagTreeWithLabel(TableHandle& tags, const store::TagTree& tree, int item,
                                   std::string_view text);

// The tags recorded for one file or folder.
struct TagsLookup {
  std::string key;                            // the fingerprint or folder key; empty for an unreadable file
  std::optional<std::string> tags;            // the tag list text, nullopt when nothing is recorded
  store::Status status = store::Status::kOk;  // a failed read, told apart from "no tags"
};
// An unreadable file has the empty key and so no tags; nothing is looked up for it.
TagsLookup TagsOfFile(TableHandle& files, std::string_view path);
TagsLookup TagsOfFolder(TableHandle& files, std::string_view folder);

// A file chosen to receive tags.
struct FileToTag {
  std::string path;      // full path in code page 936; for an unnamable file, the name as it can be shown
  bool nameable = true;  // false: its name holds characters code page 936 cannot
};

struct TagFilesOptions {
  unsigned fingerprint_workers = 0;  // 0: one file after the other on the calling thread
};

struct TagFilesOutcome {
  // kOk also when nothing was left to tag; kInvalidArgument for no tags; otherwise why the records
  // could not be written, and then none was.
  store::Status status = store::Status::kOk;
  std::string tag_list_text;
  std::vector<store::TagTarget> tagged;  // the files tagged, in order, with their keys
  std::vector<Skipped> skipped;          // the unnamable files, then the unreadable ones
  bool stopped = false;                  // the progress stopped the fingerprints; the rest kept their tags
  std::size_t fingerprinted = 0;         // files whose fingerprint was computed before any stop
  std::size_t to_fingerprint = 0;        // the nameable files
  // The file last handled and its key (empty when it could not be read), as the window remembers them.
  std::string last_path;
  std::string last_key;
};

// Gives every file the tag list text of `tags`: fingerprints (on workers when asked), then all
// records in one batch. Unnamable and unreadable files are skipped with their reason; the empty key
// of an unreadable file is never stored. Progress counts fingerprints, the item being a file name.
TagFilesOutcome TagFiles(TableHandle& files, std::span<const FileToTag> chosen,
                         std::span<const std::string> tags, const TagFilesOptions& options,
                         const Progress& progress);

struct TagFolderOutcome {
  store::Status status = store::Status::kOk;  // kInvalidArgument for no tags
  std::string key;
  std::string tag_list_text;
};
TagFolderOutcome TagFolder(TableHandle& files, std::string_view folder, std::span<const std::string> tags);

}  // namespace vellumark::actions
