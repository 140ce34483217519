// A library without a C run-time, so that all that runs in it is what is written here: two
// thread-local-storage callbacks and an entry point that report every call to the test program,
// an entry point whose answer to the attach the test program chooses, imports by name and by
// ordinal from a library only the resolver supplies, from a library the system finds and from
// kernel32, and data reached through absolute addresses, which relocations must move.

#include <windows.h>

extern "C" {
// From the test program through the loader's resolver (loader_test_host.dll does not exist).
__declspec(dllimport) void HostRecord(unsigned event);
__declspec(dllimport) int HostAttachAnswer(void);
__declspec(dllimport) unsigned HostOrdinalThree(void);  // imported by ordinal 3
// From loader_test_helper.dll, by ordinal (it has no names).
__declspec(dllimport) int HelperTwice(int value);
__declspec(dllimport) int HelperNegate(int value);
}

namespace {

// An event is the reporting routine << 4 | the reason it was called with.
enum Source : unsigned { kFirstCallback = 1, kSecondCallback = 2, kEntryPoint = 3 };

void NTAPI FirstCallback(PVOID, DWORD reason, PVOID) { HostRecord(kFirstCallback << 4 | reason); }
void NTAPI SecondCallback(PVOID, DWORD reason, PVOID) { HostRecord(kSecondCallback << 4 | reason); }

int cell = 41;

}  // namespace

// Read through a pointer held in data, so both the code's and the data's absolute addresses are used.
int* volatile cell_pointer = &cell;

extern "C" {

// The linker points the image's thread-local-storage directory at the symbol _tls_used; without a
// run-time, the directory and its callback table are ours.
ULONG _tls_index = 0;
PIMAGE_TLS_CALLBACK probe_tls_callbacks[] = {FirstCallback, SecondCallback, nullptr};
struct TlsDirectory {
  void* data_start;
  void* data_end;
  ULONG* index;
  PIMAGE_TLS_CALLBACK* callbacks;
  DWORD zero_fill;
  DWORD characteristics;
};
extern const TlsDirectory _tls_used = {nullptr, nullptr, &_tls_index, probe_tls_callbacks, 0, 0};

BOOL WINAPI ProbeEntry(HINSTANCE, DWORD reason, LPVOID) {
  HostRecord(kEntryPoint << 4 | reason);
  return reason == DLL_PROCESS_ATTACH ? HostAttachAnswer() : TRUE;
}

int ProbeAdd(int a, int b) { return a + b; }
int* ProbeCellAddress(void) { return cell_pointer; }
int ProbeCell(void) { return *cell_pointer; }
void ProbeSetCell(int value) { cell = value; }
int ProbeUseImports(int value) { return HelperNegate(HelperTwice(value)); }
unsigned ProbeHostOrdinal(void) { return HostOrdinalThree(); }
DWORD ProbeProcessId(void) { return GetCurrentProcessId(); }

}  // extern "C"
