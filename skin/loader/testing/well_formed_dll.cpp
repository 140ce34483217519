/*
 * Builds the shared test image with ImageBuilder and keeps, beside the finished bytes, the RVAs
 * tests later look up in the mapped block: the entry point, both thread-local-storage callbacks,
 * two relocated address slots and their targets. Each Add call returns the RVA of what it placed,
 * so these are recorded before Build lays the image out.
 */
#include "skin/loader/testing/well_formed_dll.h"

#include <vector>

namespace vellumark::skin::testing {

WellFormedDll BuildWellFormedDll() {
  WellFormedDll dll;
  dll.image_base = 0x10000000;
  ImageBuilder builder(dll.image_base);
  // mov eax, 1; ret 12: what an entry point answering "attached" looks like.
  dll.entry_point = builder.AddCode({0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00});
  dll.tls_callbacks[0] = builder.AddCode({0xC2, 0x0C, 0x00});
  dll.tls_callbacks[1] = builder.AddCode({0xC2, 0x0C, 0x00});
  const std::uint32_t first = builder.AddCode({0x31, 0xC0, 0xC3});
  const std::uint32_t second = builder.AddCode({0x31, 0xC0, 0x40, 0xC3});
  dll.slot_targets[0] = builder.AddData(std::vector<std::uint8_t>(0x20, 0x11));
  dll.relocated_slots[0] = builder.AddAddressSlot(dll.slot_targets[0]);
  builder.AddData(std::vector<std::uint8_t>(0x1400, 0x22));  // puts the next slot on another page
  // The second slot points at code rather than data, so relocation is checked for both kinds of
  // target.
  dll.slot_targets[1] = first;
  dll.relocated_slots[1] = builder.AddAddressSlot(first);
  builder.AddImport("kernel32.dll", {{"GetTickCount"}, {"", 7}});
  builder.AddImport("user32.dll", {{"GetSysColor"}});
  builder.AddExport("First", 1, first);
  builder.AddExport("Second", 2, second);
  builder.AddExport("", 4, second);
  builder.AddTlsCallback(dll.tls_callbacks[0]);
  builder.AddTlsCallback(dll.tls_callbacks[1]);
  builder.SetEntryPoint(dll.entry_point);
  dll.image = builder.Build();
  return dll;
}

}  // namespace vellumark::skin::testing
