#pragma once
// The running window with results in its list: files and folders under the test's own folder, their
// records in the file-tag table, and the list's items, ticks and selection as the user leaves them.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "tests/window_fixture.h"
#include "win/menu_table.h"
#include "win/controls/result_list.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {

using Row = std::vector<store::Value>;

class ResultWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
  }

  ResultList& List() { return program_->results().list(); }
  HWND ListWindow() { return Control(Control::列表框_搜索结果); }

  // A code page 936 path under the test's folder.
  std::string PathOf(const std::string& relative) const { return Dir936() + "\\" + relative; }
  static std::filesystem::path Wide936(const std::string& path) { return WideFrom936(path).value(); }

  static void MakeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(Wide936(path).parent_path());
    WriteBytes(Wide936(path), content);
  }
  static void MakeFolder(const std::string& path) { std::filesystem::create_directories(Wide936(path)); }
  // The file's bytes, "<folder>" for a folder, "<missing>" when nothing is there.
  static std::string At(const std::string& path) {
    const std::filesystem::path wide = Wide936(path);
    if (std::filesystem::is_directory(wide)) return "<folder>";
    return ReadBytes(wide);
  }

  void AddRecords(const std::vector<Row>& rows) {
    ASSERT_TRUE(store_->Select(store::kFileTagTableName));
    store::RecordStore::Batch batch(*store_);
    for (const Row& row : rows) ASSERT_TRUE(store_->Add(row));
    ASSERT_EQ(batch.Commit(), store::Status::kOk);
  }
  std::vector<Row> Records() {
    std::vector<Row> rows;
    EXPECT_TRUE(store_->Select(store::kFileTagTableName));
    for (bool more = store_->GoFirst(); more; more = store_->Skip()) {
      rows.push_back({store_->Read(store::kHashField), store_->Read(store::kPathField),
                      store_->Read(store::kTagsField)});
    }
    return rows;
  }

  // Fills the list with `paths`, ticks the items at `ticked` and selects `selected` (-1: none).
  void Fill(std::vector<std::string> paths, const std::vector<int>& ticked = {}, int selected = -1) {
    List().Clear();
    List().Append(std::move(paths));
    for (const int index : ticked) List().SetTicked(index, true);
    if (selected >= 0) Select(selected);
    PumpMessages();
  }
  void Select(int index) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(ListWindow(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    PumpMessages();
  }
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (int i = 0; i < List().Count(); ++i) items.push_back(List().Text(i));
    return items;
  }
  std::vector<int> Ticked() { return List().TickedIndices(); }

  // Runs a command of the result menu as the window does when the user picks it.
  void Choose(MenuCommand command) {
    dialogs_.ClearAsked();
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    PumpMessages();
  }

  // The questions asked since the last command, each as kind and text.
  std::vector<std::pair<Asked::Kind, std::string>> AskedSince() const {
    std::vector<std::pair<Asked::Kind, std::string>> asked;
    for (const Asked& each : dialogs_.asked()) asked.emplace_back(each.kind, each.text);
    return asked;
  }
};

}  // namespace vellumark::app::testing_support
