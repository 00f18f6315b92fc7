// The format record; arrays of formats live in the memory service.
#include "host/format.h"

#include <cstring>

#include "host/standin/framework_state.h"

Format::Format() : fileType(0), fileCreator(0) {
  std::memset(extension, 0, sizeof extension);
}

Format::~Format() = default;

void* Format::operator new[](std::size_t size) noexcept {
  return cvstandin::internal::AllocateBytes(size);
}

void Format::operator delete[](void* block) noexcept {
  cvstandin::internal::Memory().DeAllocate(block);
}
