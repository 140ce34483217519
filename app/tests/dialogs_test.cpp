/*
 * Drives the real Win32 message and input boxes, the code page 936 text codec, the single-instance
 * lock, and the main window's context menus and tooltips. A modal box is answered from a
 * DialogWatcher thread while the test thread waits in the modal loop. The watcher finds the box by
 * caption, reads its controls, sets text and posts a WM_COMMAND to close it. Each watcher's scope
 * closes before any check, so its join orders its writes before the reads. The menu and tooltip
 * tests run on a WindowTest fixture whose dialogs_ replays queued answers in order and records
 * every question in asked().
 */
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/failing_allocations.h"
#include "tests/window_fixture.h"
#include "win/menu_table.h"
#include "win/system/single_instance.h"
#include "win/controls/text_codec.h"
#include "win/dialogs/win32_dialogs.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;

// Waits on another thread for a dialog of this process with `caption`, then acts on it; the
// modal loop of the thread under test keeps running meanwhile.
class DialogWatcher {
 public:
  // Starts polling at once. The thread captures `this`, and found_ is declared before thread_, so
  // found_ is already built when the thread first reads it. The caption pointer itself is
  // captured, so the text it points to must outlive the watcher.
  DialogWatcher(const wchar_t* caption, std::function<void(HWND)> act)
      : thread_([this, caption, act = std::move(act)] {
          // Polls at most 500 times with 10 ms sleeps, about five seconds, then gives up and
          // leaves found_ false.
          for (int i = 0; i < 500 && !found_; ++i) {
            // #32770 is the system class of dialog boxes, which both the message box and the input
            // box use here. The caption must match exactly.
            if (HWND dialog = FindWindowW(L"#32770", caption)) {
              found_ = true;
              act(dialog);
              return;
            }
            Sleep(10);
          }
        }) {}
  // Joining here makes the end of a watcher's scope the point after which the values written by
  // `act` may be read.
  ~DialogWatcher() { thread_.join(); }
  bool found() const { return found_; }

 private:
  std::atomic<bool> found_{false};
  std::thread thread_;
};

TEST(Win32DialogsTest, MessageBoxHasTheCaptionNoOwnerAndHoldsTheWholeProgram) {
  HWND other = CreateWindowExW(0, L"Static", L"other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  struct Case {
    MessageKind kind;
    int pressed;
    Answer expected;
  } cases[] = {{MessageKind::kConfirm, IDCANCEL, Answer::kCancel},
               {MessageKind::kConfirm, IDOK, Answer::kOk},
               {MessageKind::kNotice, IDOK, Answer::kOk}};
  for (const Case& c : cases) {
    // Starts as a non-null handle so that a watcher that never ran cannot pass the no-owner check
    // by accident.
    std::atomic<HWND> owner{reinterpret_cast<HWND>(1)};
    std::atomic<bool> other_enabled{true};
    std::wstring shown;
    Answer answer;
    {
      DialogWatcher watcher(L"信息：", [&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        // Sampled while the box is still up, because the window is enabled again once the box
        // ends.
        other_enabled = IsWindowEnabled(other) != FALSE;
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);  // the message text's static control
        shown = text;
        // Posting returns at once and lets the box's own modal loop take the command, ending the
        // box with that button's id.
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.pressed), 0);
      });
      // Blocks in the modal loop until the watcher's posted command ends the box.
      answer = Win32Dialogs().Message("数据表文件已损坏", c.kind);
      ASSERT_TRUE(watcher.found());
    }
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(owner.load(), nullptr);
    EXPECT_FALSE(other_enabled) << "other windows of the program are disabled while the box is up";
    EXPECT_EQ(shown, L"数据表文件已损坏");
  }
  DestroyWindow(other);
}

// Text outside code page 936 (a Hangul syllable here) comes back as its own end, with no box of the
// dialog's own: the caller decides what to tell.
TEST(Win32DialogsTest, InputBoxReturnsTheTypedTextInCodePage936) {
  struct Case {
    const wchar_t* typed;
    int pressed;
    InputEnd end;
    std::string text;
  } cases[] = {{L"密码abc", IDOK, InputEnd::kOk, "密码abc"},
               {L"ignored", IDCANCEL, InputEnd::kCancel, ""},
               {L"", IDOK, InputEnd::kOk, ""},
               {L"密码\xAC00", IDOK, InputEnd::kNotIn936, ""}};
  // The cancel case types text too, to show that cancel drops it. The empty case shows that OK
  // with nothing typed is kOk with empty text, not a cancel.
  for (const Case& c : cases) {
    std::wstring prompt;
    InputReply result;
    {
      DialogWatcher watcher(L"输入密码", [&](HWND dialog) {
        wchar_t text[256] = {};
        // Control 100 holds the prompt, and 101 is the edit field the answer is typed into.
        GetDlgItemTextW(dialog, 100, text, 256);
        prompt = text;
        SetDlgItemTextW(dialog, 101, c.typed);
        PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.pressed), 0);
      });
      result = Win32Dialogs().Input("数据库已被加密，请输入密码！", "输入密码");
      ASSERT_TRUE(watcher.found());
    }
    EXPECT_EQ(prompt, L"数据库已被加密，请输入密码！");
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.text, c.text);
  }
}

