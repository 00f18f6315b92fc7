// The adapter header of our framework declarations: what a reader module includes, and the
// one header an integrator writes for another framework's SDK (README). It includes the
// declarations and names what the framework names its own way: the CVReader member that a
// reader sets to 9, and Format's three fields in their order.
#ifndef CORVANE_HOST_CORVANE_SDK_H_
#define CORVANE_HOST_CORVANE_SDK_H_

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
#if !defined(_WIN32)
// How a module carries its string table on ELF, where the framework finds it as a note.
#include "host/resources.h"
#endif

#define CV_READER_VERSION_MEMBER interfaceVersion
#define CV_FORMAT_FILE_TYPE fileType
#define CV_FORMAT_SECOND_FIELD fileCreator
#define CV_FORMAT_EXTENSION extension

#endif  // CORVANE_HOST_CORVANE_SDK_H_
