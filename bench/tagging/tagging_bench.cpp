// Tagging and searching in the real window under Wine, with `filetag` already large:
//  - one click gives two tags to 1,000 selected files of 1 to 99,999 bytes; the time runs from the
//    confirmation to the final message; beside it, the same work done again in its two parts: the
//    files' fingerprints alone, and the assignment of the records alone (one batch);
//  - one click searches all records for a tag that 100,000 of them carry; the time runs from the
//    click to the final message, with every match listed;
//  - the same tagging click in a program started again with its fingerprints one by one on the
//    window's thread, beside the first program's worker per core: the medians and their ratio.
//
//   tagging_bench [records] [files] [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "common/window_bench.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/parallel_fingerprints.h"
#include "store/file_tag_records.h"
#include "store/memory_tag_tree.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "win/program.h"
#include "win/controls/text_codec.h"

namespace {

using vellumark::bench::Median;

using namespace vellumark;
using Clock = bench::AnsweringDialogs::Clock;

constexpr char kMarkedTag[] = "重点";     // carried by every tenth record
constexpr int kVocabulary = 2000;

// Two-character tags from common characters: 2,000 different ones.
std::vector<std::string> Vocabulary() {
  const std::wstring characters =
      L"工作报告照片家庭旅行合同财务发票重要待办完成学习音乐视频设计客户项目归档草稿参考会议私密"
      L"资料文档图片年度季度月份计划总结";
  std::vector<std::string> tags;
  for (wchar_t a : characters) {
    for (wchar_t b : characters) {
      if (a == b) continue;
      std::string tag = app::To936(std::wstring{a, b}).value();
      if (tag == kMarkedTag) continue;
      tags.push_back(tag);
      if (static_cast<int>(tags.size()) == kVocabulary) return tags;
    }
  }
  return tags;
}

// A program directory whose `filetag` holds `records` records of 1 to 8 tags, and a tag table.
void MakeTables(const std::filesystem::path& dir, int records) {
  const std::string data = app::To936(dir.wstring()).value();
  std::filesystem::create_directories(dir / "data");
  store::RecordStore maker(store::StoreOptions{nullptr, 1000});
  if (maker.CreateTable(data + store::kTagTableFile, store::TagTableFields()) != store::Status::kOk ||
      maker.CreateTable(data + store::kFileTagTableFile, store::FileTagTableFields()) != store::Status::kOk) {
    bench::Fail("cannot create the tables");
  }
  maker.OpenTable(data + store::kTagTableFile);
  store::MemoryTagTree tree;
  for (const char* tag : {"工作", "报告", kMarkedTag}) tree.AddLast(store::kNoItem, tag);
  store::SaveTagTree(maker, tree);
  maker.OpenTable(data + store::kFileTagTableFile);
  const std::vector<std::string> vocabulary = Vocabulary();
  std::mt19937 rng(20261212);
  store::RecordStore::Batch batch(maker);
  for (int i = 0; i < records; ++i) {
    std::vector<std::string> tags;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int t = 0; t < count; ++t) tags.push_back(vocabulary[rng() % vocabulary.size()]);
    if (i % 10 == 0) tags[rng() % tags.size()] = kMarkedTag;
    std::string text;
    for (const std::string& tag : tags) text += tag + "+";
    char hash[33];
    std::snprintf(hash, sizeof hash, "%08x%08x%08x%08x", static_cast<unsigned>(i), static_cast<unsigned>(rng()),
                  static_cast<unsigned>(rng()), static_cast<unsigned>(rng()));
    if (!maker.Add({std::string(hash), "D:\\资料\\文件" + std::to_string(i) + ".doc", text})) bench::Fail("add failed");
  }
  if (batch.Commit() != store::Status::kOk) bench::Fail("commit failed");
}

// `count` files of 1 to 99,999 bytes, different contents.
std::vector<std::filesystem::path> MakeFiles(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  std::mt19937 rng(7);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < count; ++i) {
    const std::size_t size = 1 + rng() % 99999;
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    files.push_back(folder / (L"文件" + std::to_wstring(i) + L".bin"));
    FILE* out = _wfopen(files.back().c_str(), L"wb");
    if (!out) bench::Fail("cannot write a file");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  return files;
}

// Opens the folder of files to tag and ticks the two tags they get.
void GetReadyToTag(app::Program& program, const std::filesystem::path& dir) {
  if (!program.browser().OpenFolder((dir / L"待标记").wstring())) bench::Fail("cannot open the folder");
  program.tag_tree().view().SetChecked(0, true);
  program.tag_tree().view().SetChecked(1, true);
}

