/*
 * Turns address 0 away with a result of 0 and otherwise hands the call to an assembly routine,
 * passing the ten arguments as a pointer.
 */
#include "skin/loader/call_by_address.h"

// In call_by_address_i686.S.
extern "C" std::uint32_t vm_call_with_ten_arguments(std::uintptr_t address, const std::uint32_t* arguments);

namespace vellumark::skin {

std::uint32_t CallByAddress(std::uintptr_t address, const std::array<std::uint32_t, 10>& arguments) {
  if (address == 0) return 0;
  return vm_call_with_ten_arguments(address, arguments.data());
}

}  // namespace vellumark::skin
