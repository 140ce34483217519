#pragma once
// The record store works on the platform's file seam; the engine, its tests and its fuzz target name
// the seam's types as the store's own.

#include "platform/file_system.h"

namespace vellumark::store {

using platform::File;
using platform::FileSystem;
using platform::IoStatus;
using platform::OpenMode;
using platform::PlatformFileSystem;

}  // namespace vellumark::store
