#pragma once
// The words of the console program's errors, shared by its commands and its entry point.

#include <string>
#include <string_view>

#include "store/record_store.h"

namespace vellumark::cli {

// Why a store call failed, in a few words a user can act on.
std::string Why(store::Status status);

}  // namespace vellumark::cli
