#pragma once
// The program's settings file: an INI file read and written one key at a time by path, never held
// open. Names and values are code page 936 bytes, stored as they are whatever the system's code page.
// A write goes to a new file beside it that then takes its place, so a crash while saving leaves the
// old file whole.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vellumark::app {

class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path path,
                        platform::FileSystem& files = platform::PlatformFileSystem())
      : path_(std::move(path)), files_(&files) {}

  const std::filesystem::path& path() const { return path_; }
  bool Exists() const;

  // The key's value, or `fallback` when the file or the key is missing or the file cannot be read.
  std::string Read(std::string_view section, std::string_view key, std::string_view fallback) const;

  // Sets one key, creating the file or the section as needed; every other line stays as it was.
  // False when the file could not be read or written, or the text cannot be held on one line.
  bool Write(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  std::filesystem::path path_;
  platform::FileSystem* files_;
};

// The two settings of the program, with the defaults and first-start rule they are read with.
namespace settings {

// The skin number stored under "皮肤"; empty or non-numeric text gives 0, as atoi would.
int ReadSkin(const SettingsFile& file);
bool WriteSkin(const SettingsFile& file, int skin);

// The folder the file browser showed last, without a trailing backslash added. On the first start
// (no settings file) this writes "C:" to create the file and answers "c:\".
std::string ReadTargetFolder(const SettingsFile& file);
bool WriteTargetFolder(const SettingsFile& file, std::string_view folder);

}  // namespace settings
}  // namespace vellumark::app
