// The global deallocation functions (see operator_new.cc). Apart from programs and the stand-in
// framework, the reader module names operator delete too, though it never calls it: the
// compiler's deleting destructors of the standard exception classes refer to it.
#include <malloc.h>

#include <cstdlib>
#include <new>

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  _aligned_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  _aligned_free(block);
}
