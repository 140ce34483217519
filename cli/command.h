#pragma once
// One command line of the console program as a value: which command, its tags, paths and options.
// Texts are code page 936 bytes, as everywhere inside the program.

#include <string>
#include <variant>
#include <vector>

namespace vellumark::cli {

enum class CommandKind {
  kHelp,         // --help, alone or after a command name
  kTags,         // tags PATH...
  kTagSet,       // tag --set TAGS PATH...
  kTagAdd,       // tag --add TAGS PATH...
  kUntagRemove,  // untag --remove TAGS PATH...
  kUntagAll,     // untag --all PATH...
  kTree,
  kRank,
  kRepair,  // repair FOLDER
  kCheck,
  kExport,  // export taglist|filetag [FILE|-]
  kFiles,   // files QUERY
  kDupes,   // dupes FOLDER...
};

struct OutputOptions {
  bool cp936 = false;     // the stored bytes instead of UTF-8 or the console's wide characters
  bool nul_ends = false;  // each output line (a path and what follows it) ends with NUL instead of a newline
};

struct Command {
  CommandKind kind = CommandKind::kHelp;
  std::string help_topic;         // for kHelp: the command asked about, empty for the whole program
  std::vector<std::string> tags;  // split at commas, each once, in the order given
  std::vector<std::string> paths;
  bool recursive = false;   // -r: a folder's files, not the folder itself
  bool create = false;      // --create: tags missing from the tag tree are added at the top level
  std::string table;        // export: "taglist" or "filetag"
  std::string export_file;  // export: empty or "-" for standard output
  std::string query;         // files: the query, its words joined by single spaces
  bool existing = false;     // files --existing: only paths that are on disk
  bool tagged = false;       // dupes --tagged: only groups whose content carries tags
  std::string password_file;
  OutputOptions output;
};

// A command line that names no valid command: the one-line message says what is wrong with it.
struct UsageError {
  std::string message;
};

using ParsedCommand = std::variant<Command, UsageError>;

// Whether the command changes a table, and so opens them for writing and refuses while another
// program writes them.
bool ChangesTables(CommandKind kind);

}  // namespace vellumark::cli
