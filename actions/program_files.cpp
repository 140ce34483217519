/*
 * Builds each path by appending a fixed suffix to the program directory without adding a
 * separator, so the directory must come without a trailing backslash.
 */
#include "actions/program_files.h"

#include "store/schemas.h"

namespace vellumark::actions {

ProgramFiles ProgramFilesIn(std::string_view program_directory) {
  const std::string directory(program_directory);
  return {.data_directory = directory + "\\data",
          .tag_table = directory + store::kTagTableFile,
          .file_table = directory + store::kFileTagTableFile,
          .tag_text = directory + "\\data\\taglist.txt",
          .file_text = directory + "\\data\\filetag.txt"};
}

}  // namespace vellumark::actions
