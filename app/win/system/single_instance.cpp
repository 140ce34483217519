#include "win/system/single_instance.h"

namespace vellumark::app {

SingleInstance::SingleInstance(const wchar_t* name) : mutex_(CreateMutexW(nullptr, FALSE, name)) {
  // Without the lock (a name taken by another kind of object) we cannot tell, so run as the first.
  first_ = !mutex_ || GetLastError() != ERROR_ALREADY_EXISTS;
}

bool BringToFront(const wchar_t* window_class) {
  HWND running = FindWindowW(window_class, nullptr);
  if (!running) return false;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
  return true;
}

}  // namespace vellumark::app
