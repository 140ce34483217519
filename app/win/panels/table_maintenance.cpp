/*
 * Builds, for each of the two tables, the name, paths beside the program and messages its clear
 * and export buttons use, and runs those buttons. Clearing asks first and reports success or
 * failure; exporting turns each export result into a message of its own.
 */
#include "win/panels/table_maintenance.h"

#include "actions/database.h"
#include "actions/store_table.h"
#include "store/schemas.h"

namespace vellumark::app {
namespace {

using maintenance::ExportResult;

// Appended directly to the program directory, so C:\prog gives C:\prog\data\taglist.txt.
constexpr char kTagText[] = "\\data\\taglist.txt";
constexpr char kFileTagText[] = "\\data\\filetag.txt";

}  // namespace

MaintainedTable TagTableIn(std::string_view program_directory) {
  const std::string directory(program_directory);
  // The table file name comes from the store's schema constant; only the text export path is fixed
  // here.
  return {.name = store::kTagTableName,
          .table_path = directory + store::kTagTableFile,
          .text_path = directory + kTagText,
          .clear_question = "您确定要清空标签数据库？",
          .cleared = "标签数据库已经清空！",
          .clear_failed = "标签数据库清空失败！"};
}

MaintainedTable FileTagTableIn(std::string_view program_directory) {
  const std::string directory(program_directory);
  return {.name = store::kFileTagTableName,
          .table_path = directory + store::kFileTagTableFile,
          .text_path = directory + kFileTagText,
          .clear_question = "您确定要清空文件标签数据库？",
          .cleared = "文件标签数据库已经清空！",
          .clear_failed = "文件标签数据库清空失败！"};
}

void ClearTableAsked(const MaintainedTable& table, store::RecordStore& store, Dialogs& dialogs) {
  // Any answer but OK returns before the table is touched.
  if (dialogs.Message(table.clear_question, MessageKind::kConfirm) != Answer::kOk) return;
  actions::StoreTable handle(store, table.name);
  if (actions::ClearTable(handle) == store::Status::kOk) {
    dialogs.Message(table.cleared, MessageKind::kNotice);
  } else {
    dialogs.Message(table.clear_failed, MessageKind::kError);
  }
}

void ExportTableTold(const MaintainedTable& table, store::RecordStore& store, platform::TextFiles& files,
                     Dialogs& dialogs) {
  // The kept database password is not passed: an encrypted table is refused, never written out.
  actions::StoreTable handle(store, table.name);
  // Only the table handle and the two paths go to the export; its result alone picks the message.
  const ExportResult result = actions::ExportTable(handle, files, table.table_path, table.text_path);
  // Each case returns; a result outside these cases shows no message.
  switch (result) {
    case ExportResult::kWritten:
      dialogs.Message("数据库已写出，请查看相应TXT文件。", MessageKind::kNotice);
      return;
    case ExportResult::kCannotOpenTextFile:
      dialogs.Message("TXT文件创建或打开失败！", MessageKind::kError);
      return;
    case ExportResult::kCannotSeek:
      dialogs.Message("移到文件首失败！", MessageKind::kError);
      return;
    case ExportResult::kEncrypted:
      dialogs.Message("数据库已加密，密码参数不能省略！", MessageKind::kError);
      return;
    case ExportResult::kNoTable:
      dialogs.Message("数据库没有打开，没有写出任何记录！", MessageKind::kError);
      return;
    // This and the next case warn that the text file may hold only part of the records.
    case ExportResult::kWriteFailed:
      dialogs.Message("TXT文件写入失败，文件中的记录不完整！", MessageKind::kError);
      return;
    case ExportResult::kReadFailed:
      dialogs.Message("内存不足或数据库读取失败，TXT文件中的记录不完整！", MessageKind::kError);
      return;
  }
}

}  // namespace vellumark::app
