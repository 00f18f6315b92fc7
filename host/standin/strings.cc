// The framework's strings: CCVString keeps a heap copy of its bytes (none for the empty text),
// ICVStringPtr's out-of-line members copy and compare the held strings, and CVStrlcpy.
#include "host/strings.h"

#include <cstring>
#include <new>

namespace {

// A heap copy of `text`, or null for the empty text. Throws std::bad_alloc.
char* CopyOf(const char* text) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

ICVString::~ICVString() = default;

CCVString::CCVString(WritingScriptEnum script) : text_(nullptr), script_(script) {}

CCVString::CCVString(const char* text, WritingScriptEnum script)
    : text_(CopyOf(text)), script_(script) {}

CCVString::CCVString(const CCVString& other) : text_(CopyOf(other.text_)), script_(other.script_) {}

CCVString& CCVString::operator=(const CCVString& other) {
  if (this != &other) {
    char* copy = CopyOf(other.text_);
    delete[] text_;
    text_ = copy;
    script_ = other.script_;
  }
  return *this;
}

CCVString::~CCVString() {
  delete[] text_;
}

const char* CCVString::GetCString() const {
  return text_ != nullptr ? text_ : "";
}

WritingScriptEnum CCVString::GetWritingScript() const {
  return script_;
}

#if CV_STRING_IS_INTERFACE
ICVString* CCVString::Clone() const {
  try {
    return new CCVString(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
#endif

// Where the declarations give it a result, 0.
CV_SET_CSTRING_RESULT CCVString::SetCString(const char* text) {
  if (text != text_) {
    char* copy = CopyOf(text);
    delete[] text_;
    text_ = copy;
  }
  return static_cast<CV_SET_CSTRING_RESULT>(0);
}

CV_STRING_EQUALS_RESULT CCVString::operator==(const char* text) CV_STRING_EQUALS_CONST {
  return std::strcmp(GetCString(), text != nullptr ? text : "") == 0;
}

// A copy of `string` (null for null). Throws std::bad_alloc when the clone cannot be made, so
// that an assignment never ends with a silently missing string.
static ICVString* CloneOf(const ICVString* string) {
  if (string == nullptr) return nullptr;
  ICVString* copy = string->Clone();
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

ICVStringPtr& ICVStringPtr::operator=(const ICVStringPtr& other) {
  return *this = other.string_;
}

ICVStringPtr& ICVStringPtr::operator=(const ICVString* string) {
  ICVString* copy = CloneOf(string);
  delete string_;
  string_ = copy;
  return *this;
}

bool ICVStringPtr::operator==(const ICVStringPtr& other) const {
  if (string_ == nullptr || other.string_ == nullptr) return string_ == other.string_;
  return std::strcmp(string_->GetCString(), other.string_->GetCString()) == 0;
}

CV_STRLCPY_SIZE CVStrlcpy(char* destination, const char* source, CV_STRLCPY_SIZE size) {
  if (source == nullptr) source = "";
  const auto length = static_cast<CV_STRLCPY_SIZE>(std::strlen(source));
  if (destination != nullptr && size > 0) {
    const CV_STRLCPY_SIZE copied = length < size ? length : size - 1;
    std::memmove(destination, source, copied);
    destination[copied] = '\0';
  }
  return length;
}
