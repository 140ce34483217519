#include "win/search_panel.h"

namespace vellumark::app {
namespace {

constexpr char kSearchTip[] = "以当前勾选标签为关键字，在数据库中搜索符合条件的文档";

}  // namespace

bool SearchPanel::OnCommand(Control, UINT) { return false; }

bool SearchPanel::OnControlMessage(Control, const ControlMessage& message, LRESULT&) {
  if (message.message == WM_MOUSEMOVE) tooltips_.Attach(message.control, kSearchTip);
  return false;  // the button still sees the mouse
}

void SearchPanel::Search() {}

}  // namespace vellumark::app
