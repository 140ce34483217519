// Attaching a skin to the real window, shown and filled (a tag tree, a long result list, a folder of
// files), until the whole window has repainted: each skin from the default look, one skin replacing
// another, and the detach back to the default look. Beside them, as the anchor, a full repaint of
// the same window in the system's look. Prints one line per case.
//
//   skin_bench [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "skin/skins/skin_images.h"
#include "store/record_store.h"
#include "tests/library_skin_module.h"
#include "win/system/embedded_skin_engine.h"
#include "win/program.h"
#include "testing/scripted_dialogs.h"
#include "win/controls/text_codec.h"

namespace {

using namespace vellumark;

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs `work`, then every paint it left pending, and returns the seconds it all took.
double TimeUntilPainted(const std::function<void()>& work) {
  bench::Stopwatch watch;
  work();
  while (GetQueueStatus(QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE) != 0) Pump();
  GdiFlush();
  return watch.Seconds();
}

struct Figures {
  std::vector<double> seconds;
  double Median() {
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
  }
  // One line of figures, with the median's ratio to the anchor's.
  void Print(const char* label, double anchor_median) {
    const double median = Median();
    std::printf("%-42s runs %3zu  min %7.2f ms  median %7.2f ms  max %7.2f ms  %5.2fx the anchor\n", label,
                seconds.size(), seconds.front() * 1e3, median * 1e3, seconds.back() * 1e3,
                median / anchor_median);
    std::fflush(stdout);
  }
};

std::filesystem::path ProgramFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder = std::filesystem::path(temp) / "vm_skin_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  auto engine = app::testing_support::LibrarySkinModule::Load();
  if (!engine) {
    std::fprintf(stderr, "the built skin engine DLL was not found\n");
    return 1;
  }
  app::EmbeddedSkinEngine skins(engine.get());
  const std::filesystem::path folder = ProgramFolder();
  store::RecordStore store;
  app::ScriptedDialogs dialogs;
  app::Program program(
      app::ProgramEnvironment{app::To936(folder.wstring()).value(), &dialogs, &store, &skins, false});
  if (!program.Start()) {
    std::fprintf(stderr, "the window could not be created\n");
    return 1;
  }
  HWND window = program.window().window();
  // A window with something in every control: tags, results, the files of a large folder.
  HWND tree = program.window().control(app::Control::树型框_标签管理器);
  for (int i = 0; i < 40; ++i) {
    std::wstring text = std::to_wstring(i);
    text.insert(0, L"标签");
    TVINSERTSTRUCTW item{};
    item.hParent = TVI_ROOT;
    item.hInsertAfter = TVI_LAST;
    item.item.mask = TVIF_TEXT;
    item.item.pszText = text.data();
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  std::vector<std::string> paths;
  char path[64];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(path, sizeof path, "C:\\data\\file%d.txt", i);
    paths.emplace_back(path);
  }
  program.results().list().Append(paths);
  program.browser().OpenFolder(L"C:\\windows\\system32");
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  Pump();

  Figures system_look;
  std::vector<Figures> attach(skin::kSkinCount);
  std::vector<Figures> replace(skin::kSkinCount);
  Figures detach;
  for (int run = 0; run < runs; ++run) {
    system_look.seconds.push_back(TimeUntilPainted([&] {
      RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }));
    for (int skin = 1; skin <= skin::kSkinCount; ++skin) {
      attach[skin - 1].seconds.push_back(TimeUntilPainted([&] { skins.Apply(skin); }));
      const int next = skin % skin::kSkinCount + 1;
      replace[next - 1].seconds.push_back(TimeUntilPainted([&] { skins.Apply(next); }));
      detach.seconds.push_back(TimeUntilPainted([&] { skins.Apply(0); }));
    }
  }
  const double anchor = system_look.Median();
  system_look.Print("anchor: full repaint in the system's look", anchor);
  char label[64];
  for (int skin = 1; skin <= skin::kSkinCount; ++skin) {
    std::snprintf(label, sizeof label, "attach skin %d from the default look", skin);
    attach[skin - 1].Print(label, anchor);
  }
  for (int skin = 1; skin <= skin::kSkinCount; ++skin) {
    std::snprintf(label, sizeof label, "attach skin %d over another skin", skin);
    replace[skin - 1].Print(label, anchor);
  }
  detach.Print("detach back to the default look", anchor);
  DestroyWindow(window);
  Pump();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
