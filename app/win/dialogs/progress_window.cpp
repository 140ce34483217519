#include "win/dialogs/progress_window.h"

// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <array>

#include "win/controls/font.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr wchar_t kClassName[] = L"VellumarkProgress";
constexpr std::uint64_t kPumpIntervalMs = 15;
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 150;

struct ProgressControl {
  int id;
  const wchar_t* window_class;
  DWORD style;
  RECT place;  // left, top, right, bottom in client pixels
  const wchar_t* text;
};

const std::array<ProgressControl, 5>& Controls() {
  static const std::array<ProgressControl, 5> controls = {{
      {ProgressWindow::kTitleId, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, {14, 12, 406, 30}, L""},
      {ProgressWindow::kBarId, PROGRESS_CLASSW, PBS_SMOOTH, {14, 36, 406, 56}, L""},
      {ProgressWindow::kCountId, L"STATIC", SS_LEFT | SS_NOPREFIX, {14, 64, 406, 82}, L""},
      {ProgressWindow::kFileId, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, {14, 86, 406, 104}, L""},
      {ProgressWindow::kCancelId, L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, {166, 112, 254, 140}, L"取消"},
  }};
  return controls;
}

std::uint64_t Now() { return GetTickCount64(); }

bool RegisterOnce(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

ProgressWindow::~ProgressWindow() {
  if (active_) End();
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (self && LOWORD(wparam) == kCancelId) self->cancelled_ = true;
      return 0;
    case WM_CLOSE:  // Alt+F4 means Cancel; the work ends the window
      if (self) self->cancelled_ = true;
      return 0;
    case WM_MOUSEACTIVATE:  // a click on Cancel must not make it a window the desktop manages
      return MA_NOACTIVATE;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void ProgressWindow::Begin(std::string_view title, std::size_t total) {
  if (!active_) {
    active_ = true;
    cancelled_ = false;
    started_ = Now();
    last_pump_ = 0;
    focus_before_ = GetFocus();
    // Disabled, the window still paints and runs its timer, but clicks and keys do not reach it.
    owner_was_enabled_ = owner_ && !EnableWindow(owner_, FALSE);
  }
  title_ = title;
  total_ = total;
  done_ = 0;
  current_.clear();
  if (window_) Refresh();
}

bool ProgressWindow::Step(std::size_t done, std::string_view current) {
  done_ = done;
  current_ = current;
  const std::uint64_t now = Now();
  if (now - last_pump_ >= kPumpIntervalMs) {
    last_pump_ = now;
    if (!window_ && now - started_ >= kShowAfterMs) Show();
    if (window_) Refresh();
    Pump();
  }
  return !cancelled_;
}

void ProgressWindow::End() {
  if (!active_) return;
  active_ = false;
  // The main window takes input again before the bar goes.
  if (owner_ && owner_was_enabled_) EnableWindow(owner_, TRUE);
  window_.reset();
  // Work as short as switching to the ranking page must not leave the keyboard without a control.
  if (focus_before_ && IsWindow(focus_before_) && IsWindowEnabled(focus_before_)) SetFocus(focus_before_);
  focus_before_ = nullptr;
  if (quit_seen_) {
    quit_seen_ = false;
    PostQuitMessage(static_cast<int>(quit_code_));
  }
}

void ProgressWindow::Show() {
  if (!RegisterOnce(&ProgressWindow::WindowProc)) return;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  // No caption and never activated: Wine hands such a window to no window manager, so taking it
  // down does not wait for one (up to 2 s on a display without one). Its title line says what runs.
  const DWORD style = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT owner_rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner_) GetWindowRect(owner_, &owner_rect);
  const int x = owner_rect.left + (owner_rect.right - owner_rect.left - width) / 2;
  const int y = owner_rect.top + (owner_rect.bottom - owner_rect.top - height) / 2;
  window_.reset(CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_NOACTIVATE, kClassName, L"请稍候", style, x, y, width,
                                height, owner_,
                                nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window_) return;
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  for (const ProgressControl& control : Controls()) {
    const RECT& at = control.place;
    CreateWindowExW(0, control.window_class, control.text, WS_CHILD | WS_VISIBLE | control.style, at.left, at.top,
                    at.right - at.left, at.bottom - at.top, window_.get(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), GetModuleHandleW(nullptr), nullptr);
  }
  ApplyProgramFont(window_.get());
  Refresh();
  ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
  UpdateWindow(window_.get());
}

void ProgressWindow::Refresh() {
  HWND window = window_.get();
  SetDlgItemTextW(window, kTitleId, Wide(title_).c_str());
  HWND bar = GetDlgItem(window, kBarId);
  // Thousandths of the total, so the bar moves the same way for ten files or a million.
  SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
  const std::size_t done = total_ > 0 && done_ > total_ ? total_ : done_;
  SendMessageW(bar, PBM_SETPOS, total_ > 0 ? static_cast<WPARAM>(done * 1000 / total_) : 0, 0);
  const std::string count = total_ > 0 ? "已完成 " + std::to_string(done) + " / " + std::to_string(total_)
                                       : "已找到 " + std::to_string(done) + " 个";
  SetDlgItemTextW(window, kCountId, Wide(count).c_str());
  // A name that cannot be shown is marked rather than dropping the whole line.
  SetDlgItemTextW(window, kFileId, WideFrom936(current_).value_or(L"?").c_str());
}

void ProgressWindow::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit_seen_ = true;
      quit_code_ = message.wParam;
      continue;
    }
    // The main window keeps the activation, so Escape reaches it; here it means Cancel.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && message.wParam == VK_ESCAPE) {
      cancelled_ = true;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace vellumark::app
