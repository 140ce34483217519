/*
 * Finds the running executable's full path, cuts it at the last path separator and converts the
 * folder to code page 936.
 */
#include "win/system/program_directory.h"

#include <windows.h>

#include <vector>

#include "win/controls/text_codec.h"

namespace vellumark::app {

std::optional<std::string> ProgramDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) >=
         buffer.size()) {
    // GetModuleFileNameW returns the buffer size when the name is cut short, so the buffer grows
    // from 260 to 520 and so on.
    buffer.resize(buffer.size() * 2);  // long paths: grow until the whole name fits
  }
  std::wstring path(buffer.data(), length);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) path.resize(slash);
  return To936(path);
}

}  // namespace vellumark::app
