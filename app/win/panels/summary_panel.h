#pragma once
// The table summary in the status bar: how many tags and tagged files the tables hold, shown once
// the tag tree is loaded and again on every tick of the window's ten-second timer.

#include <windows.h>

#include <string>

#include "store/record_store.h"
#include "win/panel.h"

namespace vellumark::app {

class SummaryPanel final : public Panel {
 public:
  SummaryPanel(HWND status_bar, store::RecordStore& store) : status_bar_(status_bar), store_(store) {}

  void OnStartup(StartupStep step) override;
  void OnTimer() override { Refresh(); }

  void Refresh();
  // The text the status bar shows now.
  std::wstring Text() const;

 private:
  HWND status_bar_;
  store::RecordStore& store_;
};

}  // namespace vellumark::app
