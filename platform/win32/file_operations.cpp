/*
 * Checks whether a path exists or is a folder, and copies or moves files, through the wide Win32
 * calls after WidePath converts each code page 936 path. A path that fails conversion counts as
 * absent, or as a failed copy or move, and reaches no system call.
 */
#include "platform/win32/file_operations.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"

namespace vellumark::platform {
namespace {

std::optional<DWORD> AttributesOf(std::string_view path) {
  auto wide = WidePath(path);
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
  auto source = WidePath(from);
  auto target = WidePath(to);
  // FALSE for the fail-if-exists argument lets the copy overwrite an existing target.
  return source && target && CopyFileW(source->c_str(), target->c_str(), FALSE);
}

bool Win32FileOperations::MoveNoReplace(std::string_view from, std::string_view to) {
  auto source = WidePath(from);
  auto target = WidePath(to);
  // MoveFileW with no flags fails when the target exists, so nothing is overwritten.
  return source && target && MoveFileW(source->c_str(), target->c_str());
}

}  // namespace vellumark::platform
