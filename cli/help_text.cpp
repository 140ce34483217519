/*
 * Builds the --help text from a fixed table of per-command entries and a common block of options.
 * HelpText starts with the usage line, then appends the entry of every topic whose name matches,
 * or of all topics when none is asked for. It ends with the common options and exit codes, so
 * every help text, whole or for one command, carries the same footer.
 */
#include "cli/help_text.h"

namespace vellumark::cli {

namespace {

// Appended last to every help text, whatever the topic; the exit codes listed here are the values
// in cli/exit_code.h.
constexpr std::string_view kCommon =
    "Options of every command:\n"
    "  --password-file FILE  read the tables' password from FILE (UTF-8, first line), e.g.\n"
    "                        vellumark-cli --password-file pw.txt tree\n"
    "  --cp936               print the stored code page 936 bytes, e.g. vellumark-cli --cp936 rank\n"
    "  -0                    end each output line with NUL, e.g. vellumark-cli -0 tags *.jpg\n"
    "  --help                this text; COMMAND --help for one command\n"
    "An encrypted table's password is asked for on the console unless --password-file names it.\n"
    "Exit: 0 done, 1 nothing found, 2 usage error or failure.\n";

struct Topic {
  std::string_view name;
  std::string_view text;
};

// The order here is the order of the whole program's help. An entry's name is compared with the
// help_topic the parser stores, so it must equal the command name in the parser's table; "tag" and
// "untag" each cover two modes in one entry.
constexpr Topic kTopics[] = {
    {"tags",
     "tags PATH...   the tags of each file (by content) or folder, one line \"PATH<TAB>TAGS\"\n"
     "  e.g. vellumark-cli tags C:\\photos\\a.jpg C:\\photos\n"},
    {"tag",
     "tag --set TAGS PATH...   give the paths exactly these tags (comma-separated)\n"
     "tag --add TAGS PATH...   add these tags to the ones the paths have\n"
     "  -r        tag the files under a folder instead of the folder itself\n"
     "  --create  add tags missing from the tag tree at its top level\n"
     "  e.g. vellumark-cli tag --add 旅行,2023 -r C:\\photos\n"},
    {"untag",
     "untag --remove TAGS PATH...   take these tags off the paths\n"
     "untag --all PATH...           forget every tag of the paths\n"
     "  -r   untag the files under a folder instead of the folder itself\n"
     "  e.g. vellumark-cli untag --remove 2023 C:\\photos\\a.jpg\n"},
    {"tree", "tree   the tag tree, two spaces of indent a level\n  e.g. vellumark-cli tree\n"},
    {"rank",
     "rank   every tag with the number of records using it, most used first\n  e.g. vellumark-cli rank\n"},
    {"repair",
     "repair FOLDER   find files whose recorded path is gone under FOLDER by content, and record\n"
     "                their new paths; prints \"OLD<TAB>NEW\"\n"
     "  e.g. vellumark-cli repair D:\\archive\n"},
    {"check",
     "check   read every record of both tables and report the damaged ones; changes nothing\n"
     "  e.g. vellumark-cli check\n"},
    {"files",
     "files QUERY   the paths whose tags match QUERY, in table order\n"
     "  terms joined by and (or a space), or, not and parentheses; a term matches as the\n"
     "  window's search does, =TERM only a whole tag; quote a term holding spaces\n"
     "  --existing  leave out paths that are not on disk\n"
     "  e.g. vellumark-cli files \"报告 and (工作 or =家庭) and not 草稿\"\n"},
    {"dupes",
     "dupes FOLDER...   groups of files with identical content under the folders, each path with\n"
     "  the tags of its content; groups are separated by an empty line\n"
     "  --tagged  only groups whose content carries tags\n"
     "  e.g. vellumark-cli dupes --tagged D:\\photos E:\\backup\n"},
    {"export",
     "export taglist|filetag [FILE|-]   the table as text, as the window's export writes it; - or no\n"
     "                                  FILE writes to standard output\n"
     "  e.g. vellumark-cli export filetag tags.txt\n"},
};

}  // namespace

std::string HelpText(std::string_view topic) {
  std::string text = "Usage: vellumark-cli [OPTIONS] COMMAND [ARGUMENTS]\n";
  for (const Topic& entry : kTopics) {
    // With an empty topic every entry passes; with "tag" only that one does, so "tag --help"
    // prints the usage line, the tag entry and the common block. A name matching no entry leaves
    // just the usage line and the common block.
    if (topic.empty() || entry.name == topic) text += entry.text;
  }
  text += kCommon;
  return text;
}

}  // namespace vellumark::cli