// The box's procedure needs memory for the typed text when OK is pressed. When there is none, no
// exception may pass through the system's frames between the procedure and the box's caller: the
// box ends as failed and the program goes on.
TEST(Win32DialogsTest, InputBoxThatCannotHoldTheTypedTextFailsCleanly) {
  // Only allocations of 4096 bytes or more on this thread fail. As UTF-16, 3000 characters take
  // 6000 bytes, so a wide buffer for this text crosses the threshold while smaller allocations
  // still go through.
  const std::wstring typed(3000, L'a');
  // Starts as kOk with text so the checks prove the box overwrote both fields.
  InputReply result{InputEnd::kOk, "unchanged"};
  {
    DialogWatcher watcher(L"输入密码", [&](HWND dialog) {
      SetDlgItemTextW(dialog, 101, typed.c_str());
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // Applies only to this thread, so the watcher's own allocations are untouched. Declared after
    // the watcher, it is destroyed before the watcher's join.
    const AllocationsFail fail(4096);
    result = Win32Dialogs().Input("数据库已被加密，请输入密码！", "输入密码");
    ASSERT_TRUE(watcher.found());
  }
  EXPECT_EQ(result.end, InputEnd::kFailed);
  EXPECT_EQ(result.text, "");
}

// Every narrow form that exists must convert back to the same wide text. Cases with no narrow form
// check only that To936 refuses them.
TEST(TextCodecTest, RoundTripsCodePage936AndRefusesWhatItCannotHold) {
  struct Case {
    std::wstring wide;
    std::optional<std::string> narrow;
  } cases[] = {
      {L"C:\\资料\\说明.txt", "C:\\\xd7\xca\xc1\xcf\\\xcb\xb5\xc3\xf7.txt"},
      {L"", ""},
      {L"\U0001F600", std::nullopt},               // outside the code page
      {std::wstring(1, L'\xD800'), std::nullopt},  // a lone surrogate
      {L"\xAC00", std::nullopt},                   // a Hangul syllable, not in the code page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(To936(c.wide), c.narrow);
    if (c.narrow) {
      EXPECT_EQ(WideFrom936(*c.narrow), c.wide);
    }
  }
  EXPECT_EQ(WideFrom936("\x81"), std::nullopt) << "a lead byte without its trail byte";
}

TEST(SingleInstanceTest, SecondHolderKnowsItIsNotFirstAndFindsTheWindow) {
  const wchar_t* name = L"Local\\Vellumark.Test.SingleInstance";
  {
    SingleInstance first(name);
    SingleInstance second(name);
    EXPECT_TRUE(first.first());
    EXPECT_FALSE(second.first());
  }
  EXPECT_TRUE(SingleInstance(name).first()) << "the lock goes with its last holder";

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"VellumarkSingleInstanceTest";
  RegisterClassW(&window_class);
  // No window of the class exists yet, so there is nothing to bring forward.
  EXPECT_FALSE(BringToFront(L"VellumarkSingleInstanceTest"));
  HWND running = CreateWindowExW(0, L"VellumarkSingleInstanceTest", L"running", WS_OVERLAPPEDWINDOW, 0, 0,
                                 200, 100, nullptr, nullptr, window_class.hInstance, nullptr);
  ShowWindow(running, SW_SHOWMINIMIZED);
  EXPECT_TRUE(BringToFront(L"VellumarkSingleInstanceTest"));
  EXPECT_FALSE(IsIconic(running)) << "a minimised copy is restored";
  DestroyWindow(running);
}

// Runs the whole main window. dialogs_ answers each question from its queue in order and records
// it in asked().
class MenuAndTooltipTest : public WindowTest {};

// Adds a top-level tag at the end and returns its handle, which identifies the item in later tree
// messages.
HTREEITEM AddTag(HWND tree, const wchar_t* text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<wchar_t*>(text);
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST_F(MenuAndTooltipTest, RightClickSelectsTheTagThenRunsTheChosenCommand) {
  Start();
  HWND tree = Control(树型框_标签管理器);
  HTREEITEM first = AddTag(tree, L"工作");
  HTREEITEM second = AddTag(tree, L"报告");
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  RECT item{};
  std::memcpy(&item, &second, sizeof second);  // TVM_GETITEMRECT takes the item in the rectangle
  // TRUE asks for the rectangle of the item's text only, so a point inside it lands on the label
  // itself.
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
  // Queued in the order they are asked: the menu choice first, then the answer to the delete
  // confirmation.
  dialogs_.Queue(static_cast<UINT>(kDeleteTag));
  dialogs_.Queue(Answer::kOk);
  // Two pixels into the label, halfway down, lands on the second tag while the first is still the
  // selection.
  SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(item.left + 2, (item.top + item.bottom) / 2));
  PumpMessages();
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[0].kind, Asked::Kind::kPopupMenu);
  EXPECT_EQ(dialogs_.asked()[0].menu_items,
            (std::vector<std::wstring>{L"新增顶级标签", L"新增同级标签", L"新增下级标签", L"-", L"删除此标签",
                                       L"-", L"清空所有标签", L"清空所有勾选"}));
  EXPECT_EQ(dialogs_.asked()[1].text, "确定要删除此标签？其下级标签将一并被删除！");
  // The tag under the mouse was deleted, not the one selected before the click.
  ASSERT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), first);
}

