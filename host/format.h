// Format: the framework's record of one file format that a reader supports.
#ifndef CORVANE_HOST_FORMAT_H_
#define CORVANE_HOST_FORMAT_H_

#include <cstddef>

#include "host/cv_api.h"

struct CV_API Format {
  Format();
  ~Format();

  // Arrays of formats come from the memory service, with their element count stored with them,
  // so that whoever receives one releases it with delete[]. A failed allocation makes the
  // new-expression yield null.
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete[](void* block) noexcept;

  // Four characters, the first in the most significant byte ('TEXT' is 0x54455854).
  unsigned fileType;
  // Reserved; readers set it to 0.
  unsigned fileCreator;
  // The file name extension without the dot, NUL-terminated.
  char extension[11];
};

#endif  // CORVANE_HOST_FORMAT_H_
