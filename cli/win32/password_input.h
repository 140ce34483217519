#pragma once
// The tables' password, from a file named on the command line or typed at the console without
// echo; never from the command line itself, where other programs could read it.

#include <optional>
#include <string>

namespace vellumark::cli {

// The first line of the UTF-8 file, in code page 936; nullopt when it cannot be read or converted.
std::optional<std::string> PasswordFromFile(const std::string& cp936_path);
// Typed at the console with echo off; nullopt without a console.
std::optional<std::string> PasswordFromConsole();

}  // namespace vellumark::cli
