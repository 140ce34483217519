#pragma once
// The tag tree on a Win32 tree-view control, addressed by item number. The control keeps items as handles, so
// the depth-first order of the handles and each item's parent number are cached; adds and deletes made
// through this class keep the cache current without walking the control, and any change behind its back (the
// item count no longer agrees) makes it walk the control once again.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/tag_tree.h"

namespace vellumark::app {

class TagTreeView final : public store::TagTree {
 public:
  explicit TagTreeView(HWND tree) : tree_(tree) {}

  int Count() const override;
  std::string Text(int item) const override;
  int Parent(int item) const override;
  bool Checked(int item) const override;
  void SetChecked(int item, bool checked) override;
  int Selected() const override;
  int AddLast(int parent, std::string_view text) override;
  void Expand(int item) override;
  void Delete(int item) override;
  void RemoveAll() override;

  HWND window() const { return tree_; }
  // The control's handle of an item number, nullptr for a bad number; and the number of a handle, kNoItem for
  // a handle that is not in the tree.
  HTREEITEM Handle(int item) const;
  int NumberOf(HTREEITEM handle) const;
  bool Expanded(int item) const;
  std::wstring WideText(int item) const;

 private:
  // The cached order, walked again from the control when it no longer matches the item count.
  const std::vector<HTREEITEM>& Order() const;
  void Walk() const;
  // One past the last descendant of `item` in the cached order.
  int SubtreeEnd(int item) const;
  bool Valid(int item) const { return item >= 0 && item < static_cast<int>(Order().size()); }

  HWND tree_;
  mutable std::vector<HTREEITEM> order_;
  mutable std::vector<int> parents_;
  mutable bool walked_ = false;
};

}  // namespace vellumark::app
