#pragma once
// The real dialogs: system message boxes, our input box, the shell's folder picker and open.

#include "win/dialogs/dialogs.h"

namespace vellumark::app {

// Hands a code page 936 path to the shell as wide text, with `verb` (nullptr: the default action of
// its type), in a normally shown window. False when the path cannot be converted or the shell
// refused it.
bool ShellExecuteFrom936(std::string_view path, const wchar_t* verb);

class Win32Dialogs final : public Dialogs {
 public:
  // `owner` parents the input box and the folder picker; message boxes never have one.
  explicit Win32Dialogs(HWND owner = nullptr) : owner_(owner) {}
  void set_owner(HWND owner) { owner_ = owner; }

  Answer Message(std::string_view text, MessageKind kind) override;
  InputReply Input(std::string_view prompt, std::string_view caption) override;
  std::optional<std::string> PickFolder(std::string_view title) override;
  void ShellOpen(std::string_view path) override;
  void ShellOpenFolder(std::string_view folder) override;
  UINT PopupMenu(HWND owner, HMENU menu, POINT screen_point) override;

 private:
  HWND owner_;
};

}  // namespace vellumark::app
