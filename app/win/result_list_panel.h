#pragma once
// The result list and its menu: the list the search fills, ticked and selected by the user, and the
// commands that act on the ticked results.

#include <windows.h>

#include "win/dialogs.h"
#include "win/panel.h"
#include "win/result_list.h"
#include "win/unique_handle.h"

namespace vellumark::app {

class ResultListPanel final : public Panel {
 public:
  ResultListPanel(HWND list, Dialogs& dialogs);

  ResultList& list() { return list_; }

  bool OnNotify(Control control, NMHDR& header, LRESULT& result) override;
  bool OnMenu(MenuCommand command) override;
  // The menu opens wherever the right button goes down on the list, on an item or not.
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;

 private:
  ResultList list_;
  Dialogs& dialogs_;
  UniqueMenu menu_;
};

}  // namespace vellumark::app
