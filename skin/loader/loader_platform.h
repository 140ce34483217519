#pragma once
// What the loader asks of the system: memory for the image, the system libraries it imports from,
// and running the image's own start-up routines. The Windows build answers with VirtualAlloc,
// LoadLibraryA, GetProcAddress and a call by address; tests and the fuzzer answer with plain memory
// and libraries of their own, so the mapping runs natively under the sanitizers.

#include <cstddef>
#include <cstdint>

namespace vellumark::skin {

class LoaderPlatform {
 public:
  virtual ~LoaderPlatform() = default;

  // Reserves and commits `size` zero-filled bytes, readable, writable and executable, at `address`,
  // or anywhere when `address` is 0. nullptr when the system cannot.
  virtual void* Reserve(std::uintptr_t address, std::size_t size) = 0;
  // Releases a block that Reserve gave; false when the system refuses.
  virtual bool Release(void* block) = 0;

  // A system library by its file name, loaded when need be; 0 when there is none. The loader never
  // releases what it gets here: the mapped image may keep calling into it.
  virtual std::uintptr_t OpenLibrary(const char* name) = 0;
  // A routine of a library OpenLibrary gave, by name or by ordinal; 0 when it has none.
  virtual std::uintptr_t FindRoutine(std::uintptr_t library, const char* name) = 0;
  virtual std::uintptr_t FindRoutineByOrdinal(std::uintptr_t library, std::uint16_t ordinal) = 0;

  // Calls one of the image's own notification routines (its entry point or a thread-local-storage
  // callback) with (module, reason, 0) and returns its result.
  virtual std::uint32_t CallModuleRoutine(std::uintptr_t routine, std::uintptr_t module,
                                          std::uint32_t reason) = 0;
};

// The reasons handed to an image's notification routines.
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kProcessAttach = 1;

}  // namespace vellumark::skin
