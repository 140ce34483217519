/*
 * Builds the program's object graph. The constructor reads settings from config.ini beside the
 * executable. Start creates the main window, builds every panel and registers each one with it,
 * and only then runs the window's own start-up. Any dependency the environment leaves null falls
 * back to a system-backed member, so tests can supply their own. Panels hold references to one
 * another and to these members, so they are built in dependency order and live as long as the
 * Program.
 */
#include "win/program.h"

#include <utility>

#include "fingerprint/parallel_fingerprints.h"
#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

using enum Control;

// Wide gives an empty string when the directory is not valid code page 936, which leaves only a
// backslash and the file name. For C:\app the path is C:\app\config.ini.
std::filesystem::path SettingsPathIn(const std::string& program_directory) {
  return std::filesystem::path(Wide(program_directory) + L"\\config.ini");
}

}  // namespace

Program::Program(ProgramEnvironment environment)
    : environment_(std::move(environment)), settings_(SettingsPathIn(environment_.program_directory)) {}

// The window goes first, before any member destructor runs, while the panels and other members it
// calls into still exist.
Program::~Program() { window_.reset(); }

bool Program::Start() {
  store::RecordStore* store = environment_.store;
  window_ = std::make_unique<MainWindow>(
      WindowEnvironment{environment_.dialogs, [store] { store->CloseAll(); }, environment_.quit_when_closed});
  if (!window_->Create()) return false;
  // Panels are registered before the window starts, so its start-up sequence reaches all of them.
  BuildPanels();
  window_->Start();
  return true;
}

void Program::BuildPanels() {
  MainWindow& window = *window_;
  Dialogs& dialogs = *environment_.dialogs;
  store::RecordStore& store = *environment_.store;
  SkinEngine& skins = environment_.skin_engine ? *environment_.skin_engine : system_look_;
  platform::FileOperations& files = environment_.files ? *environment_.files : system_files_;
  platform::FolderWalker& walker = environment_.walker ? *environment_.walker : system_walker_;
  // This is created over the main window even when the environment supplies its own progress.
  progress_window_ = std::make_unique<ProgressWindow>(window.window());
  Progress& progress = environment_.progress ? *environment_.progress : *progress_window_;
  const LongWork work{progress, environment_.fingerprint_workers.value_or(fingerprint::CoreCount())};
  EventLoop& loop = environment_.event_loop ? *environment_.event_loop : system_loop_;

  browser_ = std::make_unique<FileBrowserPanel>(
      FileBrowserControls{window.control(驱动器框), window.control(目录框), window.control(文件框)}, settings_, dialogs);
  summary_ = std::make_unique<SummaryPanel>(window.control(状态条1), store);
  database_ = std::make_unique<DatabasePanel>(window.control(选择框_加密), environment_.program_directory, store,
                                              dialogs, text_files_, progress);
  tag_tree_ = std::make_unique<TagTreePanel>(window.control(树型框_标签管理器), store, dialogs);
  // This is built after tag_tree_ because it keeps a reference to it. In the same way, search_
  // needs results_ and tagging_ needs browser_.
  tag_source_ =
      std::make_unique<TagSource>(window.control(选择夹_标签管理器), *tag_tree_, window.control(超级列表框_排行榜));
  skin_ = std::make_unique<SkinPanel>(window.control(组合框_皮肤), settings_, skins);
  results_ = std::make_unique<ResultListPanel>(window.control(列表框_搜索结果), store, dialogs, tooltips_, files,
                                               walker, work);
  search_ = std::make_unique<SearchPanel>(*tag_source_, store, dialogs, results_->list(), tooltips_);
  tagging_ = std::make_unique<TaggingPanel>(
      TaggingControls{window.control(编辑框_标签列表), window.control(编辑框_文件夹标签)}, browser_->browser(),
      *tag_source_, store, dialogs, tooltips_, work);
  ranking_ = std::make_unique<RankingPanel>(
      RankingControls{window.control(选择夹_标签管理器), window.control(超级列表框_排行榜)}, window, store,
      loop, progress, dialogs);

  window.SetPanel(PanelId::kBrowser, browser_.get());
  window.SetPanel(PanelId::kSummary, summary_.get());
  window.SetPanel(PanelId::kDatabase, database_.get());
  window.SetPanel(PanelId::kTagTree, tag_tree_.get());
  window.SetPanel(PanelId::kSkin, skin_.get());
  window.SetPanel(PanelId::kResults, results_.get());
  window.SetPanel(PanelId::kSearch, search_.get());
  window.SetPanel(PanelId::kTagging, tagging_.get());
  window.SetPanel(PanelId::kRanking, ranking_.get());
  browser_->SetListener(tagging_.get());
}

}  // namespace vellumark::app
