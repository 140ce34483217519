// Deleting and moving ticked results in the real window, over a file-tag table of a million records:
//
//   delete: `ticked` ticked results out of a list of every record, from the confirmation to the list
//           repainted, and how much the table file grew; beside it, the same deletes made one path at
//           a time with a purge and a commit each, as the table's plain operations would, timed on a
//           sample and scaled up.
//   move:   `ticked` files moved into another folder of the same volume, each record following its
//           file with a commit of its own; the time split between the system's moves and the record
//           updates (the gap from one move's end to the next move's start), and beside it the same
//           number of bare moves.
//
//   results_bench [records] [ticked] [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "common/window_bench.h"
#include "platform/win32/file_operations.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "tree/counting_file_system.h"
#include "win/menu_table.h"
#include "win/program.h"
#include "testing/scripted_dialogs.h"
#include "win/controls/text_codec.h"

namespace {

using vellumark::bench::Median;

using namespace vellumark;
using bench::Stopwatch;

// Scripted answers; remembers when the last confirmation was answered.
class TimedDialogs final : public app::Dialogs {
 public:
  app::ScriptedDialogs& script() { return script_; }
  const Stopwatch& confirmed() const { return confirmed_; }

  app::Answer Message(std::string_view text, app::MessageKind kind) override {
    const app::Answer answer = script_.Message(text, kind);
    if (kind == app::MessageKind::kConfirm) confirmed_.Restart();
    return answer;
  }
  app::InputReply Input(std::string_view prompt, std::string_view caption) override {
    return script_.Input(prompt, caption);
  }
  std::optional<std::string> PickFolder(std::string_view title) override { return script_.PickFolder(title); }
  void ShellOpen(std::string_view path) override { script_.ShellOpen(path); }
  void ShellOpenFolder(std::string_view folder) override { script_.ShellOpenFolder(folder); }
  UINT PopupMenu(HWND owner, HMENU menu, POINT point) override {
    return script_.PopupMenu(owner, menu, point);
  }

 private:
  app::ScriptedDialogs script_;
  Stopwatch confirmed_;
};

// The system's file calls, with each move's start and end on one clock.
class TimedFiles final : public platform::FileOperations {
 public:
  struct Span {
    double start, end;
  };
  void Reset() {
    spans_.clear();
    clock_.Restart();
  }
  const std::vector<Span>& spans() const { return spans_; }
  double Now() const { return clock_.Seconds(); }

  bool Exists(std::string_view path) override { return system_.Exists(path); }
  bool IsFolder(std::string_view path) override { return system_.IsFolder(path); }
  bool CopyReplacing(std::string_view from, std::string_view to) override {
    return system_.CopyReplacing(from, to);
  }
  bool MoveNoReplace(std::string_view from, std::string_view to) override {
    const double start = clock_.Seconds();
    const bool moved = system_.MoveNoReplace(from, to);
    spans_.push_back({start, clock_.Seconds()});
    return moved;
  }

 private:
  platform::Win32FileOperations system_;
  Stopwatch clock_;
  std::vector<Span> spans_;
};

std::uint64_t FileBytes(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string SyntheticPath(int i) { return "D:\\资料\\项目\\文档" + std::to_string(i) + ".docx"; }

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int ticked = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  bench::InitWindowControls();
  const std::filesystem::path dir = bench::FreshTempFolder(L"vm_results_bench");
  const std::filesystem::path folders[2] = {dir / L"甲", dir / L"乙"};
  const std::filesystem::path bare[2] = {dir / L"bare_a", dir / L"bare_b"};
  for (const auto& folder : {dir / "data", folders[0], folders[1], bare[0], bare[1]}) {
    std::filesystem::create_directories(folder);
  }
  const std::string dir936 = app::To936(dir.wstring()).value();
  const std::string table = dir936 + store::kFileTagTableFile;
  const std::filesystem::path table_file = dir / "data" / "filetag.edb";

  // The files to move have records like the rest, at the front of the table.
  std::vector<std::string> files;
  for (int i = 0; i < ticked; ++i) {
    const std::wstring name = L"文件" + std::to_wstring(i) + L".txt";
    for (const std::filesystem::path& folder : {folders[0], bare[0]}) {
      HANDLE file =
          CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) bench::Fail("cannot create the files to move");
      DWORD written = 0;
      WriteFile(file, "content", 7, &written, nullptr);
      CloseHandle(file);
    }
    files.push_back(app::To936((folders[0] / name).wstring()).value());
  }
  {
    store::RecordStore maker;
    if (maker.CreateTable(table, store::FileTagTableFields()) != store::Status::kOk ||
        maker.OpenTable(table) != store::Status::kOk) {
      bench::Fail("cannot create the file-tag table");
    }
    Stopwatch built;
    store::RecordStore::Batch batch(maker);
    char hash[33];
    for (int i = 0; i < records; ++i) {
      std::snprintf(hash, sizeof hash, "%032x", static_cast<unsigned>(i) * 2654435761u);
      const std::string path = i < ticked ? files[static_cast<std::size_t>(i)] : SyntheticPath(i);
      if (!maker.Add({std::string(hash), path, std::string("工作+报告+")})) bench::Fail("cannot add a record");
    }
    if (batch.Commit() != store::Status::kOk) bench::Fail("cannot write the file-tag table");
    std::printf("built a %d-record file-tag table of %.1f MB in %.2f s\n", records,
                static_cast<double>(FileBytes(table_file)) / 1e6, built.Seconds());
  }

