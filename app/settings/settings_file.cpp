#include "settings/settings_file.h"

#include <climits>
#include <fstream>
#include <optional>
#include <system_error>

#include "settings/ini_text.h"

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

bool WriteAll(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return !out.fail();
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
  return WriteAll(path_, *updated);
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
