// The format record, and the host's release of a format array that a reader handed over.
#include "host/format.h"

// After the declarations: the adapter names the members the framework names its own way.
#include "corvane_sdk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "host/standin/control.h"
#include "host/standin/framework_state.h"

Format::Format() : CV_FORMAT_FILE_TYPE(0), CV_FORMAT_SECOND_FIELD(0) {
  std::memset(CV_FORMAT_EXTENSION, 0, sizeof CV_FORMAT_EXTENSION);
}

Format::~Format() = default;

#if CV_FORMAT_ARRAY_OPERATORS
// Format's own array operators keep its arrays in the memory service.
void* Format::operator new[](std::size_t size) {
  void* block = cvstandin::internal::AllocateBytes(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Format::operator delete[](void* block) noexcept {
  cvstandin::internal::Memory().DeAllocate(block);
}
#endif

namespace cvstandin {

void DeleteFormatArray(Format* formats) {
  if (formats == nullptr) return;
#if CV_FORMAT_ARRAY_OPERATORS
  // Made by new Format[n]: delete[] finds the count and Format's operator delete[].
  delete[] formats;
#else
  // The cookie that new[] of a type with a destructor puts in front of the elements: a size_t
  // count, padded to the type's alignment; the Microsoft ABI keeps the count at its start, the
  // Itanium ABI at its end.
  constexpr std::size_t kCookie = std::max(sizeof(std::size_t), alignof(Format));
#if defined(_MSC_VER)
  constexpr std::size_t kCountAt = 0;
#else
  constexpr std::size_t kCountAt = kCookie - sizeof(std::size_t);
#endif
  unsigned char* block = reinterpret_cast<unsigned char*>(formats) - kCookie;
  std::size_t count = 0;
  std::memcpy(&count, block + kCountAt, sizeof count);
  while (count > 0)
    formats[--count].~Format();
  internal::Memory().DeAllocate(block);
#endif
}

}  // namespace cvstandin
