#include "win/controls/result_list.h"

#include <algorithm>
#include <iterator>

#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr UINT kUnticked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kTicked = INDEXTOSTATEIMAGEMASK(2);

}  // namespace

ResultList::ResultList(HWND list) : list_(list) {
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The ticks live here, so the control asks for them with the text.
  SendMessageW(list_, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
}

int ResultList::Selected() const {
  return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ResultList::Focused() const {
  return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void ResultList::SetState(int index, UINT state, UINT mask) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = state;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

std::vector<int> ResultList::TickedIndices() const {
  std::vector<int> ticked;
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    if (ticks_[i]) ticked.push_back(static_cast<int>(i));
  }
  return ticked;
}

void ResultList::Resize() {
  // Keeps the scroll position; the control repaints once.
  SendMessageW(list_, LVM_SETITEMCOUNT, paths_.size(), LVSICF_NOSCROLL);
  InvalidateRect(list_, nullptr, TRUE);
}

void ResultList::Clear() {
  paths_.clear();
  ticks_.clear();
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  Resize();
}

void ResultList::Append(std::vector<std::string> paths) {
  paths_.reserve(paths_.size() + paths.size());
  std::move(paths.begin(), paths.end(), std::back_inserter(paths_));
  ticks_.resize(paths_.size(), 0);
  Resize();
}

void ResultList::SetTicked(int index, bool ticked) {
  if (index < 0 || index >= Count()) return;
  ticks_[static_cast<std::size_t>(index)] = ticked ? 1 : 0;
  SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

void ResultList::SetText(int index, std::string path) {
  if (index < 0 || index >= Count()) return;
  paths_[static_cast<std::size_t>(index)] = std::move(path);
  SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

void ResultList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  paths_.erase(paths_.begin() + index);
  ticks_.erase(ticks_.begin() + index);
  // The control moves its selection and focus past the deleted row, as for a list of its own.
  SendMessageW(list_, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  Resize();
}

void ResultList::RemoveTicked() {
  const int selected = Selected();
  const int focused = Focused();
  int new_selected = -1;
  int new_focused = -1;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (ticks_[i]) continue;
    if (static_cast<int>(i) == selected) new_selected = static_cast<int>(kept);
    if (static_cast<int>(i) == focused) new_focused = static_cast<int>(kept);
    if (kept != i) paths_[kept] = std::move(paths_[i]);
    ticks_[kept] = 0;
    ++kept;
  }
  if (kept == paths_.size()) return;
  paths_.resize(kept);
  ticks_.resize(kept);
  // A virtual list keeps its selection and focus by index, which the removal has shifted: drop
  // them, then put them back where their items now are. Only the items that hold them are named:
  // some controls visit every row for a change to all of them.
  for (const int index : {selected, focused}) {
    if (index >= 0) SetState(index, 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  Resize();
  if (new_focused >= 0) SetState(new_focused, LVIS_FOCUSED, LVIS_FOCUSED);
  if (new_selected >= 0) SetState(new_selected, LVIS_SELECTED, LVIS_SELECTED);
}

void ResultList::Toggle(int index) {
  // Space with nothing selected asks for index -1: there is no tick to read, so nothing changes.
  if (index < 0 || index >= Count()) return;
  SetTicked(index, !Ticked(index));
}

bool ResultList::OnNotify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
      if (item.iItem < 0 || item.iItem >= Count()) return true;
      if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        shown_ = Wide(paths_[static_cast<std::size_t>(item.iItem)]);
        const std::size_t room = static_cast<std::size_t>(item.cchTextMax) - 1;
        const std::size_t length = std::min(shown_.size(), room);
        std::copy_n(shown_.data(), length, item.pszText);
        item.pszText[length] = L'\0';
      }
      if (item.mask & LVIF_STATE) {
        item.state = (item.state & ~LVIS_STATEIMAGEMASK) | (Ticked(item.iItem) ? kTicked : kUnticked);
        item.stateMask |= LVIS_STATEIMAGEMASK;
      }
      result = 0;
      return true;
    }
    case NM_CLICK: {
      // A click on a row's box ticks or unticks it; the control keeps no ticks of a virtual list.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction;
      const int index = static_cast<int>(SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (index >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) {
        Toggle(index);
        result = 0;
        return true;
      }
      return false;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_SPACE) {
        Toggle(Selected());
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace vellumark::app
