// The thread-local storage directory (_tls_used) of an image with thread_local variables: the
// template of the .tls section, the index slot that the loader fills in, and no callbacks.
// __tls_array is the offset of the thread's storage array in its environment block (fs:0x2C),
// which the compiler's code reads it from. Pulled in by any object with a thread_local.
#include <windows.h>

#pragma section(".tls$AAA", read, write)
#pragma section(".tls$ZZZ", read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)

extern "C" {

ULONG _tls_index = 0;

__declspec(allocate(".tls$AAA")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;

struct TlsDirectory32 {
  const void* StartAddressOfRawData;
  const void* EndAddressOfRawData;
  const void* AddressOfIndex;
  const void* AddressOfCallBacks;
  DWORD SizeOfZeroFill;
  DWORD Characteristics;
};

extern const TlsDirectory32 _tls_used = {&_tls_start, &_tls_end, &_tls_index, &__xl_a + 1, 0, 0};
}

asm(".globl __tls_array\n"
    ".set __tls_array, 44\n");
