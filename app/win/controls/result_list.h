#pragma once
// The search result list: paths, each with a tick, shown by a virtual list control that asks for the
// rows it paints, so a hundred thousand results cost one call rather than one insertion each. The
// list holds nothing but the paths (code page 936) and their ticks.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumark::app {

class ResultList {
 public:
  // `list` is a report-style list control created with LVS_OWNERDATA.
  explicit ResultList(HWND list);

  HWND window() const { return list_; }
  int Count() const { return static_cast<int>(paths_.size()); }
  const std::string& Text(int index) const { return paths_[static_cast<std::size_t>(index)]; }
  bool Ticked(int index) const { return ticks_[static_cast<std::size_t>(index)] != 0; }
  // The selected item's index, -1 when none is selected.
  int Selected() const;
  // The indices of the ticked items, from 0 upward.
  std::vector<int> TickedIndices() const;

  void Clear();
  // Adds the paths at the end, unticked, in the order given.
  void Append(std::vector<std::string> paths);
  void SetTicked(int index, bool ticked);
  void SetText(int index, std::string path);
  void Delete(int index);
  // Removes every ticked item in one pass, however long the list. The selection and the focus stay
  // on their items, or go with them.
  void RemoveTicked();

  // The control's questions about its rows and the clicks and keys that tick them; false for any
  // other notification.
  bool OnNotify(const NMHDR& header, LRESULT& result);

 private:
  void Resize();
  void Toggle(int index);
  int Focused() const;
  void SetState(int index, UINT state, UINT mask);

  HWND list_;
  std::vector<std::string> paths_;
  std::vector<std::uint8_t> ticks_;
  std::wstring shown_;  // the text handed to the control last; it reads it before asking again
};

}  // namespace vellumark::app
