/*
 * Commands that act on whole tables. RepairMoved reads every recorded path, keeps those no longer
 * on disk and looks for them by content under one folder. CheckTables scans every field of every
 * record of both tables and compares the number read with each table's count. ExportTable writes
 * one table as text, either to a file or, through a small adapter, to the command's output.
 */
#include "cli/table_commands.h"

#include <array>

#include "actions/database.h"
#include "actions/results.h"
#include "cli/exit_code.h"
#include "cli/messages.h"
#include "cli/output_lines.h"
#include "store/schemas.h"

namespace vellumark::cli {

namespace {

using store::Status;

// The export's text file when it goes to standard output: the export writes from the start of an
// empty file, which a stream always is.
class OutputTextFile final : public platform::TextFile {
 public:
  explicit OutputTextFile(Output& out) : out_(out) {}
  bool SeekToStart() override { return true; }
  bool Write(std::string_view bytes) override {
    // Bytes, not Text, so the export reaches the output unchanged rather than converted from code
    // page 936.
    out_.Bytes(bytes);
    return true;
  }
  bool Close() override { return true; }

 private:
  Output& out_;
};

class OutputTextFiles final : public platform::TextFiles {
 public:
  explicit OutputTextFiles(Output& out) : out_(out) {}
  // The name is ignored; every open wraps the same Output.
  std::unique_ptr<platform::TextFile> OpenForWriting(std::string_view) override {
    return std::make_unique<OutputTextFile>(out_);
  }

 private:
  Output& out_;
};

// Reads every record of one table; true when all of them could be read.
bool CheckTable(Environment& env, actions::TableHandle& table, std::string_view path, Status opened) {
  const std::string name(table.name());
  if (opened != Status::kOk) {
    env.out.Error(name + " (" + std::string(path) + "): cannot be opened: " + Why(opened));
    return false;
  }
  const std::int32_t count = table.Count();
  store::RecordStore& store = table.Selected();
  std::vector<std::string> field_names;
  // Field positions count from 1; every field is requested, so each field of every record gets
  // read.
  for (int position = 1; position <= store.FieldCount(); ++position)
    field_names.push_back(store.FieldName(position));
  const std::vector<std::string_view> fields(field_names.begin(), field_names.end());
  // The callback does nothing: only the number of records the scan got through, and its status,
  // matter.
  const std::int32_t read = table.Scan(fields, [](std::span<const std::string_view>) {});
  // With a count of 10 and 6 records read, this reports record 7 of 10, the first one the scan
  // could not get past.
  if (read != count || table.last_status() != Status::kOk) {
    // Records are numbered from 1 in table order, as the export's lines are.
    env.out.Error(name + " (" + std::string(path) + "): record " + std::to_string(read + 1) + " of " +
                  std::to_string(count) + " cannot be read: " + Why(table.last_status()));
    return false;
  }
  env.out.Text(name + ": " + std::to_string(count) + " records, all readable\n");
  return true;
}

}  // namespace

int RepairMoved(const Command& command, Environment& env) {
  // The parser lets repair through only with exactly one positional.
  const std::string& folder = command.paths.front();
  if (!env.file_ops.IsFolder(folder)) {
    env.out.Error("not a folder: " + folder);
    return kExitFailed;
  }
  std::vector<std::string> paths;
  const std::array<std::string_view, 1> path_field = {store::kPathField};
  env.tables.files.Scan(path_field,
                        [&](std::span<const std::string_view> texts) { paths.emplace_back(texts[0]); });
  if (env.tables.files.last_status() != Status::kOk) {
    env.out.Error("cannot read " + env.paths.file_table + ": " + Why(env.tables.files.last_status()));
    return kExitFailed;
  }
  const actions::MissingOutcome missing = actions::FindMissing(env.file_ops, paths, {});
  std::vector<std::string> missing_paths;
  // missing.missing holds indexes into paths; they are turned back into the paths themselves here.
  for (std::size_t place : missing.missing) missing_paths.push_back(paths[place]);
  // Nothing missing means nothing to search for, so the folder is never walked and the exit is 1.
  if (missing_paths.empty()) return kExitNothing;
  const actions::FindMovedOutcome moved =
      actions::FindMovedFiles(env.tables.files, env.walker, missing_paths, folder,
                              {.fingerprint_workers = env.fingerprint_workers}, {}, {});
  if (moved.status != Status::kOk) {
    env.out.Error("cannot write the new paths to " + env.paths.file_table + ": " + Why(moved.status) +
                  "; no record changed");
    return kExitFailed;
  }
  bool found = false;
  // found lines up with missing_paths by index; an empty entry means no file with that content
  // turned up.
  for (std::size_t i = 0; i < moved.found.size(); ++i) {
    if (!moved.found[i]) continue;
    found = true;
    WriteLine(env.out, command.output, missing_paths[i] + "\t" + *moved.found[i]);
  }
  return found ? kExitDone : kExitNothing;
}

int CheckTables(const Command&, Environment& env) {
  // Both tables are checked before the results are combined, so a failure in the first still lets
  // the second be reported.
  const bool tags_sound = CheckTable(env, env.tables.tags, env.paths.tag_table, env.tag_table_opened);
  const bool files_sound = CheckTable(env, env.tables.files, env.paths.file_table, env.file_table_opened);
  return tags_sound && files_sound ? kExitDone : kExitFailed;
}

int ExportTable(const Command& command, Environment& env) {
  // The parser lets through only "taglist" or "filetag", so any other value here means the file
  // table.
  const bool tags = command.table == "taglist";
  actions::TableHandle& table = tags ? env.tables.tags : env.tables.files;
  const std::string& table_path = tags ? env.paths.tag_table : env.paths.file_table;
  const bool to_output = command.export_file.empty() || command.export_file == "-";
  OutputTextFiles output_files(env.out);
  platform::TextFiles& text_files =
      to_output ? static_cast<platform::TextFiles&>(output_files) : env.text_files;
  // "-" only names standard output in the messages below; the adapter ignores the path.
  const std::string text_path = to_output ? std::string("-") : command.export_file;
  const maintenance::ExportResult result =
      actions::ExportTable(table, text_files, table_path, text_path, env.password);
  switch (result) {
    case maintenance::ExportResult::kWritten:
      return kExitDone;
    case maintenance::ExportResult::kCannotOpenTextFile:
      env.out.Error("export: cannot open " + text_path + " for writing");
      break;
    case maintenance::ExportResult::kCannotSeek:
      env.out.Error("export: cannot write from the start of " + text_path);
      break;
    case maintenance::ExportResult::kEncrypted:
      env.out.Error("export: " + table_path + " is encrypted and no password was given");
      break;
    case maintenance::ExportResult::kNoTable:
      env.out.Error("export: " + table_path + " cannot be opened");
      break;
    case maintenance::ExportResult::kWriteFailed:
      env.out.Error("export: the system refused part of the text written to " + text_path);
      break;
    case maintenance::ExportResult::kReadFailed:
      env.out.Error("export: a record of " + table_path +
                    " cannot be read; the text holds the records before it");
      break;
  }
  // Every result but kWritten has printed its message and ends here with exit 2.
  return kExitFailed;
}

}  // namespace vellumark::cli
