/*
 * Turns the argument list into a Command in two stages. The Parser's loop reads each argument
 * once, sorting options (anything longer than one character that starts with '-', until "--") into
 * flags and values. Every other argument becomes either the command name, if it is the first, or a
 * positional, so options may stand before or after the name. After the loop, Parse checks the
 * name, then the mode and its tags, then which options the command allows, and finally the
 * positionals; the first problem found is the one returned as a UsageError.
 */
#include "cli/parse_arguments.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vellumark::cli {

namespace {

struct CommandName {
  std::string_view name;
  CommandKind kind;  // tag and untag take their final kind from --set/--add or --remove/--all
};
// The command names the parser accepts; a name found here also becomes the help topic under
// --help.
constexpr CommandName kCommands[] = {
    {"tags", CommandKind::kTags},   {"tag", CommandKind::kTagSet},    {"untag", CommandKind::kUntagRemove},
    {"tree", CommandKind::kTree},   {"rank", CommandKind::kRank},     {"repair", CommandKind::kRepair},
    {"check", CommandKind::kCheck}, {"export", CommandKind::kExport}, {"files", CommandKind::kFiles},
    {"dupes", CommandKind::kDupes},
};

UsageError Error(std::string message) { return UsageError{std::move(message)}; }

// Tags are split at commas; an empty piece would be the empty tag, which every text contains, so it
// is refused rather than stored. A tag named twice is kept once.
std::optional<std::string> SplitTags(std::string_view text, std::vector<std::string>& tags) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Catches leading, trailing and doubled commas: "a,,b" gives an empty second piece, and the
    // whole list is refused.
    if (piece.empty()) return "empty tag in \"" + std::string(text) + "\"";
    if (piece.find('+') != std::string_view::npos) {
      return "tag \"" + std::string(piece) + "\" holds \"+\", which separates tags in the stored text";
    }
    // Each piece is compared with every tag already kept, so "a,b,a" stores "a" and "b".
    if (std::find(tags.begin(), tags.end(), piece) == tags.end()) tags.emplace_back(piece);
    // A piece with no comma after it runs to the end of the text, so it is the last one: "a,b"
    // yields "a", then "b", then stops.
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

class Parser {
 public:
  explicit Parser(std::span<const std::string> arguments) : arguments_(arguments) {}

