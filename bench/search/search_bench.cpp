// The search by tags over a file-tag table of a million records, beside grep -F over the same tag
// list texts, one per line, in the same run: one, two and three search tags, grep chained once per
// tag as a user would (grep -F t1 file | grep -F t2 | grep -F t3), in the C locale.
//
//   search_bench [--dir DIR] [--records N] [--rounds R] [--no-grep]
//
// The table file and the text file go to DIR (default "."). Each case runs R times (default 5) and
// the median time is reported, with the fastest beside it and (natively) the median processor time,
// which a busy machine disturbs less. grep is not run in the Windows build, or with --no-grep.
//
// Records: tag list texts of 1 to 8 distinct tags drawn from a vocabulary of 2,000 Chinese tags of 2
// to 4 characters (GB2312 code points, code page 936 bytes), the tags drawn with a Zipf law as real
// tags are used, paths like C:\文件\0000123.txt. Everything follows from a fixed seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <iconv.h>
#include <sys/resource.h>
#include <time.h>
#endif

#include "actions/program_files.h"
#include "actions/store_table.h"
#include "cli/exit_code.h"
#include "cli/parse_arguments.h"
#include "cli/run_command.h"
#include "common/stopwatch.h"
#include "platform/file_operations.h"
#include "platform/folder_walker.h"
#include "platform/text_files.h"
#include "search/tag_list_text.h"
#include "search/tag_search.h"
#include "store/record_store.h"
#include "store/schemas.h"

