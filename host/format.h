// Format: the framework's record of one file format that a reader supports. A reader hands the
// host an array of them made in its own array allocation from the memory service, with the
// element count stored in front of the records as new[] of a type with a destructor stores it;
// the host destroys the records and returns the block to the memory service (the stand-in's
// cvstandin::DeleteFormatArray).
#ifndef CORVANE_HOST_FORMAT_H_
#define CORVANE_HOST_FORMAT_H_

#include "host/cv_api.h"

struct CV_API Format {
  Format();
  ~Format();

  // Four characters, the first in the most significant byte ('TEXT' is 0x54455854).
  unsigned fileType;
  // Reserved; readers set it to 0.
  unsigned fileCreator;
  // The file name extension without the dot, NUL-terminated.
  char extension[11];
};

// For the stand-in's sources (see host/value.h): whether Format has array operators of its own.
#define CV_FORMAT_ARRAY_OPERATORS 0

#endif  // CORVANE_HOST_FORMAT_H_
