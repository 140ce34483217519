#pragma once
// The program's one balloon tooltip window. Controls are registered by window handle; the tip
// shows beside the pointer while the mouse rests on the control.

#include <windows.h>

#include <string_view>

namespace vellumark::app {

class Tooltips {
 public:
  Tooltips() = default;
  ~Tooltips();
  Tooltips(const Tooltips&) = delete;
  Tooltips& operator=(const Tooltips&) = delete;

  // Registers `control` with `text` (code page 936), or replaces the text of a control already
  // registered. The tooltip window is created on first use, owned by the control's top-level window.
  void Attach(HWND control, std::string_view text);

  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace vellumark::app
