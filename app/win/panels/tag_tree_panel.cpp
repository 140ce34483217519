#include "win/panels/tag_tree_panel.h"

#include <windowsx.h>

#include <optional>

#include "actions/store_table.h"
#include "actions/tag_data.h"
#include "store/checked_tags.h"
#include "store/schemas.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr char kNewTag[] = "新标签";
constexpr char kSelectFirst[] = "请先选中一个标签";
constexpr char kConfirmDelete[] = "确定要删除此标签？其下级标签将一并被删除！";
constexpr char kConfirmRemoveAll[] = "确定要删除所有标签？这一操作无法撤销！";
constexpr char kNot936[] =
    "标签含有无法用简体中文编码（代码页 936）表示的字符，无法保存。标签保持原样未作改动。";
constexpr char kLoadFailed[] =
    "标签数据库中有无法读取的记录，标签树只显示了它前面的标签。为免覆盖无法读取的标签，本次运行中改名和删除标"
    "签都不会保存。";
constexpr char kNotSavedUnreadable[] = "标签树未保存：标签数据库无法完整读取。";
constexpr char kRenameNotSaved[] = "标签改名未能保存，标签保持原样未作改动。";
constexpr char kDeleteNotSaved[] = "标签删除未能保存，标签树已恢复为标签数据库中的样子。";

}  // namespace

TagTreePanel::TagTreePanel(HWND tree, store::RecordStore& store, Dialogs& dialogs)
    : view_(tree), store_(store), dialogs_(dialogs), menu_(CreateMenu(Menu::kTag)) {
  // A tree given check boxes when it is created may come without the images that draw them (the documented
  // way is to set the style afterwards); setting it again makes the control build them.
  if (SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_STATE, 0) == 0) {
    const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
    SetWindowLongPtrW(tree, GWL_STYLE, style & ~static_cast<LONG_PTR>(TVS_CHECKBOXES));
    SetWindowLongPtrW(tree, GWL_STYLE, style | TVS_CHECKBOXES);
  }
}

std::vector<std::string> TagTreePanel::CheckedTags() const { return store::CheckedTags(view_); }

void TagTreePanel::OnStartup(StartupStep step) {
  if (step == StartupStep::kLoadTagTree) Load();
}

