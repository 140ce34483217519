#pragma once
// Owners for the Win32 handles the window code keeps: each closes its handle exactly once. Kernel
// handles and find handles share their owners with the platform layer.

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace vellumark::app {

using platform::Unique;
using platform::UniqueFind;
using platform::UniqueHandle;

inline void DeleteGdiFont(HFONT font) { DeleteObject(font); }
inline void DeleteGdiBrush(HBRUSH brush) { DeleteObject(brush); }
inline void DestroyMenuHandle(HMENU menu) { DestroyMenu(menu); }
inline void DestroyWindowHandle(HWND window) { DestroyWindow(window); }

using UniqueFont = Unique<HFONT, DeleteGdiFont>;
using UniqueBrush = Unique<HBRUSH, DeleteGdiBrush>;
using UniqueMenu = Unique<HMENU, DestroyMenuHandle>;
using UniqueWindow = Unique<HWND, DestroyWindowHandle>;

}  // namespace vellumark::app
