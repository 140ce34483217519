#include "win/panels/tag_source.h"

#include <commctrl.h>

#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr int kTagTextColumn = 1;

std::wstring ItemText(HWND list, int item, int column) {
  std::wstring text(256, L'\0');
  while (true) {
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = text.data();
    request.cchTextMax = static_cast<int>(text.size());
    const auto length = static_cast<std::size_t>(
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request)));
    // A text that filled the buffer may have been cut; ask again with room to spare.
    if (length + 1 < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

int TagSource::CurrentTab() const { return static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)); }

std::vector<std::string> TagSource::Tags() const {
  return CurrentTab() == 0 ? tree_.CheckedTags() : RankingSelection();
}

std::vector<std::string> TagSource::RankingSelection() const {
  std::vector<std::string> tags;
  int item = -1;
  while ((item = static_cast<int>(SendMessageW(ranking_, LVM_GETNEXTITEM, static_cast<WPARAM>(item),
                                               LVNI_SELECTED))) != -1) {
    // The list is filled from the tables, so its texts always have a code page 936 form.
    tags.push_back(To936(ItemText(ranking_, item, kTagTextColumn)).value_or(""));
  }
  return tags;
}

}  // namespace vellumark::app
