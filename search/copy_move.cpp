#include "search/copy_move.h"

#include "search/result_paths.h"
#include "store/schemas.h"

namespace vellumark::search {

std::vector<std::string> CopyInto(platform::FileOperations& files, std::span<const std::string> sources,
                                  std::string_view folder) {
  std::vector<std::string> failed;
  for (const std::string& source : sources) {
    if (!files.CopyReplacing(source, TargetPath(folder, source))) failed.push_back(source);
  }
  return failed;
}

std::string CopyReport(std::span<const std::string> failed, std::size_t shown) {
  if (failed.empty()) return "复制完毕！";
  std::string report = "复制完毕，但有 " + std::to_string(failed.size()) + " 个文件未能复制：";
  for (std::size_t i = 0; i < failed.size() && i < shown; ++i) report += "\r\n" + failed[i];
  if (failed.size() > shown) report += "\r\n……另有 " + std::to_string(failed.size() - shown) + " 个未列出。";
  return report;
}

MoveOutcome MoveInto(platform::FileOperations& files, store::RecordStore& store,
                     std::span<const std::string> sources, std::string_view folder, const MoveStep& step) {
  MoveOutcome outcome;
  // Without the table open the files still move; there is no record to take along.
  const bool table_open = store.Select(store::kFileTagTableName);
  for (const std::string& source : sources) {
    if (step && !step(outcome.moved.size())) {
      outcome.stop = MoveStop::kStopped;
      return outcome;
    }
    std::string target = TargetPath(folder, source);
    if (!files.MoveNoReplace(source, target)) {
      outcome.stop = MoveStop::kMoveFailed;
      return outcome;
    }
    // The step may have let the summary timer select another table. Selecting also clears the
    // store's last status, so a failure seen after it belongs to the look-up.
    const bool have_table = table_open && store.Select(store::kFileTagTableName);
    const bool found =
        have_table && store.GoFirst() && store.FindEqual(store::kPathField, store::Value(source));
    // A look-up that failed has not shown that no record carries the old path; the record may still
    // name it, so the file is handled as if its record had refused the new path.
    const bool lookup_failed = have_table && !found && store.last_status() != store::Status::kOk;
    // Outside a batch the write is durable when it returns, before the next file moves.
    if (lookup_failed || (found && !store.Write({{store::kPathField, store::Value(target)}}))) {
      outcome.stop = MoveStop::kRecordFailed;
      outcome.record_status = store.last_status();
      // A record naming a place the file has left lists it where it is not; put the file back.
      outcome.rolled_back = files.MoveNoReplace(target, source);
      if (!outcome.rolled_back) outcome.moved.push_back(std::move(target));
      return outcome;
    }
    outcome.moved.push_back(std::move(target));
  }
  return outcome;
}

}  // namespace vellumark::search
