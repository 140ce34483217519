#include "cli/change_tags.h"

#include <algorithm>
#include <optional>

#include "actions/tag_data.h"
#include "cli/exit_code.h"
#include "cli/messages.h"
#include "cli/output_lines.h"
#include "fingerprint/parallel_fingerprints.h"
#include "search/tag_list_text.h"
#include "store/file_tag_records.h"
#include "store/memory_tag_tree.h"
#include "store/schemas.h"

namespace vellumark::cli {

namespace {

using store::Status;

struct Target {
  std::string path;
  std::string key;
};

// The tags of a stored tag list text: each tag is followed by "+".
std::vector<std::string> TagsOfText(std::string_view text) {
  std::vector<std::string> tags;
  while (!text.empty()) {
    const std::size_t plus = text.find('+');
    tags.emplace_back(text.substr(0, plus));
    if (plus == std::string_view::npos) break;
    text.remove_prefix(plus + 1);
  }
  return tags;
}

bool InTree(const store::TagTree& tree, std::string_view tag) {
  for (int item = 0; item < tree.Count(); ++item) {
    if (tree.Text(item) == tag) return true;
  }
  return false;
}

// The files and folders the paths name: a folder is tagged itself, or with -r every file under
// it. Nothing is changed before every path is known to exist, so a typo changes nothing.
std::optional<std::vector<Target>> Targets(const Command& command, Environment& env,
                                           std::vector<std::string>& files) {
  std::vector<Target> folders;
  for (const std::string& path : command.paths) {
    if (!env.file_ops.Exists(path)) {
      env.out.Error("no such file or folder: " + path);
      return std::nullopt;
    }
    if (!env.file_ops.IsFolder(path)) {
      files.push_back(path);
    } else if (!command.recursive) {
      folders.push_back({path, store::FolderKey(path)});
    } else {
      const platform::FolderListing listing =
          env.walker.ListFiles(path, [](std::size_t, std::string_view) { return true; });
      if (listing.unreadable > 0 || listing.unnamable > 0) {
        env.out.Error("cannot list every file under " + path + ": " + std::to_string(listing.unreadable) +
                      " folders unreadable, " + std::to_string(listing.unnamable) +
                      " names code page 936 cannot hold");
        return std::nullopt;
      }
      files.insert(files.end(), listing.files.begin(), listing.files.end());
    }
  }
  return folders;
}

// The tag list text a record gets; nullopt when its record goes.
std::optional<std::string> NewText(const Command& command, const std::optional<std::string>& old_text) {
  std::vector<std::string> tags = old_text ? TagsOfText(*old_text) : std::vector<std::string>{};
  switch (command.kind) {
    case CommandKind::kTagSet:
      return search::BuildTagListText(command.tags);
    case CommandKind::kTagAdd:
      for (const std::string& tag : command.tags) {
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
      }
      break;
    case CommandKind::kUntagRemove:
      std::erase_if(tags, [&](const std::string& tag) {
        return std::find(command.tags.begin(), command.tags.end(), tag) != command.tags.end();
      });
      break;
    default:
      return std::nullopt;
  }
  // A record without tags would match no search and only take room, so it goes.
  if (tags.empty()) return std::nullopt;
  return search::BuildTagListText(tags);
}

}  // namespace

int ChangeTags(const Command& command, Environment& env) {
  actions::TableHandle& files_table = env.tables.files;
  actions::TableHandle& tags_table = env.tables.tags;
  store::MemoryTagTree tree;
  if (const Status loaded = actions::LoadTagTree(tags_table, tree); loaded != Status::kOk) {
    env.out.Error("cannot read the tag tree (" + env.paths.tag_table + "): " + Why(loaded));
    return kExitFailed;
  }
  bool tree_changed = false;
  if (command.kind == CommandKind::kTagSet || command.kind == CommandKind::kTagAdd) {
    for (const std::string& tag : command.tags) {
      if (InTree(tree, tag)) continue;
      if (!command.create) {
        env.out.Error("tag not in the tag tree: " + tag + " (--create adds it at the top level)");
        return kExitFailed;
      }
      tree.AddLast(store::kNoItem, tag);
      tree_changed = true;
    }
  }

  std::vector<std::string> file_paths;
  std::optional<std::vector<Target>> targets = Targets(command, env, file_paths);
  if (!targets) return kExitFailed;
  const fingerprint::FingerprintRun run =
      fingerprint::ComputeFingerprints(file_paths, env.fingerprint_workers, [](std::size_t) { return true; });
  for (std::size_t i = 0; i < file_paths.size(); ++i) {
    // Every unreadable file has the same empty key; storing it would tag all of them at once.
    if (i >= run.fingerprints.size() || run.fingerprints[i].empty()) {
      env.out.Error("cannot read " + file_paths[i] + ", so it has no fingerprint; nothing was changed");
      return kExitFailed;
    }
    targets->push_back({file_paths[i], run.fingerprints[i]});
  }

  // Records change one target after the other inside the batch, so a file named twice, or two
  // copies sharing one fingerprint, see each other's change.
  // The store commits a batch table by table, so the new tags go to the tag tree first, on their
  // own: if the records then fail, the tree holds tags nothing uses yet, never records whose tags
  // the tree lacks.
  if (tree_changed) {
    if (const Status saved = actions::SaveTagTree(tags_table, tree); saved != Status::kOk) {
      env.out.Error("cannot add the new tags to " + env.paths.tag_table + ": " + Why(saved));
      return kExitFailed;
    }
  }
  store::RecordStore::Batch batch(files_table.Selected());
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Target& target : *targets) {
    // A failed read dooms the batch, so Commit below reports it; a miss is a target without tags.
    const std::optional<std::string> old = store::FindTagsByKey(files_table.Selected(), target.key);
    const std::optional<std::string> text = NewText(command, old);
    Status status = Status::kOk;
    if (text) {
      const store::TagTarget record{target.key, target.path};
      status = store::AssignTags(files_table.Selected(), {&record, 1}, *text);
    } else if (old) {
      status = files_table.DeleteWhere(store::kHashField, target.key);
    }
    if (status != Status::kOk) {
      env.out.Error("cannot write the tags of " + target.path + " to " + env.paths.file_table + ": " +
                    Why(status));
      return kExitFailed;
    }
    lines.emplace_back(target.path, text.value_or(""));
  }
  if (const Status committed = batch.Commit(); committed != Status::kOk) {
    env.out.Error("cannot commit the changes to the tables: " + Why(committed) + "; nothing was changed");
    return kExitFailed;
  }
  for (const auto& [path, text] : lines) WriteLine(env.out, command.output, path + "\t" + text);
  return kExitDone;
}

}  // namespace vellumark::cli
