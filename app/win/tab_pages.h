#pragma once
// The pages of the tag panel's tab control: showing one shows the controls on it and hides those on
// the others. The window implements it from its control table; the panel that owns the tab control
// decides when.

namespace vellumark::app {

class TabPages {
 public:
  virtual ~TabPages() = default;
  virtual void ShowTabPage(int page) = 0;
};

}  // namespace vellumark::app
