#include "win/result_list_panel.h"

#include <windowsx.h>

namespace vellumark::app {

ResultListPanel::ResultListPanel(HWND list, Dialogs& dialogs)
    : list_(list), dialogs_(dialogs), menu_(CreateMenu(Menu::kResult)) {}

bool ResultListPanel::OnNotify(Control, NMHDR& header, LRESULT& result) { return list_.OnNotify(header, result); }

bool ResultListPanel::OnMenu(MenuCommand command) {
  switch (command) {
    case kCopyTickedTo:
    case kMoveTickedTo:
    case kDeleteTicked:
    case kOpenContainingFolder:
      return true;
    default:
      return false;
  }
}

bool ResultListPanel::OnControlMessage(Control, const ControlMessage& message, LRESULT& result) {
  if (message.message != WM_RBUTTONDOWN) return false;
  POINT screen{GET_X_LPARAM(message.lparam), GET_Y_LPARAM(message.lparam)};
  ClientToScreen(message.control, &screen);
  const UINT command = dialogs_.PopupMenu(GetAncestor(message.control, GA_ROOT), menu_.get(), screen);
  if (command != 0) OnMenu(static_cast<MenuCommand>(command));
  result = 0;
  return true;
}

}  // namespace vellumark::app
