#include "win/controls/tag_tree_view.h"

#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr UINT kUnchecked = 1;  // state image indexes of a tree with check boxes
constexpr UINT kChecked = 2;

HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

const std::vector<HTREEITEM>& TagTreeView::Order() const {
  // The count is one cheap message; it catches items added or removed without this class.
  const auto count = static_cast<std::size_t>(SendMessageW(tree_, TVM_GETCOUNT, 0, 0));
  if (!walked_ || count != order_.size()) Walk();
  return order_;
}

void TagTreeView::Walk() const {
  order_.clear();
  parents_.clear();
  std::vector<int> ancestors;  // numbers of the items whose children are being walked
  HTREEITEM item = Next(tree_, nullptr, TVGN_ROOT);
  while (item != nullptr) {
    order_.push_back(item);
    parents_.push_back(ancestors.empty() ? store::kNoItem : ancestors.back());
    if (HTREEITEM child = Next(tree_, item, TVGN_CHILD)) {
      ancestors.push_back(static_cast<int>(order_.size()) - 1);
      item = child;
      continue;
    }
    // No children: the next sibling, or the next sibling of the nearest ancestor that has one.
    HTREEITEM next = Next(tree_, item, TVGN_NEXT);
    while (next == nullptr && !ancestors.empty()) {
      next = Next(tree_, order_[static_cast<std::size_t>(ancestors.back())], TVGN_NEXT);
      ancestors.pop_back();
    }
    item = next;
  }
  walked_ = true;
}

int TagTreeView::SubtreeEnd(int item) const {
  // Descendants follow their ancestor directly and each names a parent inside the subtree, so the first item
  // whose parent lies before `item` ends it.
  int end = item + 1;
  const int count = static_cast<int>(order_.size());
  while (end < count && parents_[static_cast<std::size_t>(end)] >= item) ++end;
  return end;
}

int TagTreeView::Count() const { return static_cast<int>(Order().size()); }

HTREEITEM TagTreeView::Handle(int item) const {
  return Valid(item) ? order_[static_cast<std::size_t>(item)] : nullptr;
}

int TagTreeView::NumberOf(HTREEITEM handle) const {
  if (handle == nullptr) return store::kNoItem;
  const std::vector<HTREEITEM>& order = Order();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == handle) return static_cast<int>(i);
  }
  return store::kNoItem;
}

std::wstring TagTreeView::WideText(int item) const {
  HTREEITEM handle = Handle(item);
  if (handle == nullptr) return {};
  // The control copies at most the buffer's size; a label that fills it may be longer.
  std::wstring text(64, L'\0');
  while (true) {
    TVITEMW data{};
    data.mask = TVIF_TEXT;
    data.hItem = handle;
    data.pszText = text.data();
    data.cchTextMax = static_cast<int>(text.size());
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return {};
    const std::size_t length = wcsnlen(text.data(), text.size());
    if (length + 1 < text.size()) {
      text.resize(length);
      return text;
    }
    text.assign(text.size() * 2, L'\0');
  }
}

std::string TagTreeView::Text(int item) const {
  // Labels come from code page 936 texts or from edits that were refused unless they convert.
  return To936(WideText(item)).value_or(std::string());
}

int TagTreeView::Parent(int item) const {
  return Valid(item) ? parents_[static_cast<std::size_t>(item)] : store::kNoItem;
}

bool TagTreeView::Checked(int item) const {
  HTREEITEM handle = Handle(item);
  if (handle == nullptr) return false;
  const auto state = static_cast<UINT>(
      SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), TVIS_STATEIMAGEMASK));
  return (state & TVIS_STATEIMAGEMASK) >> 12 == kChecked;
}

void TagTreeView::SetChecked(int item, bool checked) {
  HTREEITEM handle = Handle(item);
  if (handle == nullptr) return;
  TVITEMW data{};
  data.mask = TVIF_STATE;
  data.hItem = handle;
  data.stateMask = TVIS_STATEIMAGEMASK;
  data.state = INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked);
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
}

int TagTreeView::Selected() const { return NumberOf(Next(tree_, nullptr, TVGN_CARET)); }

bool TagTreeView::Expanded(int item) const {
  HTREEITEM handle = Handle(item);
  return handle != nullptr &&
         (SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

int TagTreeView::AddLast(int parent, std::string_view text) {
  Order();
  if (!Valid(parent)) parent = store::kNoItem;
  std::wstring label = Wide(text);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent == store::kNoItem ? TVI_ROOT : order_[static_cast<std::size_t>(parent)];
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_STATE;
  insert.item.pszText = label.data();
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  insert.item.state = INDEXTOSTATEIMAGEMASK(kUnchecked);
  auto* added =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (added == nullptr) return store::kNoItem;
  // The new item goes last among the parent's descendants. When the parent is the last item or one of its
  // ancestors (always so while a table in item-number order loads), that is the very end.
  const int count = static_cast<int>(order_.size());
  int at = count;
  if (parent != store::kNoItem) {
    int last_line = count - 1;
    while (last_line != store::kNoItem && last_line != parent) {
      last_line = parents_[static_cast<std::size_t>(last_line)];
    }
    if (last_line != parent) at = SubtreeEnd(parent);
  }
  for (int& p : parents_) {
    if (p >= at) ++p;
  }
  order_.insert(order_.begin() + at, added);
  parents_.insert(parents_.begin() + at, parent);
  return at;
}

void TagTreeView::Expand(int item) {
  // Loading expands a parent once for each child; an expanded item needs no further message.
  if (HTREEITEM handle = Handle(item); handle != nullptr && !Expanded(item)) {
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(handle));
  }
}

void TagTreeView::Delete(int item) {
  HTREEITEM handle = Handle(item);
  if (handle == nullptr) return;
  const int end = SubtreeEnd(item);
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handle));
  const int removed = end - item;
  order_.erase(order_.begin() + item, order_.begin() + end);
  parents_.erase(parents_.begin() + item, parents_.begin() + end);
  for (int& p : parents_) {
    if (p >= end) p -= removed;
  }
}

void TagTreeView::RemoveAll() {
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  order_.clear();
  parents_.clear();
  walked_ = true;
}

}  // namespace vellumark::app