  bench::CountingFileSystem counting(store::PlatformFileSystem());
  store::StoreOptions options;
  options.file_system = &counting;
  store::RecordStore store(options);
  TimedDialogs dialogs;
  TimedFiles timed_files;
  Stopwatch started;
  app::Program program(app::ProgramEnvironment{dir936, &dialogs, &store, nullptr, false, &timed_files});
  if (!program.Start()) bench::Fail("cannot start the window");
  ShowWindow(program.window().window(), SW_SHOW);
  bench::PumpMessages();
  std::printf("window started over the table in %.2f s\n", started.Seconds());
  HWND window = program.window().window();
  app::ResultList& list = program.results().list();
  HWND list_window = list.window();

  std::vector<double> delete_times, growth_ratios, move_totals, move_system, move_records, record_first;
  std::vector<double> per_record;
  for (int run = 0; run < runs; ++run) {
    // Delete: every record but those of the files to move listed, as a search for a tag they all
    // carry would list them, and `ticked` of them ticked, spread over the list.
    std::vector<std::string> listed;
    std::vector<int> ticks;
    store.Select(store::kFileTagTableName);
    int position = 0;
    for (bool more = store.GoFirst(); more; more = store.Skip(), ++position) {
      if (position >= ticked) listed.push_back(store.ReadText(store::kPathField));
    }
    const int step = std::max<int>(1, static_cast<int>(listed.size()) / ticked);
    std::uint64_t deleted_bytes = 0;
    for (int i = 0; i < ticked && i * step < static_cast<int>(listed.size()); ++i) {
      ticks.push_back(i * step);
      deleted_bytes +=
          32 + listed[static_cast<std::size_t>(i * step)].size() + std::string("工作+报告+").size();
    }
    const int listed_count = static_cast<int>(listed.size());
    list.Clear();
    list.Append(std::move(listed));
    for (const int index : ticks) list.SetTicked(index, true);
    UpdateWindow(list_window);
    bench::PumpMessages();
    store.Select(store::kFileTagTableName);
    const int count_before = store.RecordCount();
    const std::uint64_t bytes_before = FileBytes(table_file);
    counting.Reset();
    dialogs.script().Queue(app::Answer::kOk);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(app::kDeleteTicked, 0), 0);
    UpdateWindow(list_window);
    bench::PumpMessages();
    const double delete_seconds = dialogs.confirmed().Seconds();
    store.Select(store::kFileTagTableName);
    const std::uint64_t growth = FileBytes(table_file) - bytes_before;
    if (store.RecordCount() != count_before - static_cast<int>(ticks.size()) ||
        list.Count() != listed_count - static_cast<int>(ticks.size())) {
      bench::Fail("the delete did not remove what was ticked");
    }
    delete_times.push_back(delete_seconds);
    growth_ratios.push_back(static_cast<double>(growth) / static_cast<double>(deleted_bytes));
    std::printf(
        "run %d delete: %zu of %d listed, %d records: %.3f s from confirmation to list repainted; file grew "
        "%llu "
        "bytes (%.3f of the deleted records' %llu bytes); %d syncs\n",
        run + 1, ticks.size(), listed_count, count_before, delete_seconds,
        static_cast<unsigned long long>(growth), growth_ratios.back(),
        static_cast<unsigned long long>(deleted_bytes), counting.syncs());

