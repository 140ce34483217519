#pragma once
// Everything that asks the user or hands work to the shell goes through this interface, so the
// window can be driven by tests with scripted answers. Texts are code page 936.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::app {

enum class MessageKind { kNotice, kError, kConfirm };  // kConfirm has OK and Cancel, the others OK only
enum class Answer { kOk, kCancel };

// How the input box ended. Text that code page 936 cannot hold is no answer the program can keep,
// and a box that failed was never answered: neither is Cancel, whose meaning each caller gives.
enum class InputEnd { kOk, kCancel, kNotIn936, kFailed };

struct InputReply {
  InputEnd end = InputEnd::kCancel;
  std::string text;  // the typed text in code page 936; empty unless `end` is kOk
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A message box captioned "信息：", without owner, modal to the whole program.
  virtual Answer Message(std::string_view text, MessageKind kind) = 0;

  // A single-line input box. It tells nobody why it gave no text: the caller does, in its own words.
  virtual InputReply Input(std::string_view prompt, std::string_view caption) = 0;

  // The browse-for-folder dialog; nullopt when cancelled.
  virtual std::optional<std::string> PickFolder(std::string_view title) = 0;

  // Opens a path with its default action in a normally shown window; the outcome is not reported.
  virtual void ShellOpen(std::string_view path) = 0;

  // Asks the shell to perform its "open" operation on a folder, in a normally shown window; the
  // outcome is not reported.
  virtual void ShellOpenFolder(std::string_view folder) = 0;

  // Shows a pop-up menu at a screen point and returns the chosen command, 0 when none.
  virtual UINT PopupMenu(HWND owner, HMENU menu, POINT screen_point) = 0;
};

}  // namespace vellumark::app
