#pragma once
// Thread-local-storage callbacks: routines an image asks to have run, like its entry point, when it
// is attached and detached. Toolchains put their run-time's start-up there, so a library built the
// ordinary way needs them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vellumark::skin {

// The callbacks named by the TLS directory at `directory_rva` of the mapped (and relocated) image in
// `block`, as addresses, in table order; none when `directory_rva` is 0 or the directory lists none.
// Nothing when the directory, its table or a callback lies outside `block`, so that nothing outside
// the image is ever called.
std::optional<std::vector<std::uintptr_t>> ReadTlsCallbacks(std::span<const std::uint8_t> block,
                                                            std::uint32_t directory_rva);

}  // namespace vellumark::skin
