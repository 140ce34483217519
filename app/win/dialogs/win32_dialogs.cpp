#include "win/dialogs/win32_dialogs.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "win/controls/font.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

constexpr wchar_t kMessageCaption[] = L"信息：";
constexpr wchar_t kFolderNotIn936[] = L"输入的文字含有无法用简体中文编码（代码页 936）保存的字符，已忽略。";

// An in-memory dialog template: a DLGTEMPLATE and its items, each aligned as the system expects.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short width, short height, const std::wstring& face, WORD points) {
    DLGTEMPLATE header{};
    header.style = style | DS_SETFONT;
    header.cx = width;
    header.cy = height;
    Append(&header, sizeof header);
    count_offset_ = offsetof(DLGTEMPLATE, cdit);
    AppendWord(0);  // no menu
    AppendWord(0);  // the standard dialog class
    AppendWord(0);  // the title is set at run time
    AppendWord(points);
    AppendText(face);
  }

  // `atom` is a predefined class: 0x80 button, 0x81 edit, 0x82 static.
  void AddItem(WORD atom, WORD id, DWORD style, short x, short y, short cx, short cy, const wchar_t* text) {
    Align(4);
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Append(&item, sizeof item);
    AppendWord(0xFFFF);
    AppendWord(atom);
    AppendText(text);
    AppendWord(0);  // no creation data
    WORD count;
    std::memcpy(&count, bytes_.data() + count_offset_, sizeof count);
    ++count;
    std::memcpy(bytes_.data() + count_offset_, &count, sizeof count);
  }

  const DLGTEMPLATE* get() {
    Align(4);
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void Append(const void* data, std::size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }
  void AppendWord(WORD word) { Append(&word, sizeof word); }
  void AppendText(const std::wstring& text) { Append(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
  void AppendText(const wchar_t* text) { AppendText(std::wstring(text)); }
  void Align(std::size_t to) {
    while (bytes_.size() % to != 0) bytes_.push_back(0);
  }

  std::vector<unsigned char> bytes_;
  std::size_t count_offset_ = 0;
};

// Joins this thread to a single-threaded apartment for a scope; a thread already in one stays.
class ApartmentScope {
 public:
  ApartmentScope() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ApartmentScope() {
    if (joined_) CoUninitialize();
  }
  ApartmentScope(const ApartmentScope&) = delete;
  ApartmentScope& operator=(const ApartmentScope&) = delete;

 private:
  bool joined_;
};

constexpr WORD kPromptId = 100;
constexpr WORD kEditId = 101;
// Ends the input box when its procedure could not finish its work.
constexpr INT_PTR kInputFailed = -2;

struct InputState {
  std::wstring prompt;
  std::wstring caption;
  std::wstring typed;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      auto* state = reinterpret_cast<InputState*>(lparam);
      SetWindowTextW(dialog, state->caption.c_str());
      SetDlgItemTextW(dialog, kPromptId, state->prompt.c_str());
      SetFocus(GetDlgItem(dialog, kEditId));
      return FALSE;  // focus was set here
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        // The system's frames between here and DialogBox cannot carry an exception: a text that
        // cannot be allocated ends the box as failed instead.
        try {
          auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
          HWND edit = GetDlgItem(dialog, kEditId);
          std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
          text.resize(
              static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
          state->typed = std::move(text);
          EndDialog(dialog, IDOK);
        } catch (...) {
          EndDialog(dialog, kInputFailed);
        }
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

Answer Win32Dialogs::Message(std::string_view text, MessageKind kind) {
  UINT style = MB_TASKMODAL | MB_SETFOREGROUND;
  switch (kind) {
    case MessageKind::kNotice:
      style |= MB_OK | MB_ICONINFORMATION;
      break;
    case MessageKind::kError:
      style |= MB_OK | MB_ICONERROR;
      break;
    case MessageKind::kConfirm:
      style |= MB_OKCANCEL | MB_ICONQUESTION;
      break;
  }
  int result = MessageBoxW(nullptr, Wide(text).c_str(), kMessageCaption, style);
  return result == IDOK ? Answer::kOk : Answer::kCancel;
}

InputReply Win32Dialogs::Input(std::string_view prompt, std::string_view caption) {
  DialogTemplate dialog(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 72,
                        ChineseFaceName().empty() ? std::wstring(L"MS Shell Dlg") : ChineseFaceName(), 9);
  dialog.AddItem(0x82, kPromptId, SS_LEFT, 7, 7, 226, 20, L"");
  dialog.AddItem(0x81, kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 30, 226, 14, L"");
  dialog.AddItem(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 126, 52, 50, 14, L"确定");
  dialog.AddItem(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 183, 52, 50, 14, L"取消");
  InputState state{Wide(prompt), Wide(caption), {}};
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner_, InputProc,
                                           reinterpret_cast<LPARAM>(&state));
  if (result == IDCANCEL) return {InputEnd::kCancel, {}};
  if (result != IDOK) return {InputEnd::kFailed, {}};
  auto typed = To936(state.typed);
  // The box also asks for passwords: the caller's text is the one copy meant to outlive the box.
  SecureZeroMemory(state.typed.data(), state.typed.size() * sizeof(wchar_t));
  if (!typed) return {InputEnd::kNotIn936, {}};
  return {InputEnd::kOk, std::move(*typed)};
}

std::optional<std::string> Win32Dialogs::PickFolder(std::string_view title) {
  // The dialog's new style hosts COM objects and needs this thread in an apartment.
  const ApartmentScope apartment;
  const std::wstring wide_title = Wide(title);
  wchar_t chosen[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner_;
  info.pszDisplayName = chosen;
  info.lpszTitle = wide_title.c_str();
  // Folders of the file system only, with a box in which a path can be typed.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (!item) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(item, path);
  CoTaskMemFree(item);
  if (!ok) return std::nullopt;
  auto narrow = To936(path);
  if (!narrow) MessageBoxW(nullptr, kFolderNotIn936, kMessageCaption, MB_TASKMODAL | MB_OK | MB_ICONERROR);
  return narrow;
}

bool ShellExecuteFrom936(std::string_view path, const wchar_t* verb) {
  auto wide = WideFrom936(path);
  if (!wide) return false;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, verb, wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;  // smaller values are the shell's error codes
}

void Win32Dialogs::ShellOpen(std::string_view path) { ShellExecuteFrom936(path, nullptr); }

void Win32Dialogs::ShellOpenFolder(std::string_view folder) { ShellExecuteFrom936(folder, L"open"); }

UINT Win32Dialogs::PopupMenu(HWND owner, HMENU menu, POINT screen_point) {
  // The owner must be in front for the menu to close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                          screen_point.x, screen_point.y, 0, owner, nullptr));
}

}  // namespace vellumark::app
