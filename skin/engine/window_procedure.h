#pragma once
// The procedure every skinned window is subclassed with: it paints what the skin draws, colours
// the children, and hands everything else to the window's own procedure.

#include <windows.h>

namespace vellumark::skin::engine {

constexpr UINT_PTR kSubclassId = 0x564D534B;  // "VMSK"

LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                DWORD_PTR data);

}  // namespace vellumark::skin::engine