TEST_F(MenuAndTooltipTest, ResultListRightClickOffersTheResultMenuOnAnItemOrNot) {
  Start();
  program_->results().list().Append({"C:\\a.txt"});
  // One point near the top lies on the only item and one far below lies on no item. Both must
  // offer the same menu.
  for (const LPARAM at : {MAKELPARAM(20, 5), MAKELPARAM(20, 300)}) {
    dialogs_.ClearAsked();
    // Zero as the menu choice dismisses the menu, so no command runs and nothing more is asked.
    dialogs_.Queue(0u);  // dismissed
    SendMessageW(Control(列表框_搜索结果), WM_RBUTTONDOWN, MK_RBUTTON, at);
    PumpMessages();
    ASSERT_EQ(dialogs_.asked().size(), 1u);
    EXPECT_EQ(dialogs_.asked()[0].menu_items,
              (std::vector<std::wstring>{L"复制勾选文件至...", L"移动勾选文件至...", L"-", L"删除勾选文件",
                                         L"-", L"打开所在文件夹", L"-", L"查找已移动的文件..."}));
  }
}

// The tool is looked up by the control's parent window with the control's handle as its id. The
// 256 passed as wParam is the buffer size in characters.
std::wstring TipText(HWND tooltip, HWND control) {
  wchar_t text[256] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  return text;
}

TEST_F(MenuAndTooltipTest, ButtonsAttachTheirTipsToOneBalloonWindow) {
  Start();
  Tooltips& tips = program_->tooltips();
  EXPECT_EQ(tips.window(), nullptr) << "the tooltip window is made at first use";
  HWND update = Control(按钮_添加文件标签);
  HWND search = Control(按钮_搜索);
  struct Case {
    HWND button;
    const wchar_t* tip;
  } cases[] = {{update, L"将当前勾选的标签赋予左侧文件框中被选择文件，如有原有标签将被覆盖"},
               {search, L"以当前勾选标签为关键字，在数据库中搜索符合条件的文档"},
               {search, L"以当前勾选标签为关键字，在数据库中搜索符合条件的文档"}};
  // Two buttons over three moves, with the search button hovered twice, should leave exactly two
  // tools.
  for (const Case& c : cases) {
    SendMessageW(c.button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_NE(tips.window(), nullptr);
    EXPECT_EQ(TipText(tips.window(), c.button), c.tip);
  }
  EXPECT_EQ(SendMessageW(tips.window(), TTM_GETTOOLCOUNT, 0, 0), 2) << "moving again adds no second tool";
  EXPECT_TRUE(GetWindowLongW(tips.window(), GWL_STYLE) & TTS_BALLOON);
  // A new text for a control that has one replaces it.
  tips.Attach(search, "新的提示");
  EXPECT_EQ(TipText(tips.window(), search), L"新的提示");
  // Still two, because Attach replaced the search button's tool instead of adding one.
  EXPECT_EQ(SendMessageW(tips.window(), TTM_GETTOOLCOUNT, 0, 0), 2);
}

}  // namespace
}  // namespace vellumark::app::testing_support