// Selects every file of the folder and clicks the tagging button; the seconds from the confirmation
// to the final message.
double TagAllFiles(app::Program& program, bench::AnsweringDialogs& dialogs) {
  HWND list = program.window().control(app::Control::文件框);
  SendMessageW(list, LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(SendMessageW(list, LB_GETCOUNT, 0, 0) - 1));
  dialogs.Clear();
  SendMessageW(program.window().control(app::Control::按钮_添加文件标签), BM_CLICK, 0, 0);
  bench::PumpMessages();
  if (dialogs.texts.size() != 2) bench::Fail("the assignment asked something unexpected");
  return bench::Between(dialogs.left[0], dialogs.entered[1]);
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int file_count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  bench::InitWindowControls();
  const std::filesystem::path dir = bench::FreshTempFolder(L"vm_tagging_bench");
  bench::Stopwatch setup;
  MakeTables(dir, records);
  const std::vector<std::filesystem::path> files = MakeFiles(dir / L"待标记", file_count);
  std::printf("set-up: %d records, %d files in %.1f s\n", records, file_count, setup.Seconds());

  bench::AnsweringDialogs dialogs;
  store::RecordStore store;
  const unsigned cores = fingerprint::CoreCount();
  const auto environment = [&](unsigned workers) {
    app::ProgramEnvironment environment{app::To936(dir.wstring()).value(), &dialogs, &store, nullptr, false};
    environment.fingerprint_workers = workers;
    return environment;
  };
  auto program = std::make_unique<app::Program>(environment(cores));
  if (!program->Start()) bench::Fail("no window");
  HWND search = program->window().control(app::Control::按钮_搜索);
  GetReadyToTag(*program, dir);

  std::vector<double> assign, fingerprints, records_alone;
  for (int run = 0; run < runs; ++run) {
    assign.push_back(TagAllFiles(*program, dialogs));
    // The same work in its two parts, the files as warm in the cache as during the click.
    std::vector<store::TagTarget> targets;
    bench::Stopwatch alone;
    for (const auto& file : files) {
      std::string path = app::To936(file.wstring()).value();
      std::string key = fingerprint::FileFingerprint(path);
      if (key.empty()) bench::Fail("unreadable file");
      targets.push_back({std::move(key), std::move(path)});
    }
    fingerprints.push_back(alone.Seconds());
    alone.Restart();
    if (store::AssignTags(store, targets, "工作+报告+") != store::Status::kOk) bench::Fail("assignment failed");
    records_alone.push_back(alone.Seconds());
  }
  for (int run = 0; run < runs; ++run) {
    std::printf("assign %d files, run %d: %.3f s from confirmation to message; apart: fingerprints %.3f s, "
                "records %.3f s\n",
                file_count, run + 1, assign[run], fingerprints[run], records_alone[run]);
  }

  program->tag_tree().view().SetChecked(0, false);
  program->tag_tree().view().SetChecked(1, false);
  program->tag_tree().view().SetChecked(2, true);
  for (int run = 0; run < runs; ++run) {
    dialogs.Clear();
    const Clock::time_point clicked = Clock::now();
    SendMessageW(search, BM_CLICK, 0, 0);
    bench::PumpMessages();
    if (dialogs.texts.size() != 1) bench::Fail("the search asked something unexpected");
    std::printf("search %d records for one tag, run %d: %.3f s from click to message, %d listed\n", records,
                run + 1, bench::Between(clicked, dialogs.entered[0]), program->results().list().Count());
  }
  std::fflush(stdout);

  // The program again over the same tables, fingerprints one by one: the same click, the same files,
  // as warm in the cache.
  SendMessageW(program->window().window(), WM_CLOSE, 0, 0);
  bench::PumpMessages();
  program = std::make_unique<app::Program>(environment(0));
  if (!program->Start()) bench::Fail("no window");
  GetReadyToTag(*program, dir);
  std::vector<double> one_by_one;
  for (int run = 0; run < runs; ++run) {
    one_by_one.push_back(TagAllFiles(*program, dialogs));
    std::printf("assign %d files one by one, run %d: %.3f s from confirmation to message\n", file_count,
                run + 1, one_by_one.back());
  }
  std::printf(
      "assign %d files, median of %d runs: %u workers %.3f s, one by one %.3f s; one by one / workers "
      "= %.2f\n",
      file_count, runs, cores, Median(assign), Median(one_by_one), Median(one_by_one) / Median(assign));
  std::fflush(stdout);
  return 0;
}
