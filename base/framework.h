// The framework's declarations as the module sees them: the one adapter header corvane_sdk.h,
// which the build finds in the framework's include folder (ours in host/, an integrator's
// beside the framework's own headers), and the framework numbers the module hands over. Every
// module source that touches the framework includes this header and no other framework header.
//
// The adapter gives the framework's classes and defines what the framework names its own way:
// CV_READER_VERSION_MEMBER, the CVReader member that a reader sets to 9, and CV_FORMAT_FILE_TYPE,
// CV_FORMAT_SECOND_FIELD and CV_FORMAT_EXTENSION, Format's three fields in their order. The
// module names no enumerator of the framework's: it passes the numbers below.
#ifndef CORVANE_BASE_FRAMEWORK_H_
#define CORVANE_BASE_FRAMEWORK_H_

#include "corvane_sdk.h"

#ifndef CV_READER_VERSION_MEMBER
#error "corvane_sdk.h must define CV_READER_VERSION_MEMBER"
#endif
#if !defined(CV_FORMAT_FILE_TYPE) || !defined(CV_FORMAT_SECOND_FIELD) || \
    !defined(CV_FORMAT_EXTENSION)
#error "corvane_sdk.h must define CV_FORMAT_FILE_TYPE, CV_FORMAT_SECOND_FIELD, CV_FORMAT_EXTENSION"
#endif

namespace plaintext {

// Element types handed to the Element constructor.
inline constexpr ElementTypeEnum kPublicationElement = static_cast<ElementTypeEnum>(162);
inline constexpr ElementTypeEnum kParentStoryElement = static_cast<ElementTypeEnum>(156);
inline constexpr ElementTypeEnum kChildStoryElement = static_cast<ElementTypeEnum>(35);
inline constexpr ElementTypeEnum kRunListElement = static_cast<ElementTypeEnum>(32);
inline constexpr ElementTypeEnum kCharacterRunElement = static_cast<ElementTypeEnum>(31);
inline constexpr ElementTypeEnum kCharacterAttributesElement = static_cast<ElementTypeEnum>(30);

// The writing script of every string the module makes, and the locale of its enumerations.
inline constexpr WritingScriptEnum kStringScript = static_cast<WritingScriptEnum>(32);
inline constexpr LocaleIDEnum kEnumerationLocale = static_cast<LocaleIDEnum>(0);

// Every seek of the module is absolute: origin 1, from the start.
inline constexpr CVSeekFromWhere kSeekFromStart = static_cast<CVSeekFromWhere>(1);

// Whether the framework string `text` (a CCVString) equals `name`, by the framework's own equality,
// whether its operator== is const or not and whatever it returns. The module's strings are never
// const objects, so the fallback's const_cast changes nothing.
template <typename String>
bool TextEquals(const String& text, const char* name) {
  if constexpr (requires { text == name; }) {
    return static_cast<bool>(text == name);
  } else {
    return static_cast<bool>(const_cast<String&>(text) == name);
  }
}

}  // namespace plaintext

#endif  // CORVANE_BASE_FRAMEWORK_H_
