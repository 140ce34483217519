/*
 * Cuts code page 936 paths at their last backslash that is a character of its own. FileNamePart,
 * TargetPath and ContainingFolder all take that one offset from LastBackslash, so they agree on
 * where the last component begins.
 */
#include "search/result_paths.h"

#include "platform/cp936.h"

namespace vellumark::search {

std::size_t LastBackslash(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A lead byte at the very end stands alone, as the conversion to wide text would refuse it anyway.
    if (platform::IsLeadByte(path[i]) && i + 1 < path.size()) {
      // Skips the second byte, so a 0x5C after a lead byte is never taken for a backslash; lead,
      // 0x5C, '\' gives 2, not 1.
      ++i;
    } else if (path[i] == '\\') {
      last = i;
    }
  }
  return last;
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t last = LastBackslash(path);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string TargetPath(std::string_view folder, std::string_view source) {
  const std::string_view name = FileNamePart(source);
  std::string target;
  target.reserve(folder.size() + 1 + name.size());
  target.append(folder);
  target.push_back('\\');
  target.append(name);
  return target;
}

std::string_view ContainingFolder(std::string_view path) {
  const std::size_t last = LastBackslash(path);
  return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

}  // namespace vellumark::search
