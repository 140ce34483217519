#pragma once
// The one font of the program's controls: a face that has Chinese glyphs.

#include <windows.h>

#include <string>

namespace vellumark::app {

// The first installed face of a preference list: the Chinese UI fonts of Windows, then the
// WenQuanYi fonts that the set-up installs for Wine; empty when none is installed.
const std::wstring& ChineseFaceName();

// A 9-point font of that face, created once and kept for the whole run.
HFONT ProgramFont();

// Gives `window` and all its descendants the program font.
void ApplyProgramFont(HWND window);

}  // namespace vellumark::app
