#pragma once
// Dialogs for tests: answers come from a queue, and every question is recorded in order.
// A question with no queued answer is recorded as unexpected and answered with Cancel / nothing.

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "win/dialogs/dialogs.h"

namespace vellumark::app {

struct Asked {
  enum class Kind { kMessage, kInput, kPickFolder, kShellOpen, kShellOpenFolder, kPopupMenu };
  Kind kind;
  std::string text;     // message, prompt, title or path (code page 936)
  std::string caption;  // the input box's caption
  MessageKind message_kind = MessageKind::kNotice;
  std::vector<std::wstring> menu_items;  // a pop-up menu's item texts, "-" for separators
  bool unexpected = false;               // nothing was queued for it
};

class ScriptedDialogs final : public Dialogs {
 public:
  struct Cancel {};
  // An input box whose typed text code page 936 cannot hold, or one that failed.
  struct NotIn936 {};
  struct Failed {};
  // An answer is OK or Cancel for messages, a text, Cancel, NotIn936 or Failed for input, a text or
  // Cancel for folders, a command number for pop-up menus.
  using Reply = std::variant<Answer, std::string, Cancel, UINT, NotIn936, Failed>;

  void Queue(Reply reply);
  const std::vector<Asked>& asked() const { return asked_; }
  std::size_t pending() const { return replies_.size(); }
  void ClearAsked() { asked_.clear(); }

  Answer Message(std::string_view text, MessageKind kind) override;
  InputReply Input(std::string_view prompt, std::string_view caption) override;
  std::optional<std::string> PickFolder(std::string_view title) override;
  void ShellOpen(std::string_view path) override;
  void ShellOpenFolder(std::string_view folder) override;
  UINT PopupMenu(HWND owner, HMENU menu, POINT screen_point) override;

 private:
  std::optional<Reply> Next(Asked& asked);

  std::deque<Reply> replies_;
  std::vector<Asked> asked_;
};

// The item texts of a menu, "-" standing for a separator.
std::vector<std::wstring> MenuItemTexts(HMENU menu);

}  // namespace vellumark::app
