#pragma once
// Where the program keeps its tables and their text exports, from the program directory.

#include <string>
#include <string_view>

namespace vellumark::actions {

struct ProgramFiles {
  std::string data_directory;  // data, no trailing "\"
  std::string tag_table;       // data\taglist.edb
  std::string file_table;      // data\filetag.edb
  std::string tag_text;        // data\taglist.txt
  std::string file_text;       // data\filetag.txt
};

// `program_directory` in code page 936, without a trailing "\".
ProgramFiles ProgramFilesIn(std::string_view program_directory);

}  // namespace vellumark::actions
