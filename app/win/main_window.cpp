#include "win/main_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <exception>
#include <string_view>
#include <vector>

#include "win/controls/font.h"
#include "win/layout.h"

namespace vellumark::app {
namespace {

using enum Control;

bool IsContainer(Control control) {
  return control == 分组框_文件管理器 || control == 分组框_搜索结果 || control == 分组框_数据库管理器 ||
         control == 选择夹_标签管理器;
}

constexpr int kDropListExtra = 200;  // room for the open list of a drop-down box
constexpr int kFirstStatusSection = 1018;

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
    if (end == std::wstring_view::npos) return parts;
    start = end + 1;
  }
}

// Gives a drop-down list's closed box the designed height, whatever the font makes of it. The
// item height maps to the box height with a margin that differs between systems, so measure and
// correct rather than assume it.
void SetClosedHeight(HWND combo, int height) {
  int readback_offset = 0;  // what the box reports minus what it was told, on systems that pad it
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT rect{};
    GetWindowRect(combo, &rect);
    const int error = (rect.bottom - rect.top) - height;
    if (error == 0) return;
    const LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    const int request = static_cast<int>(item) - error - readback_offset;
    if (item == CB_ERR || request <= 0) return;
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), request);
    readback_offset =
        static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) - request;
  }
}

void AddItems(HWND control, const ControlEntry& entry) {
  if (!entry.items) return;
  const std::wstring_view window_class = entry.window_class;
  int index = 0;
  for (std::wstring& item : Split(entry.items, L'|')) {
    if (window_class == WC_COMBOBOXW) {
      SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    } else if (window_class == WC_TABCONTROLW) {
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = item.data();
      SendMessageW(control, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    } else if (window_class == WC_LISTVIEWW) {
      const std::size_t colon = item.rfind(L':');
      std::wstring title = item.substr(0, colon);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = title.data();
      column.cx = std::stoi(item.substr(colon + 1));
      SendMessageW(control, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }
    ++index;
  }
}

}  // namespace

MainWindow::MainWindow(WindowEnvironment environment) : environment_(std::move(environment)) {}

MainWindow::~MainWindow() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

HWND MainWindow::control(Control control) const {
  const auto index = static_cast<std::size_t>(control);
  return index < controls_.size() ? controls_[index] : nullptr;
}

void MainWindow::SetPanel(PanelId id, Panel* panel) {
  const auto index = static_cast<std::size_t>(id);
  if (index < panels_.size()) panels_[index] = panel;
}

Panel* MainWindow::panel(PanelId id) const {
  const auto index = static_cast<std::size_t>(id);
  return index < panels_.size() ? panels_[index] : nullptr;
}

Panel* MainWindow::OwnerOf(Control control) const {
  if (static_cast<std::size_t>(control) >= kControlCount) return nullptr;
  return panel(EntryOf(control).owner);
}

namespace {

// The program's own icon at the size the system draws it; a module without one (the tests that
// create the window in-process) gets the system's generic icon instead of none.
HICON ProgramIcon(HINSTANCE instance, int width_metric, int height_metric) {
  // Shared icons are owned by the system, so the class may keep them for the process's life.
  HICON icon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(width_metric),
                                    GetSystemMetrics(height_metric), LR_DEFAULTCOLOR | LR_SHARED));
  return icon ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

}  // namespace

bool MainWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (!GetClassInfoExW(instance, ClassName(), &window_class)) {
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = ClassName();
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
    window_class.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    if (!RegisterClassExW(&window_class)) return false;
  }
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - kDesignWidth) / 2;
  const int top = work.top + (work.bottom - work.top - kDesignHeight) / 2;
  window_ = CreateWindowExW(0, ClassName(), L"Vellumark", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            left < 0 ? 0 : left, top < 0 ? 0 : top, kDesignWidth, kDesignHeight, nullptr,
                            nullptr, instance, this);
  return window_ != nullptr;
}

