/*
 * Attaches the hint to the file-tagging button when the mouse moves over it. OnCommand returns
 * false, which leaves every command to other handlers.
 */
#include "win/tagging_panel.h"

namespace vellumark::app {
namespace {

constexpr char kFileTip[] = "将当前勾选的标签赋予左侧文件框中被选择文件，如有原有标签将被覆盖";

}  // namespace

bool TaggingPanel::OnCommand(Control, UINT) { return false; }

bool TaggingPanel::OnControlMessage(Control control, const ControlMessage& message, LRESULT&) {
  if (message.message == WM_MOUSEMOVE && control == Control::按钮_添加文件标签) {
    tooltips_.Attach(message.control, kFileTip);
  }
  return false;  // the button still sees the mouse
}

void TaggingPanel::OnFileSelectionChanged() {}
void TaggingPanel::OnFolderOpened(const std::string&) {}
void TaggingPanel::AssignToSelectedFiles() {}
void TaggingPanel::AssignToFolder() {}

}  // namespace vellumark::app
