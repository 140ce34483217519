#include "win/win32_file_operations.h"

#include <windows.h>

#include <optional>
#include <string>

#include "win/text_codec.h"

namespace vellumark::app {
namespace {

// The wide form of a path, or nothing for the empty text and for bytes that are no code page 936
// text: neither names a file, and the system would read the empty text as the current folder.
std::optional<std::wstring> SystemPath(std::string_view path) {
  if (path.empty()) return std::nullopt;
  return WideFrom936(path);
}

std::optional<DWORD> AttributesOf(std::string_view path) {
  auto wide = SystemPath(path);
  if (!wide) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

}  // namespace

bool Win32FileOperations::Exists(std::string_view path) { return AttributesOf(path).has_value(); }

bool Win32FileOperations::IsFolder(std::string_view path) {
  auto attributes = AttributesOf(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileOperations::CopyReplacing(std::string_view from, std::string_view to) {
  auto source = SystemPath(from);
  auto target = SystemPath(to);
  return source && target && CopyFileW(source->c_str(), target->c_str(), FALSE);
}

bool Win32FileOperations::MoveNoReplace(std::string_view from, std::string_view to) {
  auto source = SystemPath(from);
  auto target = SystemPath(to);
  return source && target && MoveFileW(source->c_str(), target->c_str());
}

}  // namespace vellumark::app
