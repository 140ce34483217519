// A library without a C run-time that exports by ordinal only (see helper.def). The probe library
// imports from it by ordinal, through the system, which finds it beside the test program.

#include <windows.h>

extern "C" BOOL WINAPI HelperEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" int HelperTwice(int value) { return 2 * value; }
extern "C" int HelperNegate(int value) { return -value; }
