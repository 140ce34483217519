#pragma once
// Imports: filling the image's import address tables with the addresses of the routines it calls in
// other libraries, from the caller's resolver first and the system second.

#include <cstdint>
#include <span>

#include "skin/loader/loader_platform.h"

namespace vellumark::skin {

// A routine the owner of a load may supply to answer imports before the system does: it gets the
// imported library's name text, the routine's name text (for an import by ordinal, the ordinal in
// decimal digits) and the user value given to the load, and returns the routine's address, or 0 to
// let the system look it up. The texts live only for the call.
using ImportResolver = std::uintptr_t(const char* library_name, const char* routine_name, void* user);

// Walks the import descriptors from `directory_rva` to the one whose FirstThunk is 0 and replaces every
// entry of each import address table by the routine's address. False as soon as one routine is found
// by nobody, or a descriptor, table entry or name lies outside `block`. Libraries opened on the way
// stay open either way.
bool ResolveImports(std::span<std::uint8_t> block, std::uint32_t directory_rva, LoaderPlatform& platform,
                    ImportResolver* resolver, void* user);

}  // namespace vellumark::skin
