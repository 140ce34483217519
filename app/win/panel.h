#pragma once
// A panel is the window side of one subsystem: it owns the controls and menu items that the control
// and menu tables name it the owner of, and the window hands it their events and nothing else.
// Every method answers whether the panel handled the event.

#include <windows.h>

#include <cstdint>

#include "win/control_table.h"
#include "win/menu_table.h"

namespace vellumark::app {

// The steps of the start-up sequence, in the order the window runs them; every panel sees each step
// and acts on those that are its own.
enum class StartupStep { kOpenTables, kLoadTagTree, kShowSummary, kApplySkin, kRestoreFolder };

// A raw message of one of the panel's own controls (mouse and keys), before the control sees it.
struct ControlMessage {
  HWND control;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

class Panel {
 public:
  virtual ~Panel() = default;

  virtual void OnStartup(StartupStep) {}
  // WM_COMMAND from an owned control, with its notification code.
  virtual bool OnCommand(Control, UINT /*code*/) { return false; }
  // WM_NOTIFY from an owned control; `result` is what the window procedure returns.
  virtual bool OnNotify(Control, NMHDR&, LRESULT& /*result*/) { return false; }
  // A chosen item of an owned menu.
  virtual bool OnMenu(MenuCommand) { return false; }
  // A message sent to an owned control; when handled, the control does not see it.
  virtual bool OnControlMessage(Control, const ControlMessage&, LRESULT& /*result*/) { return false; }
  // An owner-drawn control of the panel asks to have an item drawn.
  virtual bool OnDrawItem(Control, const DRAWITEMSTRUCT&) { return false; }
  // The window's ten-second timer.
  virtual void OnTimer() {}
};

}  // namespace vellumark::app
