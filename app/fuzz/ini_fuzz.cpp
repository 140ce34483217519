// Any bytes as a settings file: reading never fails, and a key written can be read back while
// every other key keeps its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vellumark::app::IniFind;
  using vellumark::app::IniSet;
  if (size < 3) return 0;
  // The first bytes choose the section, key and value lengths; the rest is the file.
  const std::size_t section_length = data[0] % 8 + 1, key_length = data[1] % 8 + 1,
                    value_length = data[2] % 8;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  if (rest.size() < section_length + key_length + value_length) return 0;
  const std::string section(rest.substr(0, section_length));
  const std::string key(rest.substr(section_length, key_length));
  const std::string value(rest.substr(section_length + key_length, value_length));
  const std::string content(rest.substr(section_length + key_length + value_length));

  const std::string other_section = "s";
  const std::string other_key = "k";
  const auto other_before = IniFind(content, other_section, other_key);
  const auto updated = IniSet(content, section, key, value);
  if (!updated) return 0;
  const auto read_back = IniFind(*updated, section, key);
  // Quotes around the whole value are taken off on reading, as the system does.
  const bool quoted =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  const bool blank_edged = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                              value.back() == ' ' || value.back() == '\t');
  if (!quoted && !blank_edged && read_back != value) std::abort();
  const bool same_entry = vellumark::app::EqualNoCase936(section, other_section) &&
                          vellumark::app::EqualNoCase936(key, other_key);
  if (!same_entry && IniFind(*updated, other_section, other_key) != other_before) std::abort();
  return 0;
}