void MainWindow::ReportFault(const char* what) noexcept {
  try {
    std::string text = "程序内部出错，这一操作没有完成。";
    if (what && *what) text += std::string("\r\n") + what;
    if (environment_.dialogs) environment_.dialogs->Message(text, MessageKind::kError);
  } catch (...) {
    MessageBoxW(nullptr, L"程序内部出错，这一操作没有完成。", L"信息：", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // No exception may unwind into user32: its frames carry no unwind information for our runtime.
  try {
    return self->Handle(message, wparam, lparam);
  } catch (const std::exception& fault) {
    self->ReportFault(fault.what());
  } catch (...) {
    self->ReportFault(nullptr);
  }
  return 0;
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      if (lparam == 0) {
        if (Panel* owner = panel(OwnerOfCommand(id))) owner->OnMenu(static_cast<MenuCommand>(id));
        return 0;
      }
      const Control source = ControlFromId(static_cast<int>(id));
      if (source == kCount) return 0;
      if (Panel* owner = OwnerOf(source)) owner->OnCommand(source, HIWORD(wparam));
      return 0;
    }
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(lparam);
      const Control source = ControlFromId(static_cast<int>(header.idFrom));
      if (source == kCount) return 0;
      LRESULT result = 0;
      if (Panel* owner = OwnerOf(source)) owner->OnNotify(source, header, result);
      return result;
    }
    case WM_MEASUREITEM: {
      // Asked while the control is created, before any panel exists: the row height is layout.
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (ControlFromId(static_cast<int>(item.CtlID)) == 目录框) {
        item.itemHeight = 18;
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      const Control source = ControlFromId(static_cast<int>(item.CtlID));
      if (source == kCount) break;
      if (Panel* owner = OwnerOf(source); owner && owner->OnDrawItem(source, item)) return TRUE;
      break;
    }
    case WM_TIMER:
      if (wparam == kSummaryTimer) {
        for (Panel* each : panels_) {
          if (each) each->OnTimer();
        }
      }
      return 0;
    case WM_CLOSE:
      Shutdown();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      Shutdown();
      KillTimer(window_, kSummaryTimer);
      if (environment_.quit_when_closed) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      controls_.fill(nullptr);
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void MainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HFONT font = ProgramFont();
  for (const ControlEntry& entry : ControlTable()) {
    HWND parent = entry.parent == kWindow ? window_ : control(entry.parent);
    const bool drop_list = std::wstring_view(entry.window_class) == WC_COMBOBOXW;
    HWND created = CreateWindowExW(
        entry.ex_style, entry.window_class, entry.caption ? entry.caption : L"", entry.style, entry.left,
        entry.top, entry.width, entry.height + (drop_list ? kDropListExtra : 0), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(entry.control))), instance, nullptr);
    controls_[static_cast<std::size_t>(entry.control)] = created;
    if (!created) continue;
    SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    AddItems(created, entry);
    if (drop_list) SetClosedHeight(created, entry.height);
    // Group boxes and the tab control pass their children's notifications on to this window; panels
    // see the mouse and keys of their own controls.
    const std::wstring_view window_class = entry.window_class;
    const bool container = (window_class == WC_BUTTONW && (entry.style & BS_TYPEMASK) == BS_GROUPBOX) ||
                           window_class == WC_TABCONTROLW;
    const bool panel_owned = entry.owner != PanelId::kNone;
    if (container || panel_owned) {
      SetWindowSubclass(created, ChildProc, static_cast<UINT_PTR>(entry.control),
                        reinterpret_cast<DWORD_PTR>(this));
    }
  }
  int sections[] = {kFirstStatusSection, -1};
  SendMessageW(control(状态条1), SB_SETPARTS, std::size(sections), reinterpret_cast<LPARAM>(sections));
  SetTimer(window_, kSummaryTimer, kSummaryIntervalMs, nullptr);
  RECT outer{};
  GetWindowRect(window_, &outer);
  laid_out_for_ = {outer.right - outer.left, outer.bottom - outer.top};
}

void MainWindow::Start() {
  if (started_ || !window_) return;
  for (StartupStep step : {StartupStep::kOpenTables, StartupStep::kLoadTagTree, StartupStep::kShowSummary,
                           StartupStep::kApplySkin, StartupStep::kRestoreFolder}) {
    for (Panel* each : panels_) {
      if (each) each->OnStartup(step);
    }
  }
  started_ = true;
}

void MainWindow::Shutdown() {
  if (closed_) return;
  closed_ = true;
  if (environment_.on_close) environment_.on_close();
}

void MainWindow::OnSize() {
  if (HWND status = control(状态条1)) SendMessageW(status, WM_SIZE, 0, 0);  // the status bar docks itself
  if (!started_ || IsIconic(window_)) return;  // a minimised window has no size worth laying out for
  RECT outer{};
  GetWindowRect(window_, &outer);
  const SIZE now{outer.right - outer.left, outer.bottom - outer.top};
  if (now.cx == laid_out_for_.cx && now.cy == laid_out_for_.cy) return;
  laid_out_for_ = now;
  ApplyLayout(now.cx, now.cy, [this](Control c) { return control(c); });
  HWND results = control(列表框_搜索结果);
  RECT client{};
  GetClientRect(results, &client);
  SendMessageW(results, LVM_SETCOLUMNWIDTH, 0, client.right - client.left);
}

void MainWindow::ShowTabPage(int page) {
  for (const ControlEntry& entry : ControlTable()) {
    if (entry.tab_page >= 0) ShowWindow(control(entry.control), entry.tab_page == page ? SW_SHOW : SW_HIDE);
  }
}

LRESULT CALLBACK MainWindow::ChildProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                       DWORD_PTR self_data) {
  auto* self = reinterpret_cast<MainWindow*>(self_data);
  try {
    return self->HandleChild(static_cast<Control>(id), child, message, wparam, lparam);
  } catch (const std::exception& fault) {
    self->ReportFault(fault.what());
  } catch (...) {
    self->ReportFault(nullptr);
  }
  return 0;
}

LRESULT MainWindow::HandleChild(Control source, HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Containers hand their children's messages to the window, which dispatches them to their owners.
      if (IsContainer(source)) return SendMessageW(window_, message, wparam, lparam);
      break;
    case WM_ERASEBKGND:
      // A group box paints only its frame and caption, and the window clips its children, so the
      // inside would stay unpainted.
      if (source == 分组框_文件管理器 || source == 分组框_搜索结果 || source == 分组框_数据库管理器) {
        RECT client{};
        GetClientRect(child, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+F4 belongs to the frame whichever control has the focus, but some controls answer system
      // keys themselves and never hand them to the system (under Wine the combo boxes and the tag
      // tree), so the system's own handling, which closes the top-level window, gets it first here.
      if (wparam == VK_F4) return DefWindowProcW(child, message, wparam, lparam);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(child, ChildProc, static_cast<UINT_PTR>(source));
      return DefSubclassProc(child, message, wparam, lparam);
  }
  if (Panel* owner = OwnerOf(source)) {
    LRESULT result = 0;
    if (owner->OnControlMessage(source, ControlMessage{child, message, wparam, lparam}, result)) return result;
  }
  return DefSubclassProc(child, message, wparam, lparam);
}

}  // namespace vellumark::app
