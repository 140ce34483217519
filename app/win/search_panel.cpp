#include "win/search_panel.h"

#include "search/tag_search.h"

namespace vellumark::app {
namespace {

constexpr char kTickFirst[] = "请先勾选至少一个标签";
constexpr char kSearchDone[] = "搜索完毕！";
constexpr char kSearchTip[] = "以当前勾选标签为关键字，在数据库中搜索符合条件的文档";

}  // namespace

bool SearchPanel::OnCommand(Control, UINT code) {
  if (code != BN_CLICKED) return false;
  Search();
  return true;
}

bool SearchPanel::OnControlMessage(Control, const ControlMessage& message, LRESULT&) {
  if (message.message == WM_MOUSEMOVE) tooltips_.Attach(message.control, kSearchTip);
  return false;  // the button still sees the mouse
}

void SearchPanel::Search() {
  // Emptied first, so a click that ends in the message below leaves no old results behind.
  results_.Clear();
  const std::vector<std::string> tags = tags_.Tags();
  if (tags.empty()) {
    dialogs_.Message(kTickFirst, MessageKind::kNotice);
    return;
  }
  results_.Append(search::SearchByTags(store_, tags));
  dialogs_.Message(kSearchDone, MessageKind::kNotice);
}

}  // namespace vellumark::app
