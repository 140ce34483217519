/*
 * Opens the two record tables under the program directory at start-up. A missing table is created
 * with its fields, and a password is asked for when the tag table is encrypted. Also builds the
 * summary line of record counts. Path strings are code page 936 throughout.
 */
#include "win/startup.h"

#include <windows.h>

#include "store/schemas.h"
#include "win/text_codec.h"

namespace vellumark::app {
namespace {

using store::Status;

bool FileExists(const std::string& path) {
  auto wide = WideFrom936(path);
  // A path that cannot be converted counts as absent.
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CreateDirectory936(const std::string& path) {
  if (auto wide = WideFrom936(path)) CreateDirectoryW(wide->c_str(), nullptr);  // an existing one is fine
}

// Opens one table; only damage is worth a word to the user, the rest is silent by design.
void OpenOne(store::RecordStore& store, const std::string& path, std::string_view password,
             Dialogs& dialogs) {
  if (store.OpenTable(path, false, password) == Status::kDamaged) {
    dialogs.Message("数据表文件已损坏，本次运行不使用它，文件保持原样未作改动：\r\n" + path,
                    MessageKind::kError);
  }
}

}  // namespace

TablePaths TablePathsIn(std::string_view program_directory) {
  TablePaths paths;
  // The table file names are appended with no separator added, unlike the data folder.
  paths.data_directory = std::string(program_directory) + "\\data";
  paths.tag_table = std::string(program_directory) + store::kTagTableFile;
  paths.file_table = std::string(program_directory) + store::kFileTagTableFile;
  return paths;
}

OpenOutcome OpenTables(store::RecordStore& store, const TablePaths& paths, Dialogs& dialogs,
                       maintenance::DatabasePassword& password) {
  // The password is cleared first, so one from an earlier open never reaches these tables.
  password.Clear();
  OpenOutcome outcome;
  if (!FileExists(paths.tag_table)) {
    // The data folder is created only along with a new tag table.
    CreateDirectory936(paths.data_directory);
    store.CreateTable(paths.tag_table, store::TagTableFields());
  }
  if (store.IsEncrypted(paths.tag_table)) {
    outcome.encrypted = true;
    InputReply typed = dialogs.Input("数据库已被加密，请输入密码！", "输入密码");
    if (typed.end == InputEnd::kOk) password.Replace(typed.text);
    // Such a text is no password at all: the tables stay closed, as after Cancel.
    if (typed.end == InputEnd::kNotIn936) {
      dialogs.Message("输入的文字含有无法用简体中文编码（代码页 936）保存的字符，已忽略。",
                      MessageKind::kError);
    }
  }
  OpenOne(store, paths.tag_table, password.text(), dialogs);
  if (!FileExists(paths.file_table)) store.CreateTable(paths.file_table, store::FileTagTableFields());
  OpenOne(store, paths.file_table, password.text(), dialogs);
  return outcome;
}

std::string SummaryText(store::RecordStore& store) {
  // Select changes the store's current table. A table that cannot be selected counts as 0.
  const std::int32_t tags = store.Select(store::kTagTableName) ? store.RecordCount() : 0;
  const std::int32_t files = store.Select(store::kFileTagTableName) ? store.RecordCount() : 0;
  return "数据库信息摘要： 当前数据库中共有标签" + std::to_string(tags) + "个  |  共记录了" +
         std::to_string(files) + "个文件的标签信息。";
}

}  // namespace vellumark::app
