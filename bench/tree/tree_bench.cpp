// Load and save of a tag tree of 10,000 tags over five levels, on the real tree control with the
// window's own style, through the handlers the program uses. Prints the time of each load and
// save, and of a rename, and the durable steps each took (file syncs: a commit syncs its records,
// then the slot that makes them current; and file replacements when the store compacts the file).
//
//   tree_bench [tags] [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "store/memory_tag_tree.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "tree/counting_file_system.h"
#include "win/control_table.h"
#include "testing/scripted_dialogs.h"
#include "win/panels/tag_tree_panel.h"
#include "win/controls/text_codec.h"

namespace {

using namespace vellumark;

constexpr int kLevels = 5;

// A tree of `tags` items whose deepest items sit on the fifth level; parents are drawn at random
// among the items above that level, so families have uneven sizes as real ones do.
store::MemoryTagTree MakeTree(int tags) {
  std::mt19937 rng(20261211);
  store::MemoryTagTree tree;
  std::vector<int> depth;
  std::vector<int> can_parent;  // items above the last level, in the order they were added
  for (int i = 0; i < tags; ++i) {
    int parent = store::kNoItem;
    if (!can_parent.empty() && rng() % 50 != 0) {
      parent = can_parent[rng() % can_parent.size()];
    }
    // The tree is built by appending in item-number order, so every parent must be the last item
    // or one of its ancestors; pick the deepest such ancestor at or above the drawn parent's level.
    const int wanted = parent == store::kNoItem ? -1 : depth[static_cast<std::size_t>(parent)];
    parent = tree.Count() == 0 ? store::kNoItem : tree.Count() - 1;
    while (parent != store::kNoItem && depth[static_cast<std::size_t>(parent)] > wanted) {
      parent = tree.Parent(parent);
    }
    if (parent != store::kNoItem && depth[static_cast<std::size_t>(parent)] >= kLevels - 1) {
      parent = tree.Parent(parent);
    }
    std::string label = "标签";
    label += std::to_string(i);
    const int at = tree.AddLast(parent, label);
    const int level = parent == store::kNoItem ? 0 : depth[static_cast<std::size_t>(parent)] + 1;
    depth.insert(depth.begin() + at, level);
    if (level < kLevels - 1) can_parent.push_back(at);
  }
  return tree;
}

bool SameTree(const store::TagTree& a, const store::TagTree& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (a.Parent(i) != b.Parent(i) || a.Text(i) != b.Text(i)) return false;
  }
  return true;
}

int Levels(const store::TagTree& tree) {
  int deepest = 0;
  for (int i = 0; i < tree.Count(); ++i) {
    int level = 1;
    for (int p = tree.Parent(i); p != store::kNoItem; p = tree.Parent(p)) ++level;
    deepest = std::max(deepest, level);
  }
  return deepest;
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int tags = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  INITCOMMONCONTROLSEX init{sizeof init, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&init);

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path dir =
      std::filesystem::path(temp) / (L"vm_tree_bench_" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::string table = app::To936((dir / "taglist.edb").wstring()).value();

  const store::MemoryTagTree source = MakeTree(tags);
  {
    store::RecordStore maker;
    maker.CreateTable(table, store::TagTableFields());
    maker.OpenTable(table);
    if (store::SaveTagTree(maker, source) != store::Status::kOk) {
      std::fprintf(stderr, "cannot write the tag table\n");
      return 1;
    }
  }
  std::printf("tree: %d tags over %d levels\n", source.Count(), Levels(source));

  // The tree control as the window creates it, on a window of its own that is shown, so loading
  // also pays for painting.
  const app::ControlEntry& entry = app::EntryOf(app::Control::树型框_标签管理器);
  HWND frame = CreateWindowExW(0, WC_STATICW, L"tree bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 260, 500,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND control = CreateWindowExW(entry.ex_style, entry.window_class, L"", entry.style | WS_VISIBLE,
                                 entry.left, entry.top, entry.width, entry.height, frame, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  Pump();

  bench::CountingFileSystem counting(store::PlatformFileSystem());
  store::StoreOptions options;
  options.file_system = &counting;
  store::RecordStore store(options);
  if (store.OpenTable(table) != store::Status::kOk) {
    std::fprintf(stderr, "cannot open the tag table\n");
    return 1;
  }
  app::ScriptedDialogs dialogs;
  app::TagTreePanel panel(control, store, dialogs);

  std::vector<double> loads, saves, renames;
  bool all_equal = true;
  for (int run = 0; run < runs; ++run) {
    panel.view().RemoveAll();
    Pump();
    bench::Stopwatch load_time;
    panel.Load();
    UpdateWindow(control);
    Pump();
    loads.push_back(load_time.Seconds());
    all_equal = all_equal && SameTree(panel.view(), source);

    counting.Reset();
    bench::Stopwatch save_time;
    const store::Status saved = store::SaveTagTree(store, panel.view());
    saves.push_back(save_time.Seconds());
    const int save_syncs = counting.syncs();
    const int save_replaces = counting.replaces();

    // A rename saves the tree and writes the label found by its number; the label is kept as it is,
    // so every run starts from the same table.
    const int middle = panel.view().Count() / 2;
    counting.Reset();
    bench::Stopwatch rename_time;
    const store::Status renamed =
        store::SaveTagTreeWithLabel(store, panel.view(), middle, panel.view().Text(middle));
    renames.push_back(rename_time.Seconds());
    std::printf(
        "run %d: load %.3f s; save %.3f s (%s), %d syncs, %d file replacements; rename %.3f s (%s), %d "
        "syncs, "
        "%d file replacements\n",
        run + 1, loads.back(), saves.back(), store::StatusName(saved), save_syncs, save_replaces,
        renames.back(), store::StatusName(renamed), counting.syncs(), counting.replaces());
  }
  std::sort(loads.begin(), loads.end());
  std::sort(saves.begin(), saves.end());
  std::sort(renames.begin(), renames.end());
  bench::ReportRate("load (median run), tags", tags, loads[loads.size() / 2]);
  bench::ReportRate("save (median run), tags", tags, saves[saves.size() / 2]);
  bench::ReportRate("rename (median run), tags", tags, renames[renames.size() / 2]);
  std::printf("slowest load %.3f s, slowest save %.3f s, goal 0.5 s each; loaded tree %s the saved one\n",
              loads.back(), saves.back(), all_equal ? "equals" : "DIFFERS FROM");

  DestroyWindow(frame);
  store.CloseAll();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return all_equal ? 0 : 1;
}
