// The second declaration set's adapter header: its declarations, and its names for the member a
// reader sets to 9 and for Format's fields.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_CORVANE_SDK_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_CORVANE_SDK_H_

#include "host/document_model.h"
#include "host/element.h"
#include "host/enums.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/stream.h"
#include "host/strings.h"
#include "host/value.h"

#define CV_READER_VERSION_MEMBER protocolLevel
#define CV_FORMAT_FILE_TYPE fileType
#define CV_FORMAT_SECOND_FIELD fileCreator
#define CV_FORMAT_EXTENSION extension

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_CORVANE_SDK_H_
