#include "win/system/event_loop.h"

#include <windows.h>

namespace vellumark::app {

bool SystemEventLoop::Turn() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Taken from the queue here, the quit message is posted again so the main loop still sees it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace vellumark::app
