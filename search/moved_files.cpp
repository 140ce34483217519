/*
 * Finds moved files again by content against the `filetag` table. LookUpMissing maps each vanished
 * path to its record's kind and key, MatchByContent pairs those keys with the fingerprints of
 * walked files, and WriteFoundPaths writes the new paths back. MovedReportText turns the tallies
 * into the closing message. The store functions share the store's selected table and current
 * record, and each one selects `filetag` or moves the cursor itself rather than relying on where
 * an earlier call left it.
 */
#include "search/moved_files.h"

#include <unordered_map>

#include "store/file_tag_records.h"
#include "store/schemas.h"

namespace vellumark::search {
namespace {

// The first record from the start whose `hash` and `路径` both match; it becomes current.
bool GoToRecord(store::RecordStore& store, const std::string& key, const std::string& path) {
  // The search restarts at the first record on every call, and the loop steps past records whose
  // hash matches but whose path does not.
  const store::Value wanted = key;
  for (bool found = store.GoFirst() && store.FindEqual(store::kHashField, wanted); found;
       found = store.Skip() && store.FindEqual(store::kHashField, wanted)) {
    if (store.ReadTextView(store::kPathField) == path) return true;
  }
  return false;
}

std::string NameList(std::span<const std::string> names, std::size_t shown) {
  std::string text;
  // With 12 names and `shown` 10, ten indented lines are followed by one line counting the 2 left
  // out.
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) text += "\r\n    " + names[i];
  if (names.size() > shown) text += "\r\n    ……另有 " + std::to_string(names.size() - shown) + " 个未列出";
  return text;
}

}  // namespace

std::vector<MissingResult> LookUpMissing(store::RecordStore& store, std::span<const std::string> paths) {
  std::vector<MissingResult> missing;
  missing.reserve(paths.size());
  const bool have_table = store.Select(store::kFileTagTableName);
  // Keys are views into `paths`, which outlives the map, and each value counts the earlier
  // occurrences of that path.
  std::unordered_map<std::string_view, int> taken;
  for (const std::string& path : paths) {
    MissingResult result{path, MissingResult::Kind::kNoRecord, {}};
    // For paths {p, p}, the first gets 0 and stops at the first record holding p, and the second
    // gets 1 and skips one match first.
    const int earlier = taken[path]++;
    const store::Value wanted = path;
    bool found = have_table && store.GoFirst() && store.FindEqual(store::kPathField, wanted);
    // When fewer records carry the path than it occurs, `found` turns false and the result stays
    // kNoRecord.
    for (int skipped = 0; found && skipped < earlier; ++skipped) {
      found = store.Skip() && store.FindEqual(store::kPathField, wanted);
    }
    if (found) {
      result.key = store.ReadText(store::kHashField);
      // Folder records are told apart only by their key equalling the key made from the path.
      result.kind = result.key == store::FolderKey(path) ? MissingResult::Kind::kFolder : MissingResult::Kind::kFile;
    }
    missing.push_back(std::move(result));
  }
  return missing;
}

ContentMatches MatchByContent(std::span<const MissingResult> missing, std::span<const std::string> files,
                              std::span<const std::string> fingerprints) {
  struct Seen {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  std::unordered_map<std::string_view, Seen> wanted;
  for (const MissingResult& result : missing) {
    // Results sharing a key share one entry, because emplace keeps the first.
    if (result.kind == MissingResult::Kind::kFile && !result.key.empty()) wanted.emplace(result.key, Seen{});
  }
  // Entries of the longer span past the shorter one's end are never looked at.
  const std::size_t looked_at = std::min(files.size(), fingerprints.size());
  for (std::size_t i = 0; i < looked_at; ++i) {
    const auto it = wanted.find(fingerprints[i]);
    if (it == wanted.end()) continue;
    // `first` is set only on the first hit, so it keeps the earliest file in walk order while
    // `count` keeps rising.
    if (it->second.count++ == 0) it->second.first = i;
  }
  ContentMatches matches;
  matches.found.resize(missing.size());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (missing[i].kind != MissingResult::Kind::kFile) continue;
    const auto it = wanted.find(missing[i].key);
    // A key that no walked file carries leaves this result's `found` entry empty.
    if (it == wanted.end() || it->second.count == 0) continue;
    matches.found[i] = files[it->second.first];
    // A result listed twice is added here twice.
    if (it->second.count > 1) matches.with_copies.push_back(missing[i].path);
  }
  return matches;
}

store::Status WriteFoundPaths(store::RecordStore& store, std::span<const MissingResult> missing,
                              std::span<const std::optional<std::string>> found) {
  if (!store.Select(store::kFileTagTableName)) return store.last_status();
  store::RecordStore::Batch batch(store);
  for (std::size_t i = 0; i < missing.size() && i < found.size(); ++i) {
    if (!found[i] || missing[i].kind != MissingResult::Kind::kFile) continue;
    // A result listed twice has its record moved by its first occurrence already.
    if (!GoToRecord(store, missing[i].key, missing[i].path)) continue;
    // A failed step fails the whole batch: the table keeps every old path, and the batch rolls
    // back as it goes out of scope.
    if (!store.Write({{store::kPathField, store::Value(*found[i])}})) return store.last_status();
  }
  // With no writes made, the commit still returns the status of an empty batch.
  return batch.Commit();
}

std::string MovedReportText(const MovedReport& report, std::size_t shown) {
  std::string text;
  // The pair holds (files looked at, files in all), and the message prints the total first.
  if (report.stopped_after) {
    text = "查找已取消：在 " + std::to_string(report.stopped_after->second) + " 个文件中查看了 " +
           std::to_string(report.stopped_after->first) + " 个。\r\n";
  } else {
    text = "查找完毕！\r\n";
  }
  text += "找回 " + std::to_string(report.found) + " 个文件，记录已更新为新的位置。";
  if (!report.still_missing.empty()) {
    text += "\r\n仍未找到 " + std::to_string(report.still_missing.size()) + " 个：" +
            NameList(report.still_missing, shown);
  }
  if (report.folders_skipped > 0) {
    text += "\r\n跳过 " + std::to_string(report.folders_skipped) + " 个文件夹记录：文件夹无法按内容查找。";
  }
  if (report.copies) text += "\r\n有的文件在所选文件夹中有多个副本，已取遍历顺序中的第一个。";
  if (report.unnamable > 0) {
    text += "\r\n跳过 " + std::to_string(report.unnamable) + " 个名称无法用简体中文编码（代码页 936）表示的文件或文件夹。";
  }
  if (report.unreadable > 0) {
    text += "\r\n跳过 " + std::to_string(report.unreadable) + " 个无法读取的文件或文件夹。";
  }
  return text;
}

}  // namespace vellumark::search