void TagTreePanel::Load() {
  // Items placed on the tree before the load never show.
  SendMessageW(view_.window(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // Without redrawing, the control does not repaint after every one of many items.
  SendMessageW(view_.window(), WM_SETREDRAW, FALSE, 0);
  actions::StoreTable tags(store_, store::kTagTableName);
  const store::Status loaded = actions::LoadTagTree(tags, view_);
  SendMessageW(view_.window(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view_.window(), nullptr, TRUE);
  // A table that is not open has nothing to lose; one that opened but could not be read whole
  // must not be written over by a tree that lacks what could not be read.
  if (loaded != store::Status::kOk && loaded != store::Status::kNotFound && !table_unreadable_) {
    table_unreadable_ = true;
    dialogs_.Message(kLoadFailed, MessageKind::kError);
  }
}

bool TagTreePanel::OnMenu(MenuCommand command) {
  switch (command) {
    case kAddTopLevelTag:
      AddTopLevel();
      return true;
    case kAddSiblingTag:
      AddSibling();
      return true;
    case kAddChildTag:
      AddChild();
      return true;
    case kDeleteTag:
      DeleteSelected();
      return true;
    case kClearAllTags:
      RemoveAllTags();
      return true;
    case kClearAllTicks:
      store::ClearTicks(view_);
      return true;
    default:
      return false;
  }
}

void TagTreePanel::AddTopLevel() { view_.AddLast(store::kNoItem, kNewTag); }

void TagTreePanel::AddSibling() {
  const int selected = view_.Selected();
  if (selected == store::kNoItem) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  view_.AddLast(view_.Parent(selected), kNewTag);
}

void TagTreePanel::AddChild() {
  const int selected = view_.Selected();
  if (selected == store::kNoItem) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  view_.AddLast(selected, kNewTag);
  view_.Expand(selected);
}

void TagTreePanel::DeleteSelected() {
  if (dialogs_.Message(kConfirmDelete, MessageKind::kConfirm) != Answer::kOk) return;
  view_.Delete(view_.Selected());
  if (table_unreadable_) {
    dialogs_.Message(kNotSavedUnreadable, MessageKind::kError);
    return;
  }
  actions::StoreTable tags(store_, store::kTagTableName);
  if (actions::SaveTagTree(tags, view_) != store::Status::kOk) {
    // The failed save left the table as it was, so it shows the tree as it was saved last.
    Load();
    dialogs_.Message(kDeleteNotSaved, MessageKind::kError);
  }
}

void TagTreePanel::RemoveAllTags() {
  // The table keeps the old tags until the next rename or delete saves the tree.
  if (dialogs_.Message(kConfirmRemoveAll, MessageKind::kConfirm) == Answer::kOk) view_.RemoveAll();
}

bool TagTreePanel::EndLabelEdit(const NMTVDISPINFOW& info) {
  // Some controls report the end again while the edit box goes away; the edit was handled.
  if (!editing_) return last_verdict_;
  editing_ = false;
  last_verdict_ = false;
  const int item = view_.NumberOf(info.item.hItem);
  if (item == store::kNoItem) return false;
  std::optional<std::string> text;
  if (info.item.pszText == nullptr) {
    text = view_.Text(item);  // a cancelled edit writes the label as it stands
  } else {
    text = To936(info.item.pszText);
    if (!text) {
      dialogs_.Message(kNot936, MessageKind::kError);
      return false;
    }
  }
  if (table_unreadable_) {
    // A cancelled edit changed nothing the user needs to hear about.
    if (info.item.pszText != nullptr) dialogs_.Message(kNotSavedUnreadable, MessageKind::kError);
    return false;
  }
  // Refusing the edit keeps the old label in the control, as the failed save kept it in the table.
  actions::StoreTable tags(store_, store::kTagTableName);
  if (actions::SaveTagTreeWithLabel(tags, view_, item, *text) != store::Status::kOk) {
    dialogs_.Message(kRenameNotSaved, MessageKind::kError);
    return false;
  }
  last_verdict_ = info.item.pszText != nullptr;
  return last_verdict_;
}

bool TagTreePanel::OnControlMessage(Control, const ControlMessage& message, LRESULT& result) {
  if (message.message != WM_RBUTTONDOWN) return false;
  OpenMenu(POINT{GET_X_LPARAM(message.lparam), GET_Y_LPARAM(message.lparam)});
  result = 0;
  return true;
}

void TagTreePanel::OpenMenu(POINT client_point) {
  HWND tree = view_.window();
  // The click selects the tag under the mouse before any command of the menu runs.
  TVHITTESTINFO hit{};
  hit.pt = client_point;
  if (auto item =
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      item && (hit.flags & TVHT_ONITEM)) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  POINT screen = client_point;
  ClientToScreen(tree, &screen);
  const UINT command = dialogs_.PopupMenu(GetAncestor(tree, GA_ROOT), menu_.get(), screen);
  if (command != 0) OnMenu(static_cast<MenuCommand>(command));
}

bool TagTreePanel::OnNotify(Control, NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case TVN_BEGINLABELEDITW:
      editing_ = true;
      result = FALSE;  // every label may be edited
      return true;
    case TVN_ENDLABELEDITW:
      result = EndLabelEdit(reinterpret_cast<const NMTVDISPINFOW&>(header)) ? TRUE : FALSE;
      return true;
    case TVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey;
      result = 0;
      if (key == VK_F2) {
        if (HTREEITEM selected = view_.Handle(view_.Selected())) {
          SendMessageW(view_.window(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(selected));
        }
        return true;
      }
      if (key == VK_DELETE) {
        DeleteSelected();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace vellumark::app
