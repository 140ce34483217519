#include "win/panels/encryption_flows.h"

#include "actions/database.h"
#include "actions/store_table.h"
#include "store/schemas.h"

namespace vellumark::app {
namespace {

// The name the user knows a table by.
std::string_view TableLabel(std::string_view table) {
  return table == store::kTagTableName ? "标签数据库" : "文件标签数据库";
}

}  // namespace

void EncryptionFlows::OnBoxClicked() {
  if (SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    Encrypt();
  } else {
    RemoveEncryption();
  }
}

void EncryptionFlows::SetTicked(bool ticked) {
  // BM_SETCHECK sends no click, so no flow starts from here.
  SendMessageW(box_, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void EncryptionFlows::Encrypt() {
  if (dialogs_.Message("确认要加密数据库吗？", MessageKind::kConfirm) != Answer::kOk) {
    SetTicked(false);
    return;
  }
  // A stop half-way puts the tag table back under the password it has now: the run's password when
  // it is encrypted (it opened with that one), none otherwise.
  const std::string tag_table_before =
      store_.IsEncrypted(tag_table_path_) ? std::string(password_.text()) : std::string();
  InputReply typed = dialogs_.Input("请输入密码，将以此密码加密数据库！", "输入密码：");
  switch (typed.end) {
    case InputEnd::kOk:
      password_.Replace(typed.text);
      break;
    case InputEnd::kCancel:
      // Cancel keeps a password set earlier in this run, so the flow goes on with that one.
      break;
    case InputEnd::kNotIn936:
      // The user did type a password: going on with an earlier one would encrypt with a password
      // the user never gave here.
      dialogs_.Message("输入的密码含有无法用简体中文编码（代码页 936）保存的字符，数据库没有加密。",
                       MessageKind::kError);
      SetTicked(false);
      return;
    case InputEnd::kFailed:
      dialogs_.Message("密码输入框出错，数据库没有加密。", MessageKind::kError);
      SetTicked(false);
      return;
  }
  if (password_.empty()) {
    SetTicked(false);
    return;
  }
  Reached reached;
  const maintenance::TablePasswordOutcome outcome =
      RewriteTables(Change::kEncrypt, password_.text(), tag_table_before, reached);
  if (outcome.stopped) {
    TellStopped(Change::kEncrypt, outcome, reached);
    return;
  }
  if (outcome.tag_table != store::Status::kOk) dialogs_.Message("标签数据库加密失败", MessageKind::kError);
  if (outcome.file_table != store::Status::kOk)
    dialogs_.Message("文件标签数据库加密失败", MessageKind::kError);
  if (outcome.failures() == 0) {
    dialogs_.Message("数据库加密成功！关闭软件后再次打开需要输入密码。", MessageKind::kNotice);
  } else {
    dialogs_.Message("有一个或两个数据库在加密过程中失败！您的数据并不安全", MessageKind::kError);
  }
}

void EncryptionFlows::RemoveEncryption() {
  if (dialogs_.Message("您确认取消数据库加密？", MessageKind::kConfirm) != Answer::kOk) {
    SetTicked(true);
    return;
  }
  // A tag table that did not open at start-up cannot be rewritten; only a restart with the right
  // password opens it.
  if (!store_.IsOpen(tag_table_path_)) {
    dialogs_.Message("请关闭软件再重新打开，输入正确密码后再取消加密！", MessageKind::kNotice);
    SetTicked(true);
    return;
  }
  // The kept password stays: removing the encryption does not forget it. The tables opened with it,
  // so a stop half-way puts the tag table back under it.
  Reached reached;
  const maintenance::TablePasswordOutcome outcome =
      RewriteTables(Change::kRemove, {}, std::string(password_.text()), reached);
  if (outcome.stopped) {
    TellStopped(Change::kRemove, outcome, reached);
    return;
  }
  if (outcome.tag_table != store::Status::kOk)
    dialogs_.Message("标签数据库取消加密失败", MessageKind::kError);
  if (outcome.file_table != store::Status::kOk) {
    dialogs_.Message("文件标签数据库取消加密失败", MessageKind::kError);
  }
  if (outcome.failures() == 0) {
    dialogs_.Message("数据库取消加密成功！", MessageKind::kNotice);
  } else {
    dialogs_.Message("有一个或两个数据库在取消加密过程中失败！", MessageKind::kError);
  }
}

maintenance::TablePasswordOutcome EncryptionFlows::RewriteTables(Change change, std::string_view password,
                                                                 std::string_view tag_table_before,
                                                                 Reached& reached) {
  const bool encrypt = change == Change::kEncrypt;
  ProgressRun run(progress_, encrypt ? "正在加密数据库……" : "正在取消数据库加密……", 0);
  // The store reports from inside its rewrite, so this must not change the store; the messages that
  // Step lets run only read it (the summary timer).
  const actions::Progress report = [&](std::size_t written, std::size_t total, std::string_view table) {
    if (table != reached.table) {
      const std::string label(TableLabel(table));
      run.Stage(encrypt ? "正在加密" + label + "……" : "正在取消" + label + "的加密……", total);
    }
    reached =
        Reached{std::string(table), static_cast<std::uint32_t>(written), static_cast<std::uint32_t>(total)};
    return run.Step(written, TableLabel(table));
  };
  actions::StoreTables tables(store_);
  return actions::SetPasswordOfBothTables(tables.tables(), password, tag_table_before, report);
}

void EncryptionFlows::TellStopped(Change change, const maintenance::TablePasswordOutcome& outcome,
                                  const Reached& reached) {
  SetTicked(store_.IsEncrypted(tag_table_path_));
  const bool encrypt = change == Change::kEncrypt;
  if (outcome.tag_table == store::Status::kOk) {
    // Putting the tag table back failed, so the two tables no longer open under one password.
    dialogs_.Message(
        encrypt ? "加密已取消，但标签数据库已换用新密码，文件标签数据库没有！请重新加密。"
                : "取消加密已停止，但标签数据库已取消加密，文件标签数据库仍然加密！请重新加密后再取消加密。",
        MessageKind::kError);
    return;
  }
  const std::string where = std::string("停在") + std::string(TableLabel(reached.table)) + "的第 " +
                            std::to_string(reached.written) + " / " + std::to_string(reached.total) +
                            " 条记录，";
  dialogs_.Message((encrypt ? "加密已取消：" : "取消加密已停止：") + where + "两个数据库都保持原样。",
                   MessageKind::kNotice);
}

}  // namespace vellumark::app
