#include "win/controls/ranking_list.h"

#include <algorithm>

#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr int kPlaceColumn = 0;
constexpr int kTagColumn = 1;

}  // namespace

RankingList::RankingList(HWND list) : list_(list) {
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // The tag and its count are centred under their titles; the first column of a list is always left.
  for (int column : {1, 2}) {
    LVCOLUMNW format{};
    format.mask = LVCF_FMT;
    format.fmt = LVCFMT_CENTER;
    SendMessageW(list_, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&format));
  }
}

void RankingList::Show(std::vector<search::RankingRow> rows) {
  rows_ = std::move(rows);
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(list_, LVM_SETITEMCOUNT, rows_.size(), 0);
  InvalidateRect(list_, nullptr, TRUE);
}

std::wstring RankingList::TextOf(int index, int column) const {
  const search::RankingRow& row = Row(index);
  if (column == kPlaceColumn) return std::to_wstring(index + 1);
  if (column == kTagColumn) return Wide(row.tag);
  return std::to_wstring(row.count);
}

bool RankingList::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.code == LVN_DELETEALLITEMS) {
    // No notice per row: a hundred thousand of them would cost more than the ranking.
    result = TRUE;
    return true;
  }
  if (header.code != LVN_GETDISPINFOW) return false;
  LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
  if (item.iItem >= 0 && item.iItem < Count() && (item.mask & LVIF_TEXT) && item.pszText &&
      item.cchTextMax > 0) {
    const std::wstring text = TextOf(item.iItem, item.iSubItem);
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
    std::copy_n(text.data(), length, item.pszText);
    item.pszText[length] = L'\0';
  }
  result = 0;
  return true;
}

}  // namespace vellumark::app
