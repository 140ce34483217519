#pragma once
// The composition root: builds the window and every panel, hands each panel exactly what it works
// with, and registers it as the owner of its controls and menu items.

#include <memory>
#include <optional>
#include <string>

#include "platform/file_operations.h"
#include "platform/folder_walker.h"
#include "platform/win32/file_operations.h"
#include "platform/win32/folder_walker.h"
#include "platform/win32/text_files.h"
#include "settings/settings_file.h"
#include "store/record_store.h"
#include "win/panels/database_panel.h"
#include "win/dialogs/dialogs.h"
#include "win/system/event_loop.h"
#include "win/panels/file_browser_panel.h"
#include "win/main_window.h"
#include "win/dialogs/progress_window.h"
#include "win/panels/ranking_panel.h"
#include "win/panels/result_list_panel.h"
#include "win/panels/search_panel.h"
#include "win/system/skin_engine.h"
#include "win/panels/skin_panel.h"
#include "win/panels/summary_panel.h"
#include "win/panels/tag_source.h"
#include "win/panels/tag_tree_panel.h"
#include "win/panels/tagging_panel.h"
#include "win/controls/tooltips.h"

namespace vellumark::app {

struct ProgramEnvironment {
  std::string program_directory;  // code page 936, without a trailing "\"
  Dialogs* dialogs = nullptr;
  store::RecordStore* store = nullptr;
  SkinEngine* skin_engine = nullptr;  // nullptr: the system's look
  bool quit_when_closed = true;       // post WM_QUIT when the window is destroyed (off for tests)
  platform::FileOperations* files = nullptr;  // nullptr: the system's calls
  platform::FolderWalker* walker = nullptr;   // nullptr: the system's folder walk
  Progress* progress = nullptr;             // nullptr: the progress window over the main window
  // Workers for the fingerprints of many files; nullopt: one per core, 0: one by one on the
  // window's thread.
  std::optional<unsigned> fingerprint_workers = std::nullopt;
  EventLoop* event_loop = nullptr;    // nullptr: the system's
};

class Program {
 public:
  explicit Program(ProgramEnvironment environment);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates the window and its panels and runs the start-up sequence; false when the window could
  // not be created.
  bool Start();

  MainWindow& window() { return *window_; }
  const SettingsFile& settings() const { return settings_; }
  Tooltips& tooltips() { return tooltips_; }
  FileBrowserPanel& browser() { return *browser_; }
  SummaryPanel& summary() { return *summary_; }
  TagTreePanel& tag_tree() { return *tag_tree_; }
  DatabasePanel& database() { return *database_; }
  ResultListPanel& results() { return *results_; }
  SearchPanel& search() { return *search_; }
  TaggingPanel& tagging() { return *tagging_; }
  RankingPanel& ranking() { return *ranking_; }
  const TagSource& tag_source() const { return *tag_source_; }

 private:
  void BuildPanels();

  ProgramEnvironment environment_;
  SettingsFile settings_;
  SystemLook system_look_;
  platform::Win32FileOperations system_files_;
  platform::Win32FolderWalker system_walker_;
  std::unique_ptr<ProgressWindow> progress_window_;
  SystemEventLoop system_loop_;
  Tooltips tooltips_;
  platform::Win32TextFiles text_files_;
  std::unique_ptr<FileBrowserPanel> browser_;
  std::unique_ptr<SummaryPanel> summary_;
  std::unique_ptr<TagTreePanel> tag_tree_;
  std::unique_ptr<TagSource> tag_source_;
  std::unique_ptr<DatabasePanel> database_;
  std::unique_ptr<SkinPanel> skin_;
  std::unique_ptr<ResultListPanel> results_;
  std::unique_ptr<SearchPanel> search_;
  std::unique_ptr<TaggingPanel> tagging_;
  std::unique_ptr<RankingPanel> ranking_;
  // Last, so the window goes before the panels it calls into.
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vellumark::app
