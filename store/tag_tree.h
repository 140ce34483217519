#pragma once
// The tag tree as the tag handlers see it: items addressed by item number, the 0-based position of
// an item in a depth-first walk of the whole tree in display order, collapsed branches included.
// Numbers are positions, not identities: adding or deleting an item renumbers every item after it.
// Label texts are code page 936 byte strings.

#include <string>
#include <string_view>

namespace vellumark::store {

inline constexpr int kNoItem = -1;  // no parent (a top-level item), or no selection

class TagTree {
 public:
  virtual ~TagTree() = default;

  virtual int Count() const = 0;
  virtual std::string Text(int item) const = 0;  // "" for a number that names no item
  virtual int Parent(int item) const = 0;        // kNoItem for a top-level item or a bad number
  virtual bool Checked(int item) const = 0;
  virtual void SetChecked(int item, bool checked) = 0;
  virtual int Selected() const = 0;  // kNoItem when nothing is selected

  // Adds `text` as the last child of `parent`, or as the last top-level item when `parent` names no
  // item; returns the new item's number.
  virtual int AddLast(int parent, std::string_view text) = 0;
  virtual void Expand(int item) = 0;
  virtual void Delete(int item) = 0;  // the item and all its descendants; nothing for a bad number
  virtual void RemoveAll() = 0;
};

}  // namespace vellumark::store
