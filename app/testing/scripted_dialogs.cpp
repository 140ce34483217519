/*
 * Implements the scripted dialogs. Each question that can take an answer builds an Asked record
 * and calls Next, which pops the front of the reply queue and records the question, or marks it
 * unexpected when the queue is empty. Message, Input, PickFolder and PopupMenu then use only the
 * reply alternative their kind accepts. A queued reply of any other alternative is still consumed,
 * yet gives the same fallback as an empty queue: Cancel, an empty InputReply, nullopt or 0.
 * Notices, errors and the two shell opens are only recorded and never touch the queue.
 */
#include "testing/scripted_dialogs.h"

namespace vellumark::app {

// Out of line: inlined into a caller, GCC 12 takes the variant's string member for uninitialised.
void ScriptedDialogs::Queue(Reply reply) { replies_.push_back(std::move(reply)); }

// Takes `asked` by reference and sets the unexpected flag before pushing its copy, so the recorded
// entry carries the flag. Replies are consumed first in, first out, and asked() keeps the order in
// which questions came, unexpected ones included.
std::optional<ScriptedDialogs::Reply> ScriptedDialogs::Next(Asked& asked) {
  if (replies_.empty()) {
    asked.unexpected = true;
    asked_.push_back(asked);
    return std::nullopt;
  }
  Reply reply = std::move(replies_.front());
  replies_.pop_front();
  asked_.push_back(asked);
  return reply;
}

Answer ScriptedDialogs::Message(std::string_view text, MessageKind kind) {
  Asked asked{Asked::Kind::kMessage, std::string(text), "", kind, {}, false};
  // Notices and errors have only OK: they take no queued answer, so they cannot eat one meant for
  // the next question.
  if (kind != MessageKind::kConfirm) {
    asked_.push_back(asked);
    return Answer::kOk;
  }
  auto reply = Next(asked);
  if (reply) {
    // A reply of the wrong alternative, a string say, is swallowed here and the confirmation reads
    // as Cancel.
    if (auto* answer = std::get_if<Answer>(&*reply)) return *answer;
  }
  return Answer::kCancel;
}

InputReply ScriptedDialogs::Input(std::string_view prompt, std::string_view caption) {
  Asked asked{
      Asked::Kind::kInput, std::string(prompt), std::string(caption), MessageKind::kNotice, {}, false};
  auto reply = Next(asked);
  if (reply) {
    // Example: a queued Cancel{} matches none of the three alternatives and falls to the
    // value-initialised InputReply returned below.
    if (auto* text = std::get_if<std::string>(&*reply)) return {InputEnd::kOk, *text};
    if (std::holds_alternative<NotIn936>(*reply)) return {InputEnd::kNotIn936, {}};
    if (std::holds_alternative<Failed>(*reply)) return {InputEnd::kFailed, {}};
  }
  return {};
}

std::optional<std::string> ScriptedDialogs::PickFolder(std::string_view title) {
  Asked asked{Asked::Kind::kPickFolder, std::string(title), "", MessageKind::kNotice, {}, false};
  auto reply = Next(asked);
  if (reply) {
    if (auto* text = std::get_if<std::string>(&*reply)) return *text;
  }
  return std::nullopt;
}

void ScriptedDialogs::ShellOpen(std::string_view path) {
  // Opening is fire-and-forget, so it takes no answer.
  asked_.push_back(Asked{Asked::Kind::kShellOpen, std::string(path), "", MessageKind::kNotice, {}, false});
}

void ScriptedDialogs::ShellOpenFolder(std::string_view folder) {
  asked_.push_back(
      Asked{Asked::Kind::kShellOpenFolder, std::string(folder), "", MessageKind::kNotice, {}, false});
}

UINT ScriptedDialogs::PopupMenu(HWND, HMENU menu, POINT) {
  // The item texts are captured as the menu is shown, so a test can check what the pop-up offered
  // even when no command was queued for it.
  Asked asked{Asked::Kind::kPopupMenu, "", "", MessageKind::kNotice, MenuItemTexts(menu), false};
  auto reply = Next(asked);
  if (reply) {
    if (auto* command = std::get_if<UINT>(&*reply)) return *command;
  }
  return 0;
}

std::vector<std::wstring> MenuItemTexts(HMENU menu) {
  std::vector<std::wstring> texts;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    // A text longer than 127 characters is cut to fit, leaving room for the terminator. If the
    // read fails, the buffer stays zeroed and an empty text is recorded.
    wchar_t buffer[128] = {};
    info.dwTypeData = buffer;
    info.cch = static_cast<UINT>(std::size(buffer));
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    // Separators are told apart by their type, since their string is empty, and "-" keeps them
    // visible in the recorded list.
    texts.push_back((info.fType & MFT_SEPARATOR) ? std::wstring(L"-") : std::wstring(buffer));
  }
  return texts;
}

}  // namespace vellumark::app
