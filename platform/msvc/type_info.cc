// The vtable of type_info (??_7type_info@@6B@). Every RTTI type descriptor that the compiler
// emits starts with a pointer to it, but no runtime DLL exports it (the compiler's static
// runtime defines it). Its one slot, the scalar deleting destructor, is never called: type
// descriptors are static data that nobody deletes. Pulled in by any object with RTTI.
extern "C" void cv_type_info_destroy() {}

asm(".section .rdata,\"dr\"\n"
    ".globl \"??_7type_info@@6B@\"\n"
    ".p2align 2\n"
    "\"??_7type_info@@6B@\":\n"
    ".long _cv_type_info_destroy\n"
    ".text\n");
