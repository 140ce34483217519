/*
 * Both readers turn the password into code page 936 through UTF-16 and return nullopt when any
 * step fails. The file reader takes at most 4096 bytes in one ReadFile, drops a UTF-8 byte order
 * mark and keeps only the text before the first CR or LF. It rejects invalid UTF-8. The console
 * reader prompts on standard error, turns echo off for one ReadConsoleW and then restores the
 * previous mode. An empty first line gives an empty password, not nullopt.
 */
#include "cli/win32/password_input.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace vellumark::cli {

std::optional<std::string> PasswordFromFile(const std::string& cp936_path) {
  const std::optional<std::wstring> path = platform::WidePath(cp936_path);
  if (!path) return std::nullopt;
  HANDLE raw = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
  const platform::UniqueHandle file(raw);
  // Only one read is made, so only the first 4096 bytes of the file are ever looked at.
  std::string bytes(4096, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
    return std::nullopt;
  bytes.resize(read);
  // Drops the three-byte UTF-8 byte order mark that some editors write at the start of a file.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  // When there is no line break, find_first_of gives npos and substr keeps everything.
  bytes = bytes.substr(0, bytes.find_first_of("\r\n"));
  // Returned early because MultiByteToWideChar gives 0 for empty input, which would read as a
  // failure below.
  if (bytes.empty()) return std::string();
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, 0);
  // With MB_ERR_INVALID_CHARS, invalid UTF-8 fails with 0 instead of being replaced.
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      wide.data(), size);
  return platform::To936(wide);
}

std::optional<std::string> PasswordFromConsole() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Fails when standard input is redirected, so there is no console to prompt at.
  if (!GetConsoleMode(input, &mode)) return std::nullopt;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteConsoleW(error, L"Password: ", 10, &written, nullptr);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::wstring typed(1024, L'\0');
  DWORD read = 0;
  const BOOL ok = ReadConsoleW(input, typed.data(), static_cast<DWORD>(typed.size()), &read, nullptr);
  // The mode is restored before `ok` is checked, so echo comes back even when the read failed.
  SetConsoleMode(input, mode);
  // Enter was not echoed, so the line break is written here.
  WriteConsoleW(error, L"\r\n", 2, &written, nullptr);
  if (!ok) return std::nullopt;
  typed.resize(read);
  // The line returned by ReadConsoleW ends with CR LF, which is cut off here.
  typed = typed.substr(0, typed.find_first_of(L"\r\n"));
  return platform::To936(typed);
}

}  // namespace vellumark::cli