namespace vellumark::bench {
namespace {

namespace fs = std::filesystem;
using store::RecordStore;
using store::Status;

constexpr int kVocabulary = 2000;
constexpr int kMostTagsPerRecord = 8;
// The searched tags by their rank of use: the 10th most used one alone (about one record in
// twenty), then with the 2nd, then with the 5th as well.
constexpr int kSearchRanks[] = {9, 1, 4};

struct Options {
  std::string directory = ".";
  std::uint32_t records = 1000000;
  int rounds = 5;
  bool grep = true;
};

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

// One GB2312 hanzi of the first level: rows 0xB0 to 0xD7, cells 0xA1 to 0xFE (row 0xD7 ends at 0xF9).
void AppendHanzi(Random& random, std::string& out) {
  const auto lead = static_cast<unsigned char>(0xB0 + random.Below(0xD7 - 0xB0 + 1));
  const auto trail = static_cast<unsigned char>(0xA1 + random.Below((lead == 0xD7 ? 0xF9 : 0xFE) - 0xA1 + 1));
  out += static_cast<char>(lead);
  out += static_cast<char>(trail);
}

// Distinct tags in order of use: the first is the most used.
std::vector<std::string> MakeVocabulary(Random& random) {
  std::vector<std::string> tags;
  while (tags.size() < kVocabulary) {
    std::string tag;
    const std::uint32_t characters = 2 + random.Below(3);
    for (std::uint32_t i = 0; i < characters; ++i) AppendHanzi(random, tag);
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

struct Records {
  std::vector<std::string> vocabulary;
  std::vector<std::string> tag_texts;
  std::vector<std::string> paths;
};

Records MakeRecords(std::uint32_t count) {
  Random random(20240601);
  Records records;
  records.vocabulary = MakeVocabulary(random);
  // Zipf law with exponent 1: the tag of rank r is used in proportion to 1 / (r + 1).
  std::vector<double> cumulative(kVocabulary);
  double sum = 0;
  for (int r = 0; r < kVocabulary; ++r) cumulative[r] = sum += 1.0 / (r + 1);
  records.tag_texts.reserve(count);
  records.paths.reserve(count);
  std::vector<std::string> tags;
  std::vector<int> ranks;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t n = 1 + random.Below(kMostTagsPerRecord);
    ranks.clear();
    while (ranks.size() < n) {
      const double u = random.Unit() * sum;
      const int rank =
          static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
      if (rank < kVocabulary && std::find(ranks.begin(), ranks.end(), rank) == ranks.end())
        ranks.push_back(rank);
    }
    tags.clear();
    for (int rank : ranks) tags.push_back(records.vocabulary[rank]);
    records.tag_texts.push_back(search::BuildTagListText(tags));
    char path[32];
    std::snprintf(path, sizeof(path), "C:\\\xCE\xC4\xBC\xFE\\%07u.txt", static_cast<unsigned>(i));
    records.paths.emplace_back(path);  // C:\文件\0000123.txt
  }
  return records;
}

std::string HashText(std::uint32_t index) {
  Random random(0x5eedULL + index);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = random.Next();
    for (int i = 0; i < 16; ++i, bits >>= 4) text += kDigits[bits & 15];
  }
  return text;
}

// A tag for the terminal: UTF-8 natively, escapes of its code page 936 bytes otherwise.
std::string Printable(const std::string& tag) {
#ifndef _WIN32
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in = tag;
    std::string out(tag.size() * 3, '\0');
    char* in_p = in.data();
    char* out_p = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (ok) return out.substr(0, out.size() - out_left);
  }
#endif
  std::string text;
  char escape[8];
  for (unsigned char c : tag) {
    std::snprintf(escape, sizeof(escape), "\\x%02X", c);
    text += escape;
  }
  return text;
}

// Processor seconds (user and system) of this process, or of its ended children; 0 where not known.
double ProcessorSeconds(bool children) {
#ifndef _WIN32
  if (!children) {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
#else
  (void)children;
  return 0;
#endif
}

struct Timing {
  double median = 0;  // wall-clock seconds
  double fastest = 0;
  double processor = 0;  // median processor seconds: on a busy machine, less disturbed than wall time
};

template <typename Work>
Timing TimeRounds(int rounds, bool children, Work&& work) {
  std::vector<double> seconds;
  std::vector<double> processor;
  for (int i = 0; i < rounds; ++i) {
    const double processor_before = ProcessorSeconds(children);
    Stopwatch stopwatch;
    work();
    seconds.push_back(stopwatch.Seconds());
    processor.push_back(ProcessorSeconds(children) - processor_before);
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(processor.begin(), processor.end());
  return {seconds[seconds.size() / 2], seconds.front(), processor[processor.size() / 2]};
}

void PrintTiming(const char* who, const Timing& timing) {
  std::printf("  %s: %.4f s median, %.4f s fastest", who, timing.median, timing.fastest);
#ifndef _WIN32
  std::printf(", %.4f s processor (median)", timing.processor);
#endif
}

bool Check(Status status, const char* what) {
  if (status == Status::kOk) return true;
  std::printf("%s failed: %s\n", what, store::StatusName(status));
  return false;
}

bool BuildTable(const std::string& path, const Records& records) {
  std::error_code ignored;
  fs::remove(path, ignored);
  RecordStore store;
  if (!Check(store.CreateTable(path, store::FileTagTableFields()), "create")) return false;
  if (!Check(store.OpenTable(path), "open")) return false;
  Stopwatch stopwatch;
  {
    RecordStore::Batch batch(store);
    for (std::size_t i = 0; i < records.paths.size(); ++i) {
      if (!store.Add({HashText(static_cast<std::uint32_t>(i)), records.paths[i], records.tag_texts[i]})) {
        return Check(store.last_status(), "add");
      }
    }
    if (!Check(batch.Commit(), "commit")) return false;
  }
  ReportRate("table built (one batch)", static_cast<double>(records.paths.size()), stopwatch.Seconds());
  return true;
}

std::uint64_t CountLines(const std::string& path);

// Counts the lines the command prints and keeps nothing, as a pipe into wc -l would.
class CountingOutput final : public cli::Output {
 public:
  void Text(std::string_view text) override {
    lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  void Bytes(std::string_view) override {}
  void Error(std::string_view line) override {
    std::printf("  error: %.*s\n", static_cast<int>(line.size()), line.data());
  }
  std::size_t lines = 0;
};

// The command needs no file system for a query without --existing; these refuse everything.
class NoFileOperations final : public platform::FileOperations {
 public:
  bool Exists(std::string_view) override { return false; }
  bool IsFolder(std::string_view) override { return false; }
  bool CopyReplacing(std::string_view, std::string_view) override { return false; }
  bool MoveNoReplace(std::string_view, std::string_view) override { return false; }
};
class NoFolderWalker final : public platform::FolderWalker {
 public:
  platform::FolderListing ListFiles(std::string_view, const platform::WalkStep&) override { return {}; }
};
class NoTextFiles final : public platform::TextFiles {
 public:
  std::unique_ptr<platform::TextFile> OpenForWriting(std::string_view) override { return nullptr; }
};

// The command line tool's files command with "T1 and T2 and not T3", in this process over the open
// table, beside the grep chain a user would type for the same question.
void CompareQuery(RecordStore& store, const Records& records, const Options& options, bool grep,
                  const std::string& lines_path, const std::string& grep_out) {
  const std::string& t1 = records.vocabulary[kSearchRanks[0]];
  const std::string& t2 = records.vocabulary[kSearchRanks[1]];
  const std::string& t3 = records.vocabulary[kSearchRanks[2]];
  const std::string query = "\"" + t1 + "\" and \"" + t2 + "\" and not \"" + t3 + "\"";
  std::printf(
      "\n== query T1 and T2 and not T3\n$ vellumark-cli files \"T1 and T2 and not T3\"   [in this process, "
      "%d rounds]\n",
      options.rounds);
  std::fflush(stdout);
  actions::StoreTables handles(store);
  const actions::ProgramFiles paths = actions::ProgramFilesIn(".");
  NoFileOperations file_ops;
  NoFolderWalker walker;
  NoTextFiles text_files;
  CountingOutput out;
  cli::Environment env{.tables = handles.tables(),
                       .paths = paths,
                       .file_ops = file_ops,
                       .walker = walker,
                       .text_files = text_files,
                       .out = out};
  const cli::ParsedCommand parsed = cli::ParseArguments(std::vector<std::string>{"files", query});
  std::size_t matches = 0;
  int exit = cli::kExitFailed;
  const Timing ours = TimeRounds(options.rounds, false, [&] {
    out.lines = 0;
    exit = cli::RunCommand(std::get<cli::Command>(parsed), env);
    matches = out.lines;
  });
  PrintTiming("ours", ours);
  std::printf(", %zu paths (exit %d)\n", matches, exit);
  if (!grep) return;
#ifndef _WIN32
  setenv("T1", t1.c_str(), 1);
  setenv("T2", t2.c_str(), 1);
  setenv("T3", t3.c_str(), 1);
#endif
  const std::string full = "LC_ALL=C grep -F \"$T1\" " + lines_path +
                           " | LC_ALL=C grep -F \"$T2\" | LC_ALL=C grep -v -F \"$T3\" > " + grep_out;
  std::printf("$ %s   [%d rounds]\n", full.c_str(), options.rounds);
  std::fflush(stdout);
  const Timing theirs = TimeRounds(options.rounds, true, [&] { (void)std::system(full.c_str()); });
  PrintTiming("grep", theirs);
  std::printf(", %llu lines\n", static_cast<unsigned long long>(CountLines(grep_out)));
  std::printf("  ours/grep: %.2f (median), %.2f (fastest), %.2f (processor)\n", ours.median / theirs.median,
              ours.fastest / theirs.fastest, ours.processor / theirs.processor);
  std::fflush(stdout);
}

bool WriteLines(const std::string& path, const Records& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& text : records.tag_texts) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.put('\n');
  }
  return static_cast<bool>(out);
}

std::uint64_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t lines = 0;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    lines += static_cast<std::uint64_t>(std::count(buffer, buffer + in.gcount(), '\n'));
  }
  return lines;
}

