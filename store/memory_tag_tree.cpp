#include "store/memory_tag_tree.h"

namespace vellumark::store {

std::string MemoryTagTree::Text(int item) const { return Valid(item) ? items_[item].text : std::string(); }

int MemoryTagTree::Parent(int item) const { return Valid(item) ? items_[item].parent : kNoItem; }

bool MemoryTagTree::Checked(int item) const { return Valid(item) && items_[item].checked; }

void MemoryTagTree::SetChecked(int item, bool checked) {
  if (Valid(item)) items_[item].checked = checked;
}

void MemoryTagTree::SetText(int item, std::string_view text) {
  if (Valid(item)) items_[item].text = text;
}

void MemoryTagTree::Expand(int item) {
  if (Valid(item)) items_[item].expanded = true;
}

int MemoryTagTree::SubtreeEnd(int item) const {
  if (!Valid(item)) return Count();
  // Descendants follow their ancestor directly, and each names a parent inside the subtree, so the
  // first item whose parent lies before `item` ends it.
  int end = item + 1;
  while (end < Count() && items_[end].parent >= item) ++end;
  return end;
}

int MemoryTagTree::AddLast(int parent, std::string_view text) {
  if (!Valid(parent)) parent = kNoItem;
  const int at = parent == kNoItem ? Count() : SubtreeEnd(parent);
  // Appending, as a load does for every item, moves no number.
  if (at < Count()) {
    for (Item& item : items_) {
      if (item.parent >= at) ++item.parent;
    }
  }
  items_.insert(items_.begin() + at, Item{std::string(text), parent, false, false});
  if (selected_ >= at) ++selected_;
  return at;
}

void MemoryTagTree::Delete(int item) {
  if (!Valid(item)) return;
  const int end = SubtreeEnd(item);
  const int removed = end - item;
  items_.erase(items_.begin() + item, items_.begin() + end);
  for (Item& kept : items_) {
    if (kept.parent >= end) kept.parent -= removed;
  }
  if (selected_ >= end) {
    selected_ -= removed;
  } else if (selected_ >= item) {
    selected_ = kNoItem;
  }
}

void MemoryTagTree::RemoveAll() {
  items_.clear();
  selected_ = kNoItem;
}

}  // namespace vellumark::store
