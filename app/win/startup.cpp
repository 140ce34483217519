#include "win/startup.h"

#include <windows.h>

#include <array>

#include "win/text_codec.h"

namespace vellumark::app {
namespace {

using store::FieldDef;
using store::FieldType;
using store::Status;

bool FileExists(const std::string& path) {
  auto wide = WideFrom936(path);
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CreateDirectory936(const std::string& path) {
  if (auto wide = WideFrom936(path)) CreateDirectoryW(wide->c_str(), nullptr);  // an existing one is fine
}

// Opens one table; only damage is worth a word to the user, the rest is silent by design.
void OpenOne(store::RecordStore& store, const std::string& path, const std::string& password,
             Dialogs& dialogs) {
  if (store.OpenTable(path, false, password) == Status::kDamaged) {
    dialogs.Message("数据表文件已损坏，本次运行不使用它，文件保持原样未作改动：\r\n" + path,
                    MessageKind::kError);
  }
}

}  // namespace

TablePaths TablePathsIn(std::string_view program_directory) {
  TablePaths paths;
  paths.data_directory = std::string(program_directory) + "\\data";
  paths.tag_table = paths.data_directory + "\\taglist.edb";
  paths.file_table = paths.data_directory + "\\filetag.edb";
  return paths;
}

OpenOutcome OpenTables(store::RecordStore& store, const TablePaths& paths, Dialogs& dialogs,
                       std::string& password) {
  password.clear();
  OpenOutcome outcome;
  if (!FileExists(paths.tag_table)) {
    const std::array<FieldDef, 3> fields = {FieldDef{"父ID", FieldType::kInteger, 20},
                                            FieldDef{"本ID", FieldType::kInteger, 20},
                                            FieldDef{"标签内容", FieldType::kText, 20}};
    CreateDirectory936(paths.data_directory);
    store.CreateTable(paths.tag_table, fields);
  }
  if (store.IsEncrypted(paths.tag_table)) {
    outcome.encrypted = true;
    if (auto typed = dialogs.Input("数据库已被加密，请输入密码！", "输入密码")) password = std::move(*typed);
  }
  OpenOne(store, paths.tag_table, password, dialogs);
  if (!FileExists(paths.file_table)) {
    const std::array<FieldDef, 3> fields = {FieldDef{"hash", FieldType::kText, 32},
                                            FieldDef{"路径", FieldType::kText, 200},
                                            FieldDef{"标签", FieldType::kText, 512}};
    store.CreateTable(paths.file_table, fields);
  }
  OpenOne(store, paths.file_table, password, dialogs);
  return outcome;
}

std::string SummaryText(store::RecordStore& store) {
  const std::int32_t tags = store.Select("taglist") ? store.RecordCount() : 0;
  const std::int32_t files = store.Select("filetag") ? store.RecordCount() : 0;
  return "数据库信息摘要： 当前数据库中共有标签" + std::to_string(tags) + "个  |  共记录了" +
         std::to_string(files) + "个文件的标签信息。";
}

}  // namespace vellumark::app
