// The program: one copy at a time, the main window, and its message loop.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <cstdint>

#include "store/record_store.h"
#include "win/system/embedded_skin_engine.h"
#include "win/main_window.h"
#include "win/program.h"
#include "win/system/program_directory.h"
#include "win/system/single_instance.h"
#include "win/system/skin_module.h"
#include "win/dialogs/win32_dialogs.h"

using namespace vellumark;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  app::SingleInstance instance(L"Local\\Vellumark.SingleInstance");
  if (!instance.first()) {
    app::BringToFront(app::MainWindow::ClassName());
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES |
                                                     ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The skin engine is mapped from the program's own data before the window exists, and stays.
  const std::unique_ptr<app::SkinModule> skin_module = app::LoadSkinModule();
  app::EmbeddedSkinEngine skins(skin_module.get());

  app::Win32Dialogs dialogs;
  auto directory = app::ProgramDirectory();
  if (!directory) {
    dialogs.Message(
        "程序所在文件夹的路径含有无法用简体中文编码（代码页 "
        "936）表示的字符，请把程序放到其他文件夹后再运行。",
        app::MessageKind::kError);
    return 1;
  }
  // A table's places and indexes take about 32 bytes a record; a gigabyte each is room for some thirty
  // million records, and a table past it fails to open or grow with a message while the 32-bit
  // address space still has room for the window and its searches.
  store::StoreOptions store_options;
  store_options.memory_limit_bytes = std::uint64_t{1} << 30;
  store::RecordStore store(store_options);
  app::Program program(app::ProgramEnvironment{*directory, &dialogs, &store, &skins, true});
  if (!program.Start()) return 1;
  HWND window = program.window().window();
  dialogs.set_owner(window);
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
