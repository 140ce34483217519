#include "settings/ini_text.h"

#include <cstddef>
#include <vector>

#include "platform/cp936.h"

namespace vellumark::app {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Position of the first `wanted` byte that is not the trail byte of a double-byte character.
std::size_t FindSingleByte(std::string_view text, char wanted) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == wanted) return i;
    if (platform::IsLeadByte(text[i])) ++i;
  }
  return std::string_view::npos;
}

struct Line {
  std::size_t begin = 0;     // first byte of the line
  std::size_t text_end = 0;  // end of the text, before CR LF or LF
  std::size_t end = 0;       // after the line terminator
  std::string_view text;
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t newline = content.find('\n', pos);
    Line line;
    line.begin = pos;
    line.end = newline == std::string_view::npos ? content.size() : newline + 1;
    line.text_end = newline == std::string_view::npos ? content.size() : newline;
    if (line.text_end > pos && content[line.text_end - 1] == '\r') --line.text_end;
    line.text = content.substr(pos, line.text_end - pos);
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  text.remove_prefix(1);
  std::size_t close = FindSingleByte(text, ']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(text.substr(0, close));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  std::size_t equals = line.find('=');  // "=" is below every trail byte, so a byte search is exact
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Every lead byte is followed by a trail byte, so the text reads back as the same characters.
bool IsWellFormed936(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!platform::IsLeadByte(text[i])) continue;
    if (++i == text.size() || !platform::IsTrailByte(text[i])) return false;
  }
  return true;
}

// What completes the last line of `text`: nothing after LF, the LF after a bare CR, else CR LF.
std::string_view LineBreakToEnd(std::string_view text) {
  if (text.empty() || text.back() == '\n') return "";
  return text.back() == '\r' ? "\n" : "\r\n";
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsWritableName(std::string_view name) {
  return !name.empty() && !HasLineBreak(name) && Trim(name).size() == name.size() && IsWellFormed936(name);
}

// Where a section's lines are within the content.
struct SectionSpan {
  std::size_t header = 0;      // index of the "[name]" line
  std::size_t last_entry = 0;  // index of its last non-blank line (the header when it has none)
  std::size_t end = 0;         // index of the next section's header, or the line count
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i].text);
    if (!name || !EqualNoCase936(*name, section)) continue;
    SectionSpan span{i, i, lines.size()};
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (SectionName(lines[j].text)) {
        span.end = j;
        break;
      }
      if (!Trim(lines[j].text).empty()) span.last_entry = j;
    }
    return span;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    auto entry = ParseKeyLine(lines[i].text);
    if (entry && EqualNoCase936(entry->key, key)) return i;
  }
  return std::nullopt;
}

}  // namespace

bool EqualNoCase936(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (platform::IsLeadByte(a[i])) {
      if (a[i] != b[i]) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> IniFind(std::string_view content, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(content);
  auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  auto index = FindKey(lines, *span, key);
  if (!index) return std::nullopt;
  return std::string(Unquote(ParseKeyLine(lines[*index].text)->value));
}

std::optional<std::string> IniSet(std::string_view content, std::string_view section, std::string_view key,
                                  std::string_view value) {
  if (!IsWritableName(section) || FindSingleByte(section, ']') != std::string_view::npos) return std::nullopt;
  if (!IsWritableName(key) || key.find('=') != std::string_view::npos || key.front() == '[')
    return std::nullopt;
  if (HasLineBreak(value) || !IsWellFormed936(value)) return std::nullopt;

  std::string key_line;
  key_line.append(key).append("=").append(value);
  const std::vector<Line> lines = SplitLines(content);
  std::string result;
  auto span = FindSection(lines, section);
  if (!span) {
    result.assign(content);
    result += LineBreakToEnd(result);
    result.append("[").append(section).append("]\r\n").append(key_line).append("\r\n");
    return result;
  }
  if (auto index = FindKey(lines, *span, key)) {
    const Line& line = lines[*index];
    result.assign(content.substr(0, line.begin));
    result += key_line;
    result.append(content.substr(line.text_end));  // keeps the line's own terminator
    return result;
  }
  const Line& last = lines[span->last_entry];
  result.assign(content.substr(0, last.end));
  result += LineBreakToEnd(result);  // the section may end the content without a line break
  result.append(key_line).append("\r\n");
  result.append(content.substr(last.end));
  return result;
}

}  // namespace vellumark::app
