// What every image (DLL or program) of the MSVC-ABI build needs from the compiler's static
// runtime, apart from its entry point:
// - the bounds of the static-initialiser tables (see runtime.h);
// - the load-configuration record. Its SEHandlerTable and SEHandlerCount point at the SafeSEH
//   table that lld-link makes from the objects' handler lists (/safeseh); without the record
//   the linker marks the image NO_SEH and Windows then runs none of its exception handlers;
// - __fltused, which the compiler names in every object that uses floating point.
// The entry points pull this object in.
#include <windows.h>

#include "platform/msvc/runtime.h"

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)

extern "C" {

__declspec(allocate(".CRT$XIA")) _PIFV __xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) _PIFV __xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) _PVFV __xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) _PVFV __xc_z[] = {nullptr};

int _fltused = 0x9875;

// Made by lld-link with /safeseh: the handler table and its length (an absolute symbol).
extern PVOID __safe_se_handler_table[];
extern BYTE __safe_se_handler_count;

// The 32-bit load configuration directory up to the SafeSEH fields, which is what Windows
// reads of it for an image of this kind.
struct LoadConfig32 {
  DWORD Size;
  DWORD TimeDateStamp;
  WORD MajorVersion;
  WORD MinorVersion;
  DWORD GlobalFlagsClear;
  DWORD GlobalFlagsSet;
  DWORD CriticalSectionDefaultTimeout;
  DWORD DeCommitFreeBlockThreshold;
  DWORD DeCommitTotalFreeThreshold;
  DWORD LockPrefixTable;
  DWORD MaximumAllocationSize;
  DWORD VirtualMemoryThreshold;
  DWORD ProcessHeapFlags;
  DWORD ProcessAffinityMask;
  WORD CSDVersion;
  WORD DependentLoadFlags;
  DWORD EditList;
  DWORD SecurityCookie;
  const void* SEHandlerTable;
  const void* SEHandlerCount;  // the address of an absolute symbol: its value
};
static_assert(sizeof(LoadConfig32) == 72, "load configuration record of 72 bytes");

extern const LoadConfig32 _load_config_used = {sizeof(LoadConfig32),
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               __safe_se_handler_table,
                                               &__safe_se_handler_count};
}
