/*
 * Puts the table summary into part 0 of the status bar at the summary start-up step and on each
 * timer tick, and reads back what that part shows.
 */
#include "win/panels/summary_panel.h"

#include <commctrl.h>

#include "win/panels/startup.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {

void SummaryPanel::OnStartup(StartupStep step) {
  if (step == StartupStep::kShowSummary) Refresh();
}

void SummaryPanel::Refresh() {
  const std::wstring text = Wide(SummaryText(store_));
  SendMessageW(status_bar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring SummaryPanel::Text() const {
  // The low word holds the text length in characters.
  const LRESULT length = LOWORD(SendMessageW(status_bar_, SB_GETTEXTLENGTHW, 0, 0));
  // One extra character for the terminator, e.g. length 12 gives a 13-character buffer, cut back
  // to 12 below.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(status_bar_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace vellumark::app
