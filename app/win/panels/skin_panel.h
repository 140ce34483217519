#pragma once
// The skin selector: applies the saved skin at start-up and each skin the user picks, and remembers
// the pick in the settings file.

#include <windows.h>

#include "settings/settings_file.h"
#include "win/panel.h"
#include "win/system/skin_engine.h"

namespace vellumark::app {

class SkinPanel final : public Panel {
 public:
  SkinPanel(HWND combo, const SettingsFile& settings, SkinEngine& engine)
      : combo_(combo), settings_(settings), engine_(engine) {}

  void OnStartup(StartupStep step) override;
  bool OnCommand(Control control, UINT code) override;

 private:
  HWND combo_;
  const SettingsFile& settings_;
  SkinEngine& engine_;
};

}  // namespace vellumark::app