    // Move: the files there are, all ticked, into the other folder; runs go back and forth.
    const std::filesystem::path& to = folders[(run + 1) % 2];
    std::vector<std::string> sources = files;
    list.Clear();
    list.Append(sources);
    for (int i = 0; i < list.Count(); ++i) list.SetTicked(i, true);
    UpdateWindow(list_window);
    bench::PumpMessages();
    counting.Reset();
    dialogs.script().ClearAsked();
    dialogs.script().Queue(app::To936(to.wstring()).value());
    timed_files.Reset();
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(app::kMoveTickedTo, 0), 0);
    const double total = timed_files.Now();
    UpdateWindow(list_window);
    bench::PumpMessages();
    const auto& asked = dialogs.script().asked();
    if (asked.empty() || asked.back().text != "移动完毕！") bench::Fail("the move did not finish");
    double system = 0, record = 0, first = 0;
    std::vector<double> gaps;
    const auto& spans = timed_files.spans();
    for (std::size_t i = 0; i < spans.size(); ++i) {
      system += spans[i].end - spans[i].start;
      const double next = i + 1 < spans.size() ? spans[i + 1].start : total;
      gaps.push_back(next - spans[i].end);
      record += gaps.back();
      if (i == 0) first = gaps.back();
    }
    move_totals.push_back(total);
    move_system.push_back(system);
    move_records.push_back(record);
    record_first.push_back(first);
    per_record.push_back(Median(gaps));
    std::printf(
        "run %d move: %zu files, %.3f s in all: system moves %.3f s (%.3f ms a file), record updates %.3f s "
        "(median %.3f ms a file, the first %.3f ms with the path index built), of which %d syncs %.3f s\n",
        run + 1, spans.size(), total, system, 1000 * system / static_cast<double>(spans.size()), record,
        1000 * Median(gaps), 1000 * first, counting.syncs(), counting.sync_seconds());
    for (int i = 0; i < list.Count(); ++i) files[static_cast<std::size_t>(i)] = list.Text(i);
  }

  // Anchors on the same table and the same disk.
  // Bare moves: the system's moves alone, the same number, between two other folders.
  std::vector<double> bare_times;
  for (int run = 0; run < runs; ++run) {
    const std::filesystem::path& from = bare[run % 2];
    const std::filesystem::path& to = bare[(run + 1) % 2];
    Stopwatch bare_time;
    for (int i = 0; i < ticked; ++i) {
      const std::wstring name = L"文件" + std::to_wstring(i) + L".txt";
      if (!MoveFileW((from / name).c_str(), (to / name).c_str())) bench::Fail("a bare move failed");
    }
    bare_times.push_back(bare_time.Seconds());
  }
  // Path by path: a purge and a commit for each deleted path, timed on a sample.
  const int sample = std::min(20, ticked);
  store.Select(store::kFileTagTableName);
  Stopwatch one_by_one;
  for (int i = 0; i < sample; ++i) {
    if (!store.GoFirst() ||
        !store.FindEqual(store::kPathField, store::Value(SyntheticPath(records - 1 - i))) ||
        !store.DeleteCurrent() || !store.Purge()) {
      bench::Fail("a path-by-path delete failed");
    }
  }
  const double per_path = one_by_one.Seconds() / sample;

  // The first delete builds the path index (a search scans without it); a purge drops it again, and
  // the moves in between build it anew, so later runs find it ready.
  const double delete_first = delete_times.front();
  const double delete_slowest = *std::max_element(delete_times.begin(), delete_times.end());
  std::printf(
      "\ndelete %d of a %d-record table: %.3f s from confirmation to list repainted in the first run (path "
      "index built on the way), median of %d runs %.3f s, slowest %.3f s, goal 1 s; file growth %.3f of the "
      "deleted records' bytes at most, goal at most 1\n",
      ticked, records, delete_first, runs, Median(delete_times), delete_slowest,
      *std::max_element(growth_ratios.begin(), growth_ratios.end()));
  std::printf(
      "  anchor, path by path with a purge and commit each: %.3f s a path, %.1f s for %d paths "
      "(scaled from %d) = %.0fx the first run\n",
      per_path, per_path * ticked, ticked, sample, per_path * ticked / delete_first);
  const double move_median = Median(move_totals);
  std::printf(
      "move %d files within a volume (median of %d): %.3f s, goal 2 s; system moves %.3f s, record updates "
      "%.3f s (median %.3f ms a file, first file %.3f ms)\n",
      ticked, runs, move_median, Median(move_system), Median(move_records), 1000 * Median(per_record),
      1000 * Median(record_first));
  std::printf("  anchor, bare moves of as many files: %.3f s = the move takes %.1fx the bare moves\n",
              Median(bare_times), move_median / Median(bare_times));

  SendMessageW(window, WM_CLOSE, 0, 0);  // closes the tables
  bench::PumpMessages();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
