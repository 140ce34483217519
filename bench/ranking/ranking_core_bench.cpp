// The ranking's portable core beside the shell's way of counting words, in the same run on the same
// tag list texts: `tr '+' '\n' | sort | uniq -c` over the joined texts in a file, and the core's
// count and order of the same texts in memory. Both counts are compared tag by tag, so a wrong
// answer cannot pass for a fast one. Reading the texts out of the record store is timed apart.
//
//   ranking_core_bench [--dir DIR] [--tags N] [--records N] [--runs R]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "ranking/ranking_data.h"
#include "search/ranking.h"
#include "store/record_store.h"

namespace vellumark::bench {
namespace {

struct Options {
  std::string directory = ".";
  int tags = 10000;
  int records = 1000000;
  int runs = 3;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--dir") options.directory = argv[i + 1];
    if (flag == "--tags") options.tags = std::atoi(argv[i + 1]);
    if (flag == "--records") options.records = std::atoi(argv[i + 1]);
    if (flag == "--runs") options.runs = std::atoi(argv[i + 1]);
  }
  return options;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "ranking_core_bench: %s\n", what.c_str());
  std::exit(1);
}

// "  count tag" lines of uniq -c; the empty piece after a final newline is not a tag.
std::map<std::string, std::uint64_t> ReadUniqCounts(const std::string& path) {
  std::map<std::string, std::uint64_t> counts;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = line.find_first_not_of(' ');
    const std::size_t space = line.find(' ', at);
    if (at == std::string::npos || space == std::string::npos) continue;
    counts[line.substr(space + 1)] = std::stoull(line.substr(at, space - at));
  }
  return counts;
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  using namespace vellumark;
  using namespace vellumark::bench;
  const Options options = Parse(argc, argv);

  Stopwatch setup;
  const RankingTables tables = MakeRankingTables(options.tags, options.records);
  search::RankingTexts texts;
  for (const std::string& text : tables.tag_lists) texts.joined_tag_lists += text;
  texts.tags = tables.tags;
  const std::string joined_path = options.directory + "/ranking_tag_lists.txt";
  const std::string uniq_path = options.directory + "/ranking_uniq.txt";
  {
    std::ofstream out(joined_path, std::ios::binary | std::ios::trunc);
    out.write(texts.joined_tag_lists.data(), static_cast<std::streamsize>(texts.joined_tag_lists.size()));
    if (!out) Fail("cannot write " + joined_path);
  }
  std::printf("set-up: %d tags, %d records, %zu bytes of tag list texts in %.1f s\n", options.tags,
              options.records, texts.joined_tag_lists.size(), setup.Seconds());

  const std::string command =
      "LC_ALL=C tr '+' '\\n' < '" + joined_path + "' | LC_ALL=C sort | uniq -c > '" + uniq_path + "'";
  std::printf("anchor: %s\n", command.c_str());
  std::vector<double> anchor, count, order, stepped;
  std::vector<search::RankingRow> rows;
  for (int run = 0; run < options.runs; ++run) {
    Stopwatch watch;
    if (std::system(command.c_str()) != 0) Fail("the anchor command failed");
    anchor.push_back(watch.Seconds());

    watch.Restart();
    rows = search::CountTags(texts);
    count.push_back(watch.Seconds());
    watch.Restart();
    search::RankOrder(rows);
    order.push_back(watch.Seconds());

    // As the window runs it: in steps of 64 KiB of text or rows, with a look at the clock between.
    search::RankingTexts copy = texts;
    watch.Restart();
    search::Ranking ranking(std::move(copy));
    while (!ranking.done()) {
      ranking.Step(1 << 16);
      (void)watch.Seconds();
    }
    const std::vector<search::RankingRow> stepped_rows = ranking.TakeRows();
    stepped.push_back(watch.Seconds());
    if (stepped_rows != rows) Fail("the stepped ranking differs from the one done at once");
    std::printf("run %d: anchor %.3f s; core count %.4f s + order %.4f s = %.4f s (%.1fx); in steps %.4f s\n",
                run + 1, anchor.back(), count.back(), order.back(), count.back() + order.back(),
                anchor.back() / (count.back() + order.back()), stepped.back());
  }

  const std::map<std::string, std::uint64_t> uniq = ReadUniqCounts(uniq_path);
  std::size_t checked = 0;
  for (const search::RankingRow& row : rows) {
    const auto found = uniq.find(row.tag);
    if ((found == uniq.end() ? 0 : found->second) != row.count) Fail("the counts differ for a tag");
    ++checked;
  }
  std::size_t distinct_counts = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    distinct_counts += i == 0 || rows[i].count != rows[i - 1].count;
  std::printf(
      "counts agree with uniq -c for all %zu tags; %zu distinct counts, most used %llu, least used %llu\n",
      checked, distinct_counts, rows.empty() ? 0ull : static_cast<unsigned long long>(rows.front().count),
      rows.empty() ? 0ull : static_cast<unsigned long long>(rows.back().count));

  // Reading the texts out of the tables, before any counting: the part the window cannot interrupt.
  {
    const std::string data = options.directory + "/ranking_tables";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    store::RecordStore writer;
    if (!WriteRankingTables(writer, data, tables)) Fail("cannot write the tables");
    writer.CloseAll();
    store::RecordStore reader;
    if (reader.OpenTable(data + "/taglist.edb") != store::Status::kOk ||
        reader.OpenTable(data + "/filetag.edb") != store::Status::kOk) {
      Fail("cannot open the tables");
    }
    std::vector<double> reads;
    for (int run = 0; run < options.runs; ++run) {
      Stopwatch watch;
      const search::RankingTexts read = search::ReadRankingTexts(reader);
      reads.push_back(watch.Seconds());
      if (read.joined_tag_lists != texts.joined_tag_lists || read.tags != texts.tags)
        Fail("read other texts");
    }
    std::printf("reading both tables' texts from the store: median %.4f s\n", Median(reads));
    reader.CloseAll();
    std::filesystem::remove_all(data);
  }

  const double core = Median(count) + Median(order);
  std::printf(
      "median of %d runs: anchor %.3f s, core %.4f s (count %.4f + order %.4f): core %.1f times faster\n",
      options.runs, Median(anchor), core, Median(count), Median(order), Median(anchor) / core);
  std::remove(joined_path.c_str());
  std::remove(uniq_path.c_str());
  return 0;
}
