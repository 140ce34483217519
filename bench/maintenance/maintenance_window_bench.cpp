// The database group in the real window under Wine, with `filetag` holding a million records:
//  - the file-tag table's export, from the click to the final message;
//  - encrypting both tables, from the end of the password box to the final message: two key
//    derivations at the store's own iteration count and a rewrite of each table; then removing the
//    encryption again, so every run starts from plain tables.
// Beside them, one key derivation alone, so the rewrite's share shows.
//
//   maintenance_window_bench [records] [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "common/window_bench.h"
#include "store/crypto/crypto.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "synthetic_records.h"
#include "win/program.h"
#include "win/controls/text_codec.h"

namespace {

using namespace vellumark;
using Clock = bench::AnsweringDialogs::Clock;

constexpr char kPassword[] = "Vellumark bench 密码";


// A program directory with a small tag table and `records` file-tag records, both plain.
void MakeTables(const std::string& dir, std::uint32_t records) {
  store::RecordStore maker;
  if (maker.CreateTable(dir + store::kTagTableFile, store::TagTableFields()) != store::Status::kOk ||
      maker.CreateTable(dir + store::kFileTagTableFile, store::FileTagTableFields()) != store::Status::kOk) {
    bench::Fail("cannot create the tables");
  }
  maker.OpenTable(dir + store::kTagTableFile);
  for (int i = 0; i < 100; ++i) maker.Add({-1, i, "标签" + std::to_string(i)});
  maker.OpenTable(dir + store::kFileTagTableFile);
  store::RecordStore::Batch batch(maker);
  for (std::uint32_t i = 0; i < records; ++i) {
    const bench::FileTagRecord record = bench::MakeFileTagRecord(i);
    if (!maker.Add({record.hash, record.path, record.tags})) bench::Fail("add failed");
  }
  if (batch.Commit() != store::Status::kOk) bench::Fail("commit failed");
}

// Processor time of this process so far, user and kernel: on a machine shared with other work it shows
// what the wall-clock figures cost the program itself.
double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto seconds = [](const FILETIME& time) {
    return ((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

void Click(HWND control) {
  SendMessageW(control, BM_CLICK, 0, 0);
  bench::PumpMessages();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t records =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  bench::InitWindowControls();
  const std::filesystem::path dir = bench::FreshTempFolder(L"vm_maintenance_bench");
  std::filesystem::create_directories(dir / "data");
  const std::string dir936 = app::To936(dir.wstring()).value();
  bench::Stopwatch setup;
  MakeTables(dir936, records);
  std::printf("set-up: %u file-tag records in %.1f s\n", records, setup.Seconds());

  {
    // The store's own iteration count, as the program derives a table's key.
    const store::StoreOptions defaults;
    const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::uint8_t key[32];
    bench::Stopwatch derive;
    if (!crypto::Pbkdf2HmacSha256(kPassword, salt, defaults.kdf_iterations, key)) bench::Fail("derivation failed");
    std::printf("one key derivation alone (%u iterations): %.3f s\n", defaults.kdf_iterations,
                derive.Seconds());
  }

  bench::AnsweringDialogs dialogs;
  dialogs.input_answer = kPassword;
  store::RecordStore store;  // the program's own options: the full iteration count
  {
    app::Program program(app::ProgramEnvironment{dir936, &dialogs, &store, nullptr, false});
    if (!program.Start()) bench::Fail("no window");
    app::MainWindow& window = program.window();
    HWND export_files = window.control(app::Control::按钮_导出文件库);
    HWND box = window.control(app::Control::选择框_加密);

    for (int run = 0; run < runs; ++run) {
      dialogs.Clear();
      const Clock::time_point clicked = Clock::now();
      const double cpu = CpuSeconds();
      Click(export_files);
      const double cpu_used = CpuSeconds() - cpu;
      if (dialogs.texts.size() != 1 || dialogs.texts[0] != "数据库已写出，请查看相应TXT文件。")
        bench::Fail("export failed");
      const auto bytes = std::filesystem::file_size(dir / "data" / "filetag.txt");
      std::printf(
          "export %u records, run %d: %.3f s from click to message (processor %.3f s), %.1f MB written\n",
          records, run + 1, bench::Between(clicked, dialogs.entered[0]), cpu_used, bytes / 1e6);
    }
    for (int run = 0; run < runs; ++run) {
      dialogs.Clear();
      const double cpu = CpuSeconds();
      Click(box);  // confirmation, password box, result
      const double cpu_used = CpuSeconds() - cpu;
      if (dialogs.texts.size() != 3 ||
          dialogs.texts[2] != "数据库加密成功！关闭软件后再次打开需要输入密码。") {
        bench::Fail("encryption failed");
      }
      const double encrypt = bench::Between(dialogs.left[1], dialogs.entered[2]);
      dialogs.Clear();
      Click(box);  // confirmation, result
      if (dialogs.texts.size() != 2 || dialogs.texts[1] != "数据库取消加密成功！") bench::Fail("removal failed");
      const double remove = bench::Between(dialogs.left[0], dialogs.entered[1]);
      std::printf(
          "encrypt both tables (%u + 100 records), run %d: %.3f s from password to message "
          "(processor %.3f s; goal: at most 3 s); removing it again %.3f s\n",
          records, run + 1, encrypt, cpu_used, remove);
    }
  }
  std::fflush(stdout);
  store.CloseAll();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
