// Strings of the framework: the string interface ICVString, the concrete string CCVString
// (bytes plus a writing script) and the owning pointer ICVStringPtr.
//
// ICVStringPtr's inline members are not the framework's to export: a reader module emits them
// and exports them, as the framework expects of every module.
#ifndef CORVANE_HOST_STRINGS_H_
#define CORVANE_HOST_STRINGS_H_

#include "host/cv_api.h"
#include "host/enums.h"

class CV_API ICVString {
 public:
  virtual ~ICVString();
  // The text as a NUL-terminated byte string; never null.
  virtual const char* GetCString() const = 0;
  virtual WritingScriptEnum GetWritingScript() const = 0;
  // A new copy of this string, owned by the caller; null when no memory is left.
  virtual ICVString* Clone() const = 0;
};

class CV_API CCVString : public ICVString {
 public:
  explicit CCVString(WritingScriptEnum script);
  CCVString(const char* text, WritingScriptEnum script);
  CCVString(const CCVString& other);
  CCVString& operator=(const CCVString& other);
  ~CCVString() override;

  const char* GetCString() const override;
  WritingScriptEnum GetWritingScript() const override;
  ICVString* Clone() const override;

  // Replaces the text; null gives the empty text.
  void SetCString(const char* text);
  // True when the text equals the NUL-terminated `text` byte for byte.
  bool operator==(const char* text) const;

 private:
  char* text_;
  WritingScriptEnum script_;
};

// In the Microsoft ABI the members of an imported class are all imported, inline ones too; so
// there the class is not imported as a whole: its inline members are emitted into each module,
// which exports them, and only its framework operations come from the framework.
#ifdef _MSC_VER
#define CV_STRINGPTR_CLASS
#define CV_STRINGPTR_OPERATION CV_API
#else
#define CV_STRINGPTR_CLASS CV_API
#define CV_STRINGPTR_OPERATION
#endif

// Owns one ICVString*, deleting it through its virtual destructor.
class CV_STRINGPTR_CLASS ICVStringPtr {
 public:
  ICVStringPtr() : string_(nullptr) {}
  // Takes over `string`.
  explicit ICVStringPtr(ICVString* string) : string_(string) {}
  ICVStringPtr(const ICVStringPtr& other) : string_(nullptr) { *this = other; }
  ~ICVStringPtr() {
    if (string_ != nullptr) delete string_;
  }

  // Framework operations: assignment copies the other string (a clone), comparison compares
  // the texts (two null pointers compare equal).
  CV_STRINGPTR_OPERATION ICVStringPtr& operator=(const ICVStringPtr& other);
  CV_STRINGPTR_OPERATION ICVStringPtr& operator=(const ICVString* string);
  CV_STRINGPTR_OPERATION bool operator==(const ICVStringPtr& other) const;

  ICVString* GetPtr() const { return string_; }
  operator ICVString*() const { return string_; }
  ICVString* operator->() const { return string_; }
  ICVString& operator*() const { return *string_; }

  // Replaces the held string by a copy of `string`.
  void CopyString(const ICVString& string) { *this = &string; }

  // Compares with `string` as two pointers compare, without taking `string` over.
  bool operator==(const ICVString* string) const {
    ICVStringPtr other;
    other.string_ = const_cast<ICVString*>(string);
    bool equal = *this == other;
    other.string_ = nullptr;
    return equal;
  }

 private:
  ICVString* string_;
};

// Copies `source` into `destination` of `size` bytes, always NUL-terminated when size > 0.
// Returns the length of `source`.
CV_API unsigned long CVStrlcpy(char* destination, const char* source, unsigned long size);

// For the stand-in's sources (see host/value.h): CVStrlcpy's size type, whether CCVString is an
// ICVString, and what SetCString and the equality return (and whether the equality is const).
#define CV_STRLCPY_SIZE unsigned long
#define CV_STRING_IS_INTERFACE 1
#define CV_SET_CSTRING_RESULT void
#define CV_STRING_EQUALS_RESULT bool
#define CV_STRING_EQUALS_CONST const

#endif  // CORVANE_HOST_STRINGS_H_
