#include "win/panels/startup.h"

#include "actions/open_tables.h"
#include "actions/store_table.h"
#include "actions/tag_data.h"
#include "platform/file_system.h"

namespace vellumark::app {

TablePaths TablePathsIn(std::string_view program_directory) {
  const actions::ProgramFiles files = actions::ProgramFilesIn(program_directory);
  return {files.data_directory, files.tag_table, files.file_table};
}

OpenOutcome OpenTables(store::RecordStore& store, const TablePaths& paths, Dialogs& dialogs,
                       maintenance::DatabasePassword& password) {
  actions::ProgramFiles files;
  files.data_directory = paths.data_directory;
  files.tag_table = paths.tag_table;
  files.file_table = paths.file_table;
  const actions::OpenTablesOutcome outcome = actions::OpenTables(
      store, platform::PlatformFileSystem(), files,
      [&]() -> std::optional<std::string> {
        InputReply typed = dialogs.Input("数据库已被加密，请输入密码！", "输入密码");
        if (typed.end == InputEnd::kOk) return std::move(typed.text);
        // Such a text is no password at all: the tables stay closed, as after Cancel.
        if (typed.end == InputEnd::kNotIn936) {
          dialogs.Message("输入的文字含有无法用简体中文编码（代码页 936）保存的字符，已忽略。",
                          MessageKind::kError);
        }
        return std::nullopt;
      },
      password);
  // Only damage is worth a word to the user; a wrong or cancelled password stays silent by design.
  for (const std::string& damaged : outcome.damaged) {
    dialogs.Message("数据表文件已损坏，本次运行不使用它，文件保持原样未作改动：\r\n" + damaged,
                    MessageKind::kError);
  }
  return {outcome.encrypted};
}

std::string SummaryText(store::RecordStore& store) {
  actions::StoreTables tables(store);
  const actions::SummaryCounts counts = actions::CountRecords(tables.tables());
  return "数据库信息摘要： 当前数据库中共有标签" + std::to_string(counts.tags) + "个  |  共记录了" +
         std::to_string(counts.files) + "个文件的标签信息。";
}

}  // namespace vellumark::app
