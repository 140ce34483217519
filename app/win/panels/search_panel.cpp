#include "win/panels/search_panel.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "actions/results.h"

namespace vellumark::app {
namespace {

constexpr char kTickFirst[] = "请先勾选至少一个标签";
constexpr char kSearchDone[] = "搜索完毕！";
constexpr char kSearchOutOfMemory[] = "内存不足，搜索没有完成，请减少同时运行的程序后再试（out of memory）。";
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
  actions::SearchOutcome found = actions::Search(tables_.tables().files, tags);
  store::Status status = found.status;
  if (status == store::Status::kOk) {
    // The list takes its own room for the paths; running short there is the same failure.
    try {
      results_.Append(std::move(found.paths));
    } catch (const std::bad_alloc&) {
      results_.Clear();
      status = store::Status::kOutOfMemory;
    }
  }
  if (status == store::Status::kOutOfMemory) {
    dialogs_.Message(kSearchOutOfMemory, MessageKind::kError);
  } else if (status != store::Status::kOk) {
    dialogs_.Message(std::string("搜索没有完成，数据库读取失败（") + store::StatusName(status) + "）。",
                     MessageKind::kError);
  } else {
    dialogs_.Message(kSearchDone, MessageKind::kNotice);
  }
}

}  // namespace vellumark::app
