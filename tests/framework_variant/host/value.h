// The second declaration set's values: the GetContent overloads in another order and without a
// result, GetType after them, and factories that take their content by `T&`.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_VALUE_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_VALUE_H_

#include "host/cv_api.h"
#include "host/enums.h"

class CCVString;
class CVStream;

#define CV_CONTENT_RESULT void
#define CV_FACTORY_CONTENT(T) T&

class CV_API Value {
 public:
  virtual ~Value();
  // Each copies the content into the argument when the value's kind fits it and otherwise
  // leaves the argument alone; GetType tells which kind a value is.
  virtual void GetContent(CCVString& content) const = 0;
  virtual void GetContent(CVStream*& content) const = 0;
  virtual void GetContent(unsigned& content) const = 0;
  virtual void GetContent(int& content) const = 0;
  virtual void GetContent(short& content) const = 0;
  virtual ValueTypeEnum GetType() const = 0;
};

class CV_API ValueUtil {
 public:
  static void CreateValueBool16(short& content, Value*& value);
  static void CreateValueInteger32(int& content, Value*& value);
  static void CreateValueUnInteger32(unsigned& content, Value*& value);
  static void CreateValueString(const CCVString& content, Value*& value);
  static void CreateValueStream(CVStream*& stream, Value*& value);
  static void CreateValueWritingScriptEnum(WritingScriptEnum& content, Value*& value);
  static void CreateValueCodePageEnum(CodePageEnum& content, Value*& value);
  static void CreateValueTextEncodingEnum(TextEncodingEnum& content, Value*& value);
  static void CreateValueDictionaryLanguageEnum(DictionaryLanguageEnum& content, Value*& value);
  static void CreateValueVerticalAlignmentEnum(VerticalAlignmentEnum& content, Value*& value);
};

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_VALUE_H_
