#pragma once
// Where a command writes: its results on standard output and one line per error on standard
// error. Texts are code page 936; each front end decides how they reach the user (wide characters
// at a console, UTF-8 in a pipe or file, or the bytes themselves).

#include <string_view>

namespace vellumark::cli {

class Output {
 public:
  virtual ~Output() = default;
  virtual void Text(std::string_view cp936) = 0;
  // Bytes that must arrive exactly as they are, whatever the text encoding (a table's export).
  virtual void Bytes(std::string_view bytes) = 0;
  // One line naming what failed, without its line end.
  virtual void Error(std::string_view cp936) = 0;
};

}  // namespace vellumark::cli
