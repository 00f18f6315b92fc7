// The host's and the stand-in's way of reading a Value's content: GetContent, and whether the
// value's kind fits the variable. With declarations whose GetContent reports that, its result;
// with declarations whose GetContent returns nothing, the value's GetType decides. The module
// never uses this: it takes no result from GetContent at all.
#ifndef CORVANE_HOST_STANDIN_VALUE_CONTENT_H_
#define CORVANE_HOST_STANDIN_VALUE_CONTENT_H_

#include <type_traits>

#include "host/enums.h"
#include "host/value.h"

class CCVString;
class CVStream;

namespace cvstandin {

// Whether a value of kind `type` has a content that a T receives.
template <typename T>
bool ContentFits(ValueTypeEnum type) {
  if constexpr (std::is_same_v<T, CCVString>) {
    return type == kCVValueString;
  } else if constexpr (std::is_same_v<T, CVStream*>) {
    return type == kCVValueStream;
  } else {
    return type != kCVValueString && type != kCVValueStream && type != kCVValueNone &&
           type != kCVValueGroup;
  }
}

// Copies the content of `value` into `content` and says whether it fitted; `content` is left
// alone when it did not.
template <typename T>
bool ContentOf(const Value& value, T& content) {
  if constexpr (std::is_void_v<decltype(value.GetContent(content))>) {
    if (!ContentFits<T>(value.GetType())) return false;
    value.GetContent(content);
    return true;
  } else {
    return value.GetContent(content);
  }
}

}  // namespace cvstandin

#endif  // CORVANE_HOST_STANDIN_VALUE_CONTENT_H_
