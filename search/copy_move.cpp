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
  bool have_table = store.Select(store::kFileTagTableName);
  for (const std::string& source : sources) {
    if (step) {
      if (!step(outcome.moved.size())) {
        outcome.stop = MoveStop::kStopped;
        return outcome;
      }
      // The step may have let the summary timer select another table.
      have_table = store.Select(store::kFileTagTableName);
    }
    std::string target = TargetPath(folder, source);
    if (!files.MoveNoReplace(source, target)) {
      outcome.stop = MoveStop::kMoveFailed;
      return outcome;
    }
    // Outside a batch the write is durable when it returns, before the next file moves.
    if (have_table && store.GoFirst() && store.FindEqual(store::kPathField, store::Value(source)) &&
        !store.Write({{store::kPathField, store::Value(target)}})) {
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
