#pragma once
// The skin engine's two exports, as a caller declares them. Both use the stdcall convention (the
// routine removes its arguments) and are exported under these undecorated names.
//
//   SkinAttach(image, length, password, adjustment1, adjustment2, adjustment3)
//     Attaches the skin in `image` (`length` bytes) to every window of the calling thread, and to
//     every window created on it afterwards, replacing any skin attached before. The image is
//     read during the call only. Our skins carry no password and take no colour adjustments: the
//     password (text or null) and the three integers are accepted and not used. Returns nonzero
//     when the skin is attached; zero, changing nothing, when the image is not a sound skin.
//   SkinDetach()
//     Gives every window back the system's look. Returns nonzero.

#include <windows.h>

#include <cstdint>

extern "C" {
using SkinAttachRoutine = BOOL(WINAPI*)(const std::uint8_t* image, DWORD length, const char* password,
                                        int adjustment1, int adjustment2, int adjustment3);
using SkinDetachRoutine = BOOL(WINAPI*)();
}
