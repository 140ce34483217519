#include "win/encryption_flows.h"

#include "maintenance/table_passwords.h"

namespace vellumark::app {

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
  // Cancel keeps a password set earlier in this run, so the flow goes on with that one.
  if (auto typed = dialogs_.Input("请输入密码，将以此密码加密数据库！", "输入密码："))
    password_.Replace(*typed);
  if (password_.empty()) {
    SetTicked(false);
    return;
  }
  const maintenance::TablePasswordOutcome outcome =
      maintenance::SetPasswordOfBothTables(store_, password_.text());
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
  // The kept password stays: removing the encryption does not forget it.
  const maintenance::TablePasswordOutcome outcome = maintenance::SetPasswordOfBothTables(store_, {});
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

}  // namespace vellumark::app
