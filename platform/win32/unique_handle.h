/*
 * Move-only ownership for Win32 handles: Unique takes the handle type, the function that releases
 * it and the value meaning "no handle", and UniqueHandle fits it to kernel handles closed by
 * CloseHandle. UniqueFind stands apart because a failed search handle is INVALID_HANDLE_VALUE, and
 * it can be neither copied nor moved.
 */
#pragma once
// Owners for the Win32 handles of the platform layer and the window alike: each closes its handle
// exactly once.

#include <windows.h>

#include <utility>

namespace vellumark::platform {

// Invalid defaults to Handle{}, a null HANDLE for UniqueHandle, so INVALID_HANDLE_VALUE from
// CreateFileW must be turned away before it is wrapped.
template <typename Handle, auto Release, auto Invalid = Handle{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Handle(Invalid))) {}
  Unique& operator=(Unique&& other) noexcept {
    // Without this check, a self-move would reset() and close the handle it is about to keep.
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Handle(Invalid));
    }
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle(Invalid); }
  void reset(Handle handle = Handle(Invalid)) {
    if (handle_ != Handle(Invalid)) Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Handle(Invalid);
};

inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }

using UniqueHandle = Unique<HANDLE, CloseKernelHandle>;

// FindFirstFile reports failure as INVALID_HANDLE_VALUE, not null.
class UniqueFind {
 public:
  explicit UniqueFind(HANDLE find) : find_(find) {}
  ~UniqueFind() {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
  }
  UniqueFind(const UniqueFind&) = delete;
  UniqueFind& operator=(const UniqueFind&) = delete;
  HANDLE get() const { return find_; }
  bool valid() const { return find_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE find_;
};

}  // namespace vellumark::platform
