// Values of the framework: one class that holds a number (Boolean, integer or enumeration), a
// string or a stream pointer, tagged with its kind, and the ValueUtil factories that make them
// on the plain heap.
#include "host/value.h"

#include "host/standin/framework_state.h"
#include "host/strings.h"

namespace {

// Shared by all StoredValue objects and read at the time of each GetContent call, so a change of
// mode also alters what values made earlier report. It changes the report alone, not whether the
// content is copied.
cvstandin::ContentResult contentResult = cvstandin::ContentResult::kHonest;

// GetContent's result for a content that was copied (`copied`) or not.
bool Reported(bool copied) {
  // An honest report leaves the switch for the return below, so a mode without a case here would
  // report the truth as well.
  switch (contentResult) {
    case cvstandin::ContentResult::kHonest:
      break;
    case cvstandin::ContentResult::kAlwaysFalse:
      return false;
    case cvstandin::ContentResult::kAlwaysTrue:
      return true;
  }
  return copied;
}

// The kind in type_ decides which of number_, text_ and stream_ holds the content; the other two
// keep their defaults. The stream is not deleted with the value.
class StoredValue final : public Value {
 public:
  // A number-valued kind; `number` is the content widened to 64 bits so that int32 and uint32
  // both round trip.
  StoredValue(ValueTypeEnum type, long long number) : type_(type), number_(number) {}
  explicit StoredValue(const CCVString& text) : type_(kCVValueString), number_(0), text_(text) {}
  explicit StoredValue(CVStream* stream) : type_(kCVValueStream), number_(0), stream_(stream) {}

  ValueTypeEnum GetType() const override { return type_; }

  // GetContent's result, as the declarations have it (bool, or none).
  CV_CONTENT_RESULT GetContent(short& content) const override {
    // The cast lets one body serve both declaration sets: to bool it changes nothing, and to void
    // it drops the result, which a function returning void may still name in its return statement.
    return static_cast<CV_CONTENT_RESULT>(Copy(content));
  }
  CV_CONTENT_RESULT GetContent(int& content) const override {
    return static_cast<CV_CONTENT_RESULT>(Copy(content));
  }
  CV_CONTENT_RESULT GetContent(unsigned& content) const override {
    return static_cast<CV_CONTENT_RESULT>(Copy(content));
  }
  CV_CONTENT_RESULT GetContent(CCVString& content) const override {
    return static_cast<CV_CONTENT_RESULT>(Copy(content));
  }
  CV_CONTENT_RESULT GetContent(CVStream*& content) const override {
    return static_cast<CV_CONTENT_RESULT>(Copy(content));
  }

 private:
  bool Copy(short& content) const {
    if (!IsNumber()) return Reported(false);
    // Keeps the low 16 bits, so a stored 70000 reads as 4464 and still counts as copied.
    content = static_cast<short>(number_);
    return Reported(true);
  }
  bool Copy(int& content) const {
    if (!IsNumber()) return Reported(false);
    content = static_cast<int>(number_);
    return Reported(true);
  }
  bool Copy(unsigned& content) const {
    if (!IsNumber()) return Reported(false);
    // A stored int32 of -1 comes out here as 4294967295. A uint32 of 4294967295 comes out
    // unchanged, where the int overload would give -1.
    content = static_cast<unsigned>(number_);
    return Reported(true);
  }
  bool Copy(CCVString& content) const {
    if (type_ != kCVValueString) return Reported(false);
    // Copies the text and its writing script, so the caller's string stays valid after this value
    // is deleted.
    content = text_;
    return Reported(true);
  }
  bool Copy(CVStream*& content) const {
    if (type_ != kCVValueStream) return Reported(false);
    // The pointer may be null: a value made from a null stream still has the stream kind and
    // counts as copied, so a caller has to check the pointer as well.
    content = stream_;
    return Reported(true);
  }

  // Names the kinds without a number, so a kind added to the enumeration counts as a number until
  // it is listed here. ContentFits in value_content.h makes the same test and has to stay in step.
  bool IsNumber() const {
    return type_ != kCVValueString && type_ != kCVValueStream && type_ != kCVValueNone &&
           type_ != kCVValueGroup;
  }

  ValueTypeEnum type_;
  long long number_;
  CCVString text_{kCVWritingScriptDefault};
  CVStream* stream_ = nullptr;
};

}  // namespace

namespace cvstandin {
namespace internal {
void SetContentResultMode(ContentResult result) {
  contentResult = result;
}
}  // namespace internal

void SetContentResult(ContentResult result) {
  internal::SetContentResultMode(result);
}
}  // namespace cvstandin

Value::~Value() = default;

// Here and in the factories below, the assignment comes after the allocation, so `value` keeps its
// old pointer when new throws. A Value it pointed to before is overwritten, not deleted.
void ValueUtil::CreateValueBool16(CV_FACTORY_CONTENT(short) content, Value*& value) {
  value = new StoredValue(kCVValueBool16, content);
}

void ValueUtil::CreateValueInteger32(CV_FACTORY_CONTENT(int) content, Value*& value) {
  value = new StoredValue(kCVValueInteger32, content);
}

void ValueUtil::CreateValueUnInteger32(CV_FACTORY_CONTENT(unsigned) content, Value*& value) {
  value = new StoredValue(kCVValueUnInteger32, content);
}

void ValueUtil::CreateValueString(const CCVString& content, Value*& value) {
  value = new StoredValue(content);
}

// Stores the pointer as it is now; a later change to the caller's variable does not reach the
// value.
void ValueUtil::CreateValueStream(CVStream*& stream, Value*& value) {
  value = new StoredValue(stream);
}

void ValueUtil::CreateValueWritingScriptEnum(CV_FACTORY_CONTENT(WritingScriptEnum) content,
                                             Value*& value) {
  value = new StoredValue(kCVValueWritingScript, content);
}

void ValueUtil::CreateValueCodePageEnum(CV_FACTORY_CONTENT(CodePageEnum) content, Value*& value) {
  value = new StoredValue(kCVValueCodePage, content);
}

void ValueUtil::CreateValueTextEncodingEnum(CV_FACTORY_CONTENT(TextEncodingEnum) content,
                                            Value*& value) {
  value = new StoredValue(kCVValueTextEncoding, content);
}

void ValueUtil::CreateValueDictionaryLanguageEnum(CV_FACTORY_CONTENT(DictionaryLanguageEnum)
                                                      content,
                                                  Value*& value) {
  value = new StoredValue(kCVValueDictionaryLanguage, content);
}

void ValueUtil::CreateValueVerticalAlignmentEnum(CV_FACTORY_CONTENT(VerticalAlignmentEnum) content,
                                                 Value*& value) {
  value = new StoredValue(kCVValueVerticalAlignment, content);
}
