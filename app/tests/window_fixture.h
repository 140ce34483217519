#pragma once
// A fixture that starts the real main window in a program directory of its own, with scripted
// dialogs and a record store that derives keys quickly.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "store/record_store.h"
#include "win/main_window.h"
#include "win/program.h"
#include "testing/scripted_dialogs.h"
#include "testing/scripted_progress.h"

namespace vellumark::app::testing_support {

// Runs queued messages of this thread until none is left.
void PumpMessages();

// The text of a window, a list-box item or a combo-box item.
std::wstring WindowText(HWND window);
std::wstring ListBoxItem(HWND list, int index);
int ListBoxFind(HWND list, const std::wstring& text);

// Reads or writes a whole file by wide path.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the program as the program does, with the scripted dialogs and `skin_engine_` when one is
  // set, and runs the start-up sequence.
  void Start();
  // Closes the window as the user would and forgets it, keeping the program directory.
  void Close();

  HWND Control(Control control) const { return window_->control(control); }
  // A control found by its name in the window's table, so tests speak the names the code uses.
  HWND ByName(const wchar_t* name) const;

  std::filesystem::path Dir() const { return dir_; }
  std::string Dir936() const;
  std::filesystem::path Ini() const { return dir_ / "config.ini"; }
  std::string TagTable() const { return Dir936() + "\\data\\taglist.edb"; }
  std::string FileTable() const { return Dir936() + "\\data\\filetag.edb"; }

  // Builds tables the way the program would, outside any window: `tags` and `files` records,
  // both encrypted with `password` when it is not empty. A missing count (-1) leaves out that file.
  void MakeTables(int tags, int files, const std::string& password);

  // Simulates a real double-click on a list-box item, so the list box notifies as it would.
  void DoubleClickListItem(HWND list, int index);

  std::filesystem::path dir_;
  ScriptedDialogs dialogs_;
  Dialogs* program_dialogs_ = nullptr;  // when set, the program asks through these instead of dialogs_
  ScriptedProgress progress_;
  // Workers for many fingerprints (nullopt: one per core, 0: one by one), read by Start.
  std::optional<unsigned> fingerprint_workers_;
  std::unique_ptr<store::RecordStore> store_;
  SkinEngine* skin_engine_ = nullptr;
  std::unique_ptr<Program> program_;
  MainWindow* window_ = nullptr;  // the program's window while it runs
};

}  // namespace vellumark::app::testing_support
