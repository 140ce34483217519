#pragma once
// A hook on the creation of windows on the thread that installs it, so that message boxes and
// dialogs opened after a skin was attached are skinned as they open.

#include <windows.h>

namespace vellumark::skin::engine {

class CreationHook {
 public:
  using Callback = void (*)(HWND created);

  CreationHook() = default;
  ~CreationHook() { Remove(); }
  CreationHook(const CreationHook&) = delete;
  CreationHook& operator=(const CreationHook&) = delete;

  // Calls `on_created` for every window created on this thread from now on, before the window
  // gets its first message. One hook at a time: the engine has one.
  bool Install(Callback on_created);
  void Remove();
  bool installed() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wparam, LPARAM lparam);

  HHOOK hook_ = nullptr;
};

}  // namespace vellumark::skin::engine
