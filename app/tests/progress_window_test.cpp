#include "win/progress_window.h"

// The common controls header needs the base Windows types first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/unique_handle.h"

namespace vellumark::app {
namespace {

BOOL CALLBACK AddChildText(HWND child, LPARAM list) {
  wchar_t text[256] = {};
  GetWindowTextW(child, text, 256);
  reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(text);
  return TRUE;
}

std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, &AddChildText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
  for (const std::wstring& t : texts) {
    if (t == text) return true;
  }
  return false;
}

enum class StopBy { kNothing, kCancelButton, kEscape };

class ProgressWindowTest : public ::testing::TestWithParam<StopBy> {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
  }
};

// The real window: it shows once the work has lasted a while, over a disabled owner that keeps the
// activation; the Cancel button and Escape both stop the work, and the end gives the owner back.
TEST_P(ProgressWindowTest, ShowsTheCountAndFileAndStopsOnCancelOrEscape) {
  UniqueWindow owner(CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                     nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(owner);
  SetActiveWindow(owner.get());
  ProgressWindow progress(owner.get());
  progress.Begin("正在移动……", 10);
  EXPECT_FALSE(IsWindowEnabled(owner.get()));
  EXPECT_TRUE(progress.Step(0, "a.txt"));
  Sleep(ProgressWindow::kShowAfterMs + 30);
  EXPECT_TRUE(progress.Step(1, "b.txt"));
  HWND window = progress.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetAncestor(window, GA_ROOTOWNER), owner.get());
  EXPECT_NE(GetActiveWindow(), window);
  const std::vector<std::wstring> texts = ChildTexts(window);
  EXPECT_TRUE(Contains(texts, L"正在移动……"));
  EXPECT_TRUE(Contains(texts, L"已完成 1 / 10"));
  EXPECT_TRUE(Contains(texts, L"b.txt"));

  switch (GetParam()) {
    case StopBy::kNothing:
      break;
    case StopBy::kCancelButton:
      SendMessageW(GetDlgItem(window, ProgressWindow::kCancelId), BM_CLICK, 0, 0);
      break;
    case StopBy::kEscape:
      PostMessageW(owner.get(), WM_KEYDOWN, VK_ESCAPE, 0);
      break;
  }
  Sleep(30);  // past the pause between two pumps
  const bool go_on = progress.Step(2, "c.txt");
  EXPECT_EQ(go_on, GetParam() == StopBy::kNothing);
  // Once stopped, it stays stopped until the end.
  EXPECT_EQ(progress.Step(3, "d.txt"), go_on);

  progress.End();
  EXPECT_EQ(progress.window(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(owner.get()));
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgressWindowTest,
                         ::testing::Values(StopBy::kNothing, StopBy::kCancelButton, StopBy::kEscape));

}  // namespace
}  // namespace vellumark::app
