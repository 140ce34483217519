#pragma once
// Calling a routine known only by its address (an export of a library mapped from memory, an entry
// point) with ten 32-bit arguments. Windows (i686) only.
//
// The stack is restored after the call whatever the routine removed from it, so a routine of either
// calling convention (stdcall: it removes its arguments; cdecl: the caller does) taking from none to
// ten 32-bit parameters is called correctly: it reads the first values and ignores the rest. The
// arguments are 16-byte aligned at the call. The routine must not let a C++ exception out.

#include <array>
#include <cstdint>

namespace vellumark::skin {

// Calls `address` with `arguments` in order (a shorter braced list leaves the rest 0) and returns the
// routine's 32-bit result. Address 0 is never called: the result is then 0.
std::uint32_t CallByAddress(std::uintptr_t address, const std::array<std::uint32_t, 10>& arguments);

}  // namespace vellumark::skin
