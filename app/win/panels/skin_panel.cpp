/*
 * Keeps the skin combo box, the skin engine and the saved setting in step: at start-up the saved
 * number is applied and selected, and each new pick is applied and written back.
 */
#include "win/panels/skin_panel.h"

namespace vellumark::app {

void SkinPanel::OnStartup(StartupStep step) {
  if (step != StartupStep::kApplySkin) return;
  const int skin = settings::ReadSkin(settings_);
  // Skin 0 is selected in the box but never applied at start-up; only 1 to 3 reach the engine.
  if (skin >= 1 && skin <= 3) engine_.Apply(skin);
  // Outside 0 to 3 no entry fits, so none is shown as chosen.
  SendMessageW(combo_, CB_SETCURSEL, skin >= 0 && skin <= 3 ? static_cast<WPARAM>(skin) : static_cast<WPARAM>(-1),
               0);
}

bool SkinPanel::OnCommand(Control, UINT code) {
  if (code != CBN_SELCHANGE) return false;
  const LRESULT chosen = SendMessageW(combo_, CB_GETCURSEL, 0, 0);
  if (chosen == CB_ERR) return true;
  const int skin = static_cast<int>(chosen);
  engine_.Apply(skin);
  settings::WriteSkin(settings_, skin);
  return true;
}

}  // namespace vellumark::app
