#include "win/controls/tooltips.h"

#include <commctrl.h>

#include <string>

#include "win/controls/font.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {

Tooltips::~Tooltips() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

void Tooltips::Attach(HWND control, std::string_view text) {
  if (!window_ || !IsWindow(window_)) {
    window_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_BALLOON | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(control, GA_ROOT),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(ProgramFont()), FALSE);
    SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, 300);  // long tips wrap instead of running off screen
  }
  std::wstring wide = Wide(text);
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // accepted by every version of the common controls
  // Without TTF_CENTERTIP the balloon points at the mouse, not at the middle of the control.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  TTTOOLINFOW existing = tool;
  existing.lpszText = nullptr;
  if (SendMessageW(window_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&existing))) {
    SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace vellumark::app
