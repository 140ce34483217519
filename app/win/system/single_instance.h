#pragma once
// One running copy of the program at a time: two copies would fight over the tables.

#include <windows.h>

#include "win/controls/unique_handle.h"

namespace vellumark::app {

class SingleInstance {
 public:
  // Takes the named lock; first() tells whether no other holder existed.
  explicit SingleInstance(const wchar_t* name);
  bool first() const { return first_; }

 private:
  UniqueHandle mutex_;
  bool first_ = false;
};

// Brings the running copy's top-level window of `window_class` to the front, restoring it when
// minimised; false when there is none.
bool BringToFront(const wchar_t* window_class);

}  // namespace vellumark::app
