// std::type_info in this ABI: its vtable (??_7type_info@@6B@) and the comparison that libc++'s
// operator== and before() call. Every RTTI type descriptor that the compiler emits starts with
// a pointer to that vtable, but no runtime DLL exports it (the compiler's static runtime
// defines it). Its one slot, the scalar deleting destructor, is never called: type descriptors
// are static data that nobody deletes. Descriptors of one type in two images are two objects,
// so types compare by their decorated names, as the runtime's exception matching does.
#include <cstring>
#include <typeinfo>

extern "C" void cv_type_info_destroy() {}

asm(".section .rdata,\"dr\"\n"
    ".globl \"??_7type_info@@6B@\"\n"
    ".p2align 2\n"
    "\"??_7type_info@@6B@\":\n"
    ".long _cv_type_info_destroy\n"
    ".text\n");

namespace std {

int type_info::__compare(const type_info& other) const noexcept {
  if (this == &other) return 0;
  return std::strcmp(__data.__decorated_name + 1, other.__data.__decorated_name + 1);
}

}  // namespace std
