// Every control the user acts on and every menu item has an owner, and the running program has a
// panel for each owner that the tables name, so no event falls on the floor.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <stdexcept>
#include <string_view>

#include "tests/window_fixture.h"
#include "win/control_table.h"
#include "win/menu_table.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;

// Controls that only show what the program writes into them raise no events of their own.
bool Passive(const ControlEntry& entry) {
  const std::wstring_view window_class = entry.window_class;
  if (window_class == WC_STATICW || window_class == WC_EDITW || window_class == STATUSCLASSNAMEW) return true;
  return window_class == WC_BUTTONW && (entry.style & BS_TYPEMASK) == BS_GROUPBOX;
}

TEST(PanelOwnershipTable, EveryInteractiveControlAndMenuItemHasAnOwner) {
  for (const ControlEntry& entry : ControlTable()) {
    SCOPED_TRACE(::testing::Message() << "control " << static_cast<int>(entry.control));
    if (Passive(entry)) {
      EXPECT_EQ(entry.owner, PanelId::kNone);
    } else {
      EXPECT_NE(entry.owner, PanelId::kNone);
    }
  }
  for (Menu menu : {Menu::kTag, Menu::kResult}) {
    for (const MenuEntry& item : MenuTable(menu)) {
      EXPECT_EQ(item.command == 0, item.owner == PanelId::kNone) << "menu item " << item.command;
      if (item.command != 0) {
        EXPECT_EQ(OwnerOfCommand(item.command), item.owner) << "menu item " << item.command;
      }
    }
  }
  EXPECT_EQ(OwnerOfCommand(0), PanelId::kNone);
  EXPECT_EQ(OwnerOfCommand(9999), PanelId::kNone);
}

class PanelOwnershipTest : public WindowTest {};

TEST_F(PanelOwnershipTest, TheProgramHasAPanelForEveryOwnerTheTablesName) {
  Start();
  for (const ControlEntry& entry : ControlTable()) {
    if (entry.owner == PanelId::kNone) continue;
    EXPECT_NE(window_->panel(entry.owner), nullptr) << PanelName(entry.owner);
  }
  for (Menu menu : {Menu::kTag, Menu::kResult}) {
    for (const MenuEntry& item : MenuTable(menu)) {
      if (item.command != 0) {
        EXPECT_NE(window_->panel(item.owner), nullptr) << PanelName(item.owner);
      }
    }
  }
}

// A panel that throws from every handler, standing in for a fault anywhere below a handler.
class ThrowingPanel final : public Panel {
 public:
  bool OnCommand(Control, UINT) override { throw std::runtime_error("broken handler"); }
};

TEST_F(PanelOwnershipTest, AFaultInAHandlerIsReportedAndTheWindowRunsOn) {
  Start();
  ThrowingPanel broken;
  Panel* search = window_->panel(PanelId::kSearch);
  window_->SetPanel(PanelId::kSearch, &broken);
  dialogs_.Queue(Answer::kOk);
  SendMessageW(Control(按钮_搜索), BM_CLICK, 0, 0);
  PumpMessages();
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].message_kind, MessageKind::kError);
  EXPECT_NE(dialogs_.asked()[0].text.find("broken handler"), std::string::npos);
  window_->SetPanel(PanelId::kSearch, search);
  EXPECT_TRUE(IsWindow(window_->window()));
}

}  // namespace
}  // namespace vellumark::app::testing_support
