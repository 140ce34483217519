#pragma once
// A tag tree held in plain memory: the items in depth-first order, each with its parent's number.
// It stands in for the tree control wherever no window exists (native tests, the crash test) and
// serves as the reference the control's implementation is compared with.

#include <string>
#include <string_view>
#include <vector>

#include "store/tag_tree.h"

namespace vellumark::store {

class MemoryTagTree final : public TagTree {
 public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Text(int item) const override;
  int Parent(int item) const override;
  bool Checked(int item) const override;
  void SetChecked(int item, bool checked) override;
  int Selected() const override { return selected_; }
  int AddLast(int parent, std::string_view text) override;
  void Expand(int item) override;
  void Delete(int item) override;
  void RemoveAll() override;

  // What a user does with the mouse, and what a test wants to see.
  void Select(int item) { selected_ = Valid(item) ? item : kNoItem; }
  bool Expanded(int item) const { return Valid(item) && items_[item].expanded; }
  void SetText(int item, std::string_view text);
  // One past the last descendant of `item`: its subtree is [item, SubtreeEnd(item)).
  int SubtreeEnd(int item) const;

 private:
  struct Item {
    std::string text;
    int parent = kNoItem;
    bool checked = false;
    bool expanded = false;
  };

  bool Valid(int item) const { return item >= 0 && item < Count(); }

  std::vector<Item> items_;
  int selected_ = kNoItem;
};

}  // namespace vellumark::store
