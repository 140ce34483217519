#pragma once
// Tags of files and folders: shows the tags of the file and the folder selected in the file browser,
// and gives the tags of the tag source to the selected files or to the selected folder. A file is
// found by its fingerprint, a folder by the key of its path.

#include <windows.h>

#include <string>
#include <vector>

#include "actions/store_table.h"
#include "actions/tag_data.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/controls/file_browser.h"
#include "win/dialogs/long_work.h"
#include "win/panels/file_browser_panel.h"
#include "win/panel.h"
#include "win/panels/tag_source.h"
#include "win/controls/tooltips.h"

namespace vellumark::app {

struct TaggingControls {
  HWND file_tags;    // 编辑框_标签列表
  HWND folder_tags;  // 编辑框_文件夹标签
};

class TaggingPanel final : public Panel, public BrowserListener {
 public:
  TaggingPanel(TaggingControls controls, FileBrowser& browser, const TagSource& tags,
               store::RecordStore& store, Dialogs& dialogs, Tooltips& tooltips, LongWork work)
      : controls_(controls),
        browser_(browser),
        tags_(tags),
        tables_(store),
        dialogs_(dialogs),
        tooltips_(tooltips),
        work_(work) {}

  bool OnCommand(Control control, UINT code) override;
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;

  void OnFileSelectionChanged() override;
  void OnFolderOpened(const std::string& folder) override;

  void AssignToSelectedFiles();
  void AssignToFolder();

  // The path last selected or tagged, and the key last looked up (empty for no readable file).
  const std::string& current_file_path() const { return current_file_path_; }
  const std::string& current_key() const { return current_key_; }

 private:
  // Shows the tags found in `box` and keeps their key; a look-up that failed is told instead.
  void ShowTags(const actions::TagsLookup& lookup, HWND box);
  // The tag source's tags, or nothing after telling the user that none is ticked or selected.
  std::vector<std::string> TagsOrComplain();
  // The file list's folder joined with a name, as a code page 936 path; nullopt when it has no such form.
  std::optional<std::string> PathOf(const std::wstring& name) const;

  TaggingControls controls_;
  FileBrowser& browser_;
  const TagSource& tags_;
  actions::StoreTables tables_;
  Dialogs& dialogs_;
  Tooltips& tooltips_;
  LongWork work_;
  std::string current_file_path_;
  std::string failure_told_for_;  // the key whose look-up failed last and was told
  std::string current_key_;
};

}  // namespace vellumark::app
