/*
 * Writes the program's code page 936 texts to standard output and standard error. With cp936 set,
 * the bytes go out unchanged. Otherwise each text is converted to UTF-16: a console handle gets it
 * through WriteConsoleW, and a pipe or file gets it re-encoded as UTF-8. A text that does not
 * convert goes out as raw bytes. Error puts the program name before each message and a newline
 * after it.
 */
#include "cli/win32/console_output.h"

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"

namespace vellumark::cli {

namespace {

// GetConsoleMode succeeds only for a console handle, so this tells a console from a pipe or file.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile may take fewer bytes than offered, so the loop goes on with the rest. A failed or
    // zero-byte write stops it, so the loop cannot spin, and the rest is dropped silently.
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
      return;
    bytes.remove_prefix(written);
  }
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // The first call, with no buffer, returns the byte count; the second call fills a string of
  // exactly that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

}  // namespace

ConsoleOutput::ConsoleOutput(bool cp936)
    : cp936_(cp936), out_(GetStdHandle(STD_OUTPUT_HANDLE)), err_(GetStdHandle(STD_ERROR_HANDLE)) {}

void ConsoleOutput::Write(HANDLE handle, std::string_view cp936) {
  if (cp936_) return WriteAll(handle, cp936);
  // The stored texts are valid code page 936; should one not be, its bytes still reach the user
  // rather than nothing.
  const std::optional<std::wstring> wide = platform::WideFrom936(cp936);
  if (!wide) return WriteAll(handle, cp936);
  if (IsConsole(handle)) {
    DWORD written = 0;
    // The result is ignored; a failed console write loses the text.
    WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
    return;
  }
  WriteAll(handle, Utf8(*wide));
}

void ConsoleOutput::Text(std::string_view cp936) { Write(out_, cp936); }

void ConsoleOutput::Bytes(std::string_view bytes) { WriteAll(out_, bytes); }

void ConsoleOutput::Error(std::string_view cp936) {
  Write(err_, "vellumark-cli: " + std::string(cp936) + "\n");
}

}  // namespace vellumark::cli
