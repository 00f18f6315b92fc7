// Values: the typed results of element getters and preferences. A Value made by a ValueUtil
// factory belongs to whoever asked for it, who deletes it through its virtual destructor.
#ifndef CORVANE_HOST_VALUE_H_
#define CORVANE_HOST_VALUE_H_

#include "host/cv_api.h"
#include "host/enums.h"

class CCVString;
class CVStream;

// What this declaration set answers where the framework's interface leaves it open, for the
// stand-in's sources, which are built from other declaration sets too (tests/framework_variant/
// and the view of tests/framework_vendor/ in tests/framework_vendor/standin/host/): here
// GetContent's result and how the factories take the content; each header has its own. A
// reader module uses none of them.
#define CV_CONTENT_RESULT bool
#define CV_FACTORY_CONTENT(T) const T&

class CV_API Value {
 public:
  virtual ~Value();
  virtual ValueTypeEnum GetType() const = 0;

  // Each GetContent copies the content into the argument and returns true when the value's
  // kind fits the argument; otherwise it leaves the argument alone and returns false. Every
  // number-valued kind (integers, Booleans, enumerations) fits the integer overloads.
  virtual bool GetContent(short& content) const = 0;
  virtual bool GetContent(int& content) const = 0;
  virtual bool GetContent(unsigned& content) const = 0;
  virtual bool GetContent(CCVString& content) const = 0;
  // The stream of a stream value; it stays owned by the element that made the value.
  virtual bool GetContent(CVStream*& content) const = 0;
};

class CV_API ValueUtil {
 public:
  // Each factory stores a new Value in `value`. They throw std::bad_alloc when no memory is left.
  static void CreateValueBool16(const short& content, Value*& value);
  static void CreateValueInteger32(const int& content, Value*& value);
  static void CreateValueUnInteger32(const unsigned& content, Value*& value);
  static void CreateValueString(const CCVString& content, Value*& value);
  // The value refers to `stream` and does not own it; `stream` is left as it is.
  static void CreateValueStream(CVStream*& stream, Value*& value);
  static void CreateValueWritingScriptEnum(const WritingScriptEnum& content, Value*& value);
  static void CreateValueCodePageEnum(const CodePageEnum& content, Value*& value);
  static void CreateValueTextEncodingEnum(const TextEncodingEnum& content, Value*& value);
  static void CreateValueDictionaryLanguageEnum(const DictionaryLanguageEnum& content,
                                                Value*& value);
  static void CreateValueVerticalAlignmentEnum(const VerticalAlignmentEnum& content, Value*& value);
};

#endif  // CORVANE_HOST_VALUE_H_