  ParsedCommand Parse() {
    std::optional<std::string_view> name;
    std::string_view mode;  // --set, --add, --remove or --all
    std::string_view mode_tags;
    bool help = false;
    bool options_ended = false;
    std::vector<std::string> positionals;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string_view argument = arguments_[next_++];
      // A lone "-" is not an option, so "export filetag -" keeps it as the FILE; after "--" even
      // "-r" is taken as a path.
      const bool option = !options_ended && argument.size() > 1 && argument[0] == '-';
      if (!option) {
        if (!name) {
          // The first non-option is the command name wherever it stands: in "-r tag --add a x", -r
          // is a flag, tag the name, a the tag list and x a path.
          name = argument;
        } else {
          positionals.emplace_back(argument);
        }
        continue;
      }
      if (argument == "--") {
        options_ended = true;
      } else if (argument == "--help" || argument == "-h") {
        help = true;
      } else if (argument == "--cp936") {
        command_.output.cp936 = true;
      } else if (argument == "-0") {
        command_.output.nul_ends = true;
      } else if (argument == "-r") {
        command_.recursive = true;
      } else if (argument == "--create") {
        command_.create = true;
      } else if (argument == "--existing") {
        command_.existing = true;
      } else if (argument == "--tagged") {
        command_.tagged = true;
      } else if (argument == "--password-file") {
        const std::optional<std::string_view> file = Value(argument);
        if (!file) return Error("--password-file needs a file name");
        command_.password_file = std::string(*file);
      } else if (argument == "--set" || argument == "--add" || argument == "--remove" ||
                 argument == "--all") {
        // Only one mode per command line: "--set a --add b" is refused.
        if (!mode.empty()) {
          return Error(std::string(argument) + " cannot go with " + std::string(mode) + ": give one of them");
        }
        mode = argument;
        // --all takes no value; the other modes consume the next argument as it stands, even one
        // beginning with '-'.
        if (argument != "--all") {
          const std::optional<std::string_view> tags = Value(argument);
          if (!tags) return Error(std::string(argument) + " needs a comma-separated list of tags");
          mode_tags = *tags;
        }
      } else {
        return Error("unknown option " + std::string(argument) + " (see --help)");
      }
    }
    if (!name) {
      // "--help" with no command returns the default Command, kind kHelp with an empty topic,
      // which prints the whole program's help.
      if (help) return command_;
      return Error("no command given (see --help)");
    }
    const auto known = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandName& entry) { return entry.name == *name; });
    // An unknown name is refused even with --help, so "foo --help" is an error rather than help.
    if (known == std::end(kCommands))
      return Error("unknown command \"" + std::string(*name) + "\" (see --help)");
    if (help) {
      // The kind stays kHelp, and the options and positionals given with the command are not
      // checked.
      command_.help_topic = std::string(*name);
      return command_;
    }
    command_.kind = known->kind;
    if (std::optional<UsageError> wrong = CheckMode(*name, mode, mode_tags)) return *wrong;
    if (std::optional<UsageError> wrong = CheckOptions(*name)) return *wrong;
    return TakePositionals(*name, std::move(positionals));
  }

 private:
  // The argument after an option that takes one.
  std::optional<std::string_view> Value(std::string_view) {
    // Advances next_ past the value, so the loop does not read it again as an argument of its own.
    if (next_ >= arguments_.size()) return std::nullopt;
    return arguments_[next_++];
  }

  std::optional<UsageError> CheckMode(std::string_view name, std::string_view mode, std::string_view tags) {
    const bool tagging = name == "tag";
    const bool untagging = name == "untag";
    if (!tagging && !untagging) {
      if (!mode.empty()) return Error(std::string(name) + " does not take " + std::string(mode));
      return std::nullopt;
    }
    if (tagging) {
      if (mode.empty()) return Error("tag needs --set TAGS or --add TAGS");
      if (mode != "--set" && mode != "--add") return Error("tag does not take " + std::string(mode));
      // The kind taken from the name table is only a placeholder for tag and untag; the mode picks
      // the real one here and below.
      command_.kind = mode == "--set" ? CommandKind::kTagSet : CommandKind::kTagAdd;
    } else {
      if (mode.empty()) return Error("untag needs --remove TAGS or --all");
      if (mode != "--remove" && mode != "--all") return Error("untag does not take " + std::string(mode));
      command_.kind = mode == "--all" ? CommandKind::kUntagAll : CommandKind::kUntagRemove;
    }
    // --all has no tag list, so command_.tags stays empty for it.
    if (mode == "--all") return std::nullopt;
    if (std::optional<std::string> wrong = SplitTags(tags, command_.tags)) return Error(*wrong);
    return std::nullopt;
  }

  std::optional<UsageError> CheckOptions(std::string_view name) {
    // Every flag is accepted while parsing any command and refused here for the commands it does
    // not belong to.
    const bool changes_files = name == "tag" || name == "untag";
    if (command_.recursive && !changes_files) return Error(std::string(name) + " does not take -r");
    if (command_.create && name != "tag") return Error(std::string(name) + " does not take --create");
    if (command_.existing && name != "files") return Error(std::string(name) + " does not take --existing");
    if (command_.tagged && name != "dupes") return Error(std::string(name) + " does not take --tagged");
    return std::nullopt;
  }

  ParsedCommand TakePositionals(std::string_view name, std::vector<std::string> positionals) {
    const std::string command(name);
    switch (command_.kind) {
      case CommandKind::kTags:
      case CommandKind::kTagSet:
      case CommandKind::kTagAdd:
      case CommandKind::kUntagRemove:
      case CommandKind::kUntagAll:
        if (positionals.empty()) return Error(command + " needs at least one PATH");
        break;
      case CommandKind::kTree:
      case CommandKind::kRank:
      case CommandKind::kCheck:
        if (!positionals.empty())
          return Error(command + " takes no argument, got \"" + positionals[0] + "\"");
        break;
      case CommandKind::kRepair:
        if (positionals.size() != 1) return Error("repair needs exactly one FOLDER");
        break;
      case CommandKind::kExport:
        // One or two positionals: the table name, then an optional FILE; with only one,
        // export_file stays empty, which means standard output.
        if (positionals.empty() || positionals.size() > 2)
          return Error("export needs taglist or filetag, then FILE or -");
        if (positionals[0] != "taglist" && positionals[0] != "filetag") {
          return Error("export: no table \"" + positionals[0] + "\" (taglist or filetag)");
        }
        command_.table = positionals[0];
        if (positionals.size() == 2) command_.export_file = positionals[1];
        // Export and files return here, so paths stays empty for them.
        return command_;
      case CommandKind::kFiles:
        // A query given as several words, unquoted, reads as the same words in one argument.
        if (positionals.empty()) return Error("files needs a QUERY, e.g. files \"a and not b\"");
        // An unquoted "files a and not b" arrives as four words and is joined back into "a and not
        // b".
        for (const std::string& word : positionals) {
          if (!command_.query.empty()) command_.query += ' ';
          command_.query += word;
        }
        return command_;
      case CommandKind::kDupes:
        if (positionals.empty()) return Error("dupes needs at least one FOLDER");
        break;
      case CommandKind::kHelp:
        break;
    }
    command_.paths = std::move(positionals);
    return command_;
  }

  std::span<const std::string> arguments_;
  std::size_t next_ = 0;
  Command command_;
};

}  // namespace

// Tag and untag in every mode, and repair, write records; every other command only reads.
bool ChangesTables(CommandKind kind) {
  return kind == CommandKind::kTagSet || kind == CommandKind::kTagAdd || kind == CommandKind::kUntagRemove ||
         kind == CommandKind::kUntagAll || kind == CommandKind::kRepair;
}

// Each call builds a fresh Parser, so no state is carried from one command line to the next.
ParsedCommand ParseArguments(std::span<const std::string> arguments) { return Parser(arguments).Parse(); }

}  // namespace vellumark::cli
