#include "settings/settings_file.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "settings/ini_text.h"

#ifdef _WIN32
#include "platform/win32/wide_text.h"
#endif

namespace vellumark::app {
namespace {

// nullopt when the file exists but cannot be read; an empty text when it does not exist.
std::optional<std::string> ReadAll(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return std::string();
  if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return content;
}

// The path as the file seam takes it: code page 936 bytes (on POSIX the bytes of the name as they are).
std::optional<std::string> SeamPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return platform::To936(path.native());
#else
  return path.native();
#endif
}

// Writes the whole file as a new file beside it, makes it durable and only then puts it in place, so
// that at every moment one complete file, old or new, is there under the name.
bool WriteAll(platform::FileSystem& files, const std::filesystem::path& path, const std::string& content) {
  const std::optional<std::string> target = SeamPath(path);
  if (!target) return false;
  const std::string fresh = *target + ".new";
  std::unique_ptr<platform::File> file;
  if (files.Open(fresh, platform::OpenMode::kCreateOrTruncate, &file) != platform::IoStatus::kOk)
    return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  const bool written = file->WriteAt(0, {bytes, content.size()}) == platform::IoStatus::kOk &&
                       file->Sync() == platform::IoStatus::kOk;
  file.reset();  // Windows replaces only a file nobody holds open
  if (written && files.Replace(fresh, *target) == platform::IoStatus::kOk) return true;
  files.Remove(fresh);
  return false;
}

// atoi's reading: leading blanks, an optional sign, then digits up to the first other byte.
int ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return 0;  // out of range: no skin number, so the default look
  }
  return static_cast<int>(negative ? -value : value);
}

constexpr std::string_view kSkinSection = "皮肤";
constexpr std::string_view kSkinKey = "皮肤";
constexpr std::string_view kFolderSection = "目标文件夹";
constexpr std::string_view kFolderKey = "默认目标文件夹";

}  // namespace

bool SettingsFile::Exists() const {
  std::error_code error;
  return std::filesystem::is_regular_file(path_, error);
}

std::string SettingsFile::Read(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
  auto content = ReadAll(path_);
  if (!content) return std::string(fallback);
  auto value = IniFind(*content, section, key);
  return value ? *value : std::string(fallback);
}

bool SettingsFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
  auto content = ReadAll(path_);
  if (!content) return false;
  auto updated = IniSet(*content, section, key, value);
  if (!updated) return false;
  if (*updated == *content) return true;
  return WriteAll(*files_, path_, *updated);
}

namespace settings {

int ReadSkin(const SettingsFile& file) { return ParseLeadingInt(file.Read(kSkinSection, kSkinKey, "")); }

bool WriteSkin(const SettingsFile& file, int skin) {
  return file.Write(kSkinSection, kSkinKey, std::to_string(skin));
}

std::string ReadTargetFolder(const SettingsFile& file) {
  if (file.Exists()) return file.Read(kFolderSection, kFolderKey, "c:");
  file.Write(kFolderSection, kFolderKey, "C:");
  return "c:\\";
}

bool WriteTargetFolder(const SettingsFile& file, std::string_view folder) {
  return file.Write(kFolderSection, kFolderKey, folder);
}

}  // namespace settings
}  // namespace vellumark::app