int Run(const Options& options) {
  fs::create_directories(options.directory);
  const std::string table_path = (fs::path(options.directory) / "filetag.edb").string();
  const std::string lines_path = (fs::path(options.directory) / "tag_texts.txt").string();
  const std::string grep_out = (fs::path(options.directory) / "grep_out.txt").string();

  Stopwatch stopwatch;
  const Records records = MakeRecords(options.records);
  std::uint64_t text_bytes = 0;
  for (const std::string& text : records.tag_texts) text_bytes += text.size();
  std::printf("%u records generated in %.2f s: tag list texts of %.1f bytes on average (%.1f MB)\n",
              options.records, stopwatch.Seconds(), static_cast<double>(text_bytes) / options.records,
              text_bytes / 1e6);
  if (!BuildTable(table_path, records)) return 1;

  RecordStore store;
  stopwatch.Restart();
  if (!Check(store.OpenTable(table_path, true), "open")) return 1;
  std::printf("table opened read-only in %.2f s: %d records\n", stopwatch.Seconds(), store.RecordCount());

  bool grep = options.grep;
#ifdef _WIN32
  grep = false;
#endif
  if (grep) {
    if (!WriteLines(lines_path, records)) {
      std::printf("could not write %s\n", lines_path.c_str());
      return 1;
    }
    std::printf("tag list texts written one per line to %s\n", lines_path.c_str());
  }

  std::vector<std::string> search_tags;
  std::string command = "LC_ALL=C grep -F \"$T1\" ";
  command += lines_path;
  for (int rank : kSearchRanks) {
    const std::string& tag = records.vocabulary[rank];
    search_tags.push_back(tag);
    char variable[8];
    std::snprintf(variable, sizeof(variable), "T%zu", search_tags.size());
    if (search_tags.size() > 1) {
      command += " | LC_ALL=C grep -F \"$";
      command += variable;
      command += '"';
    }
#ifndef _WIN32
    setenv(variable, tag.c_str(), 1);
#endif
    std::printf("\n== %zu tag%s; %s = %s (rank %d of use)\n", search_tags.size(),
                search_tags.size() > 1 ? "s" : "", variable, Printable(tag).c_str(), rank + 1);

    std::size_t matches = 0;
    std::printf("$ SearchByTags(store, {");
    for (std::size_t i = 0; i < search_tags.size(); ++i) std::printf("%sT%zu", i > 0 ? ", " : "", i + 1);
    std::printf("})   [in this process, %d rounds]\n", options.rounds);
    std::fflush(stdout);
    const Timing ours =
        TimeRounds(options.rounds, false, [&] { matches = search::SearchByTags(store, search_tags).size(); });
    PrintTiming("ours", ours);
    std::printf(", %zu paths\n", matches);
    std::fflush(stdout);
    if (!grep) continue;

    std::string full = command;
    full += " > ";
    full += grep_out;
    std::printf("$ %s   [%d rounds]\n", full.c_str(), options.rounds);
    std::fflush(stdout);
    int status = 0;
    // The shell and every grep of the pipeline count, as they do for a user who types the command.
    const Timing theirs = TimeRounds(options.rounds, true, [&] { status = std::system(full.c_str()); });
    // grep exits with 1 when nothing matched; that is an answer, not a failure.
    const std::uint64_t lines = CountLines(grep_out);
    PrintTiming("grep", theirs);
    std::printf(", %llu lines%s\n", static_cast<unsigned long long>(lines),
                status == 0 || lines == 0 ? "" : " (grep failed)");
    std::printf("  ours/grep: %.2f (median), %.2f (fastest), %.2f (processor)\n", ours.median / theirs.median,
                ours.fastest / theirs.fastest, ours.processor / theirs.processor);
    if (lines != matches) {
      // grep knows no double-byte characters: it also counts a tag whose bytes straddle two characters.
      std::printf("  grep lines - our paths: %lld (matches beginning on a second byte)\n",
                  static_cast<long long>(lines) - static_cast<long long>(matches));
    }
    std::fflush(stdout);
  }
  CompareQuery(store, records, options, grep, lines_path, grep_out);
  return 0;
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  vellumark::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      options.directory = argv[++i];
    } else if (arg == "--records" && i + 1 < argc) {
      options.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-grep") {
      options.grep = false;
    } else {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--records N] [--rounds R] [--no-grep]\n", argv[0]);
      return 2;
    }
  }
  return vellumark::bench::Run(options);
}
