#include "skin/engine/creation_hook.h"

namespace vellumark::skin::engine {
namespace {

CreationHook::Callback g_on_created = nullptr;

}  // namespace

bool CreationHook::Install(Callback on_created) {
  if (hook_) return true;
  g_on_created = on_created;
  // A hook for this thread alone needs no module handle, which an engine mapped from memory
  // does not have.
  hook_ = SetWindowsHookExW(WH_CBT, Proc, nullptr, GetCurrentThreadId());
  return hook_ != nullptr;
}

void CreationHook::Remove() {
  if (!hook_) return;
  UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  g_on_created = nullptr;
}

LRESULT CALLBACK CreationHook::Proc(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && g_on_created) {
    // The callback promises not to throw; this is a callback from the system.
    g_on_created(reinterpret_cast<HWND>(wparam));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace vellumark::skin::engine
