#pragma once
// Standard output and error as the user sees them: wide characters at a console, UTF-8 in a pipe
// or file, or under --cp936 the stored bytes themselves.

#include <windows.h>

#include "cli/output.h"

namespace vellumark::cli {

class ConsoleOutput final : public Output {
 public:
  explicit ConsoleOutput(bool cp936);
  void Text(std::string_view cp936) override;
  void Bytes(std::string_view bytes) override;
  void Error(std::string_view cp936) override;

 private:
  void Write(HANDLE handle, std::string_view cp936);

  bool cp936_;
  HANDLE out_;
  HANDLE err_;
};

}  // namespace vellumark::cli
