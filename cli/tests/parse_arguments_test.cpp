// The command line parser: a table of command lines, each with the command it must give or the
// words its usage error must hold.

#include "cli/parse_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vellumark::cli {
namespace {

// A command written out as one text, so that a table row can state all of it at once.
std::string Describe(const Command& command) {
  // The kind is written as its number, then only the fields that differ from their defaults, each
  // with a short prefix in a fixed order. For example tag --set 旅行,家 f gives "<kTagSet> t=旅行 t=家
  // p=f", so a row names just what its line set.
  std::ostringstream text;
  text << static_cast<int>(command.kind);
  if (!command.help_topic.empty()) text << " help=" << command.help_topic;
  for (const std::string& tag : command.tags) text << " t=" << tag;
  for (const std::string& path : command.paths) text << " p=" << path;
  if (command.recursive) text << " -r";
  if (command.create) text << " --create";
  if (!command.table.empty()) text << " table=" << command.table;
  if (!command.export_file.empty()) text << " file=" << command.export_file;
  if (!command.password_file.empty()) text << " pw=" << command.password_file;
  if (command.output.cp936) text << " cp936";
  if (command.output.nul_ends) text << " nul";
  return text.str();
}

struct Case {
  std::vector<std::string> line;
  std::string expected;  // Describe() of the command, or "error: " and words of the message
};

// Gives either "error: " followed by the usage message, or the Describe() text of the command.
std::string Parse(const std::vector<std::string>& line) {
  const ParsedCommand parsed = ParseArguments(line);
  if (const UsageError* error = std::get_if<UsageError>(&parsed)) return "error: " + error->message;
  return Describe(std::get<Command>(parsed));
}

TEST(ParseArgumentsTest, CommandLinesGiveTheirCommands) {
  const int tags = static_cast<int>(CommandKind::kTags);
  const int set = static_cast<int>(CommandKind::kTagSet);
  const int add = static_cast<int>(CommandKind::kTagAdd);
  const int remove = static_cast<int>(CommandKind::kUntagRemove);
  const int all = static_cast<int>(CommandKind::kUntagAll);
  // Turns a kind into the text Describe() starts with, for rows that set nothing else.
  const auto kind = [](CommandKind k) { return std::to_string(static_cast<int>(k)); };
  // Duplicate tags are dropped in first-seen order ("x,y,x" gives x, y). Options may follow paths,
  // "--" makes "-odd-name" a path, and a lone "-" is a path. -0, --cp936 and --password-file come
  // before the command. With --help, the first word after it becomes the topic and later words are
  // ignored.
  const std::vector<Case> cases = {
      {{"tags", "a.txt", "C:\\照片"}, std::to_string(tags) + " p=a.txt p=C:\\照片"},
      {{"tag", "--set", "旅行,家", "f"}, std::to_string(set) + " t=旅行 t=家 p=f"},
      {{"tag", "f", "--add", "x,y,x", "-r", "--create"}, std::to_string(add) + " t=x t=y p=f -r --create"},
      {{"untag", "--remove", "x", "f", "g"}, std::to_string(remove) + " t=x p=f p=g"},
      {{"untag", "--all", "-r", "d"}, std::to_string(all) + " p=d -r"},
      {{"-0", "--cp936", "tags", "--", "-odd-name"}, std::to_string(tags) + " p=-odd-name cp936 nul"},
      {{"tags", "-"}, std::to_string(tags) + " p=-"},
      {{"--password-file", "pw.txt", "tree"}, kind(CommandKind::kTree) + " pw=pw.txt"},
      {{"rank"}, kind(CommandKind::kRank)},
      {{"check"}, kind(CommandKind::kCheck)},
      {{"repair", "D:\\新"}, kind(CommandKind::kRepair) + " p=D:\\新"},
      {{"export", "taglist"}, kind(CommandKind::kExport) + " table=taglist"},
      {{"export", "filetag", "-"}, kind(CommandKind::kExport) + " table=filetag file=-"},
      {{"export", "filetag", "out.txt"}, kind(CommandKind::kExport) + " table=filetag file=out.txt"},
      {{"--help"}, kind(CommandKind::kHelp)},
      {{"tag", "--help"}, kind(CommandKind::kHelp) + " help=tag"},
      {{"--help", "export", "filetag"}, kind(CommandKind::kHelp) + " help=export"},
      // usage errors
      {{}, "error: no command given"},
      {{"tagz", "f"}, "error: unknown command \"tagz\""},
      {{"tags"}, "error: tags needs at least one PATH"},
      {{"tags", "--bogus", "f"}, "error: unknown option --bogus"},
      {{"tag", "f"}, "error: tag needs --set TAGS or --add TAGS"},
      {{"tag", "--set", "a", "--add", "b", "f"}, "error: --add cannot go with --set"},
      {{"tag", "--remove", "a", "f"}, "error: tag does not take --remove"},
      {{"tag", "--set"}, "error: --set needs a comma-separated list of tags"},
      {{"tag", "--set", "a,,b", "f"}, "error: empty tag in \"a,,b\""},
      {{"tag", "--set", "a+b", "f"}, "error: tag \"a+b\" holds \"+\""},
      {{"tag", "--add", "a", "--all", "f"}, "error: --all cannot go with --add"},
      {{"untag", "f"}, "error: untag needs --remove TAGS or --all"},
      {{"untag", "--all", "--create", "f"}, "error: untag does not take --create"},
      {{"untag", "--set", "a", "f"}, "error: untag does not take --set"},
      {{"tags", "-r", "d"}, "error: tags does not take -r"},
      {{"tags", "--all", "d"}, "error: tags does not take --all"},
      {{"tree", "extra"}, "error: tree takes no argument, got \"extra\""},
      {{"repair"}, "error: repair needs exactly one FOLDER"},
      {{"repair", "a", "b"}, "error: repair needs exactly one FOLDER"},
      {{"export"}, "error: export needs taglist or filetag"},
      {{"export", "tags"}, "error: export: no table \"tags\""},
      {{"export", "taglist", "a", "b"}, "error: export needs taglist or filetag"},
      {{"--password-file"}, "error: --password-file needs a file name"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The line is joined with spaces only to label failures.
    for (const std::string& argument : c.line) line += argument + " ";
    const std::string got = Parse(c.line);
    // Error rows match by prefix, so a message may carry more words after the ones expected;
    // command rows must match exactly.
    if (c.expected.starts_with("error: ")) {
      EXPECT_TRUE(got.starts_with(c.expected)) << "line: " << line << "\n got: " << got;
    } else {
      EXPECT_EQ(got, c.expected) << "line: " << line;
    }
  }
}

TEST(ParseArgumentsTest, OnlyTaggingAndRepairChangeTables) {
  // These five kinds must report that they change tables; the six below must not.
  for (CommandKind kind : {CommandKind::kTagSet, CommandKind::kTagAdd, CommandKind::kUntagRemove,
                           CommandKind::kUntagAll, CommandKind::kRepair}) {
    EXPECT_TRUE(ChangesTables(kind)) << static_cast<int>(kind);
  }
  for (CommandKind kind : {CommandKind::kHelp, CommandKind::kTags, CommandKind::kTree, CommandKind::kRank,
                           CommandKind::kCheck, CommandKind::kExport}) {
    EXPECT_FALSE(ChangesTables(kind)) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace vellumark::cli
