/*
 * Picks the first installed face from a fixed preference list by asking GDI to enumerate font
 * families on the screen DC, and caches that name for the run. One 9-point font of that face is
 * built on first request and kept. The font is handed to a window and to every descendant that
 * EnumChildWindows visits.
 */
#include "win/controls/font.h"

#include <array>

#include "win/controls/unique_handle.h"

namespace vellumark::app {
namespace {

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one match is enough
}

bool FaceInstalled(HDC dc, const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // Names longer than LF_FACESIZE - 1 characters are cut to fit, and the result is always
  // null-terminated.
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &query, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::wstring FindFace() {
  constexpr std::array kPreferred = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun",
                                     L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei"};
  HDC dc = GetDC(nullptr);
  std::wstring face;
  for (const wchar_t* candidate : kPreferred) {
    if (FaceInstalled(dc, candidate)) {
      face = candidate;
      break;
    }
  }
  ReleaseDC(nullptr, dc);
  return face;
}

BOOL CALLBACK SetFontOnChild(HWND child, LPARAM font) {
  // FALSE asks for no immediate redraw.
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

}  // namespace

const std::wstring& ChineseFaceName() {
  // A function-local static, so the enumeration runs only on the first call.
  static const std::wstring face = FindFace();
  return face;
}

HFONT ProgramFont() {
  static const UniqueFont font = [] {
    LOGFONTW wanted{};
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height in pixels: at 96 dpi MulDiv(9, 96, 72) gives 12,
    // so -12; at 120 dpi it gives -15.
    wanted.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = GB2312_CHARSET;
    wanted.lfQuality = CLEARTYPE_QUALITY;
    // When no preferred face is installed this copies an empty name, and GDI picks a face from the
    // other fields.
    lstrcpynW(wanted.lfFaceName, ChineseFaceName().c_str(), LF_FACESIZE);
    return UniqueFont(CreateFontIndirectW(&wanted));
  }();
  // If CreateFontIndirectW failed, the stock GUI font is returned; it is a stock object, so
  // nothing deletes it.
  return font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void ApplyProgramFont(HWND window) {
  HFONT font = ProgramFont();
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EnumChildWindows(window, SetFontOnChild, reinterpret_cast<LPARAM>(font));
}

}  // namespace vellumark::app
