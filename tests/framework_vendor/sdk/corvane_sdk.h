// The integrator's adapter header for the SDK of cvsdk.h: the SDK's declarations, and its names
// for the CVReader member that a reader sets to 9 and for Format's three fields.
#ifndef CORVANE_SDK_H_
#define CORVANE_SDK_H_

#include "cvsdk.h"

#define CV_READER_VERSION_MEMBER sdkReaderLevel
#define CV_FORMAT_FILE_TYPE formatType
#define CV_FORMAT_SECOND_FIELD formatCreator
#define CV_FORMAT_EXTENSION formatExtension

#endif  // CORVANE_SDK_H_
