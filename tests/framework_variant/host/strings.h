// The second declaration set's strings: CCVString is a plain class (no ICVString base, a
// non-virtual destructor, another size), and CVStrlcpy counts in `unsigned`.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STRINGS_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STRINGS_H_

#include "host/cv_api.h"
#include "host/enums.h"

#define CV_STRLCPY_SIZE unsigned
// 0 because CCVString below does not derive from ICVString, so it cannot be given to CopyString or
// to an ICVStringPtr.
#define CV_STRING_IS_INTERFACE 0
#define CV_SET_CSTRING_RESULT void
#define CV_STRING_EQUALS_RESULT bool
#define CV_STRING_EQUALS_CONST const

class CV_API ICVString {
 public:
  virtual ~ICVString();
  virtual const char* GetCString() const = 0;
  virtual WritingScriptEnum GetWritingScript() const = 0;
  virtual ICVString* Clone() const = 0;
};

class CV_API CCVString {
 public:
  explicit CCVString(WritingScriptEnum script);
  CCVString(const char* text, WritingScriptEnum script);
  CCVString(const CCVString& other);
  CCVString& operator=(const CCVString& other);
  ~CCVString();

  const char* GetCString() const;
  WritingScriptEnum GetWritingScript() const;
  void SetCString(const char* text);
  bool operator==(const char* text) const;

  // Room the framework keeps for itself.
  unsigned reserved[3] = {};

 private:
  char* text_;
  WritingScriptEnum script_;
};

#ifdef _MSC_VER
#define CV_STRINGPTR_CLASS
// With the Microsoft compiler the macro stands on the three out-of-line operators and not on the
// class, which leaves the inline members to the module that uses them.
#define CV_STRINGPTR_OPERATION CV_API
#else
#define CV_STRINGPTR_CLASS CV_API
#define CV_STRINGPTR_OPERATION
#endif

class CV_STRINGPTR_CLASS ICVStringPtr {
 public:
  ICVStringPtr() : string_(nullptr) {}
  explicit ICVStringPtr(ICVString* string) : string_(string) {}
  // The null comes first because the assignment operator works on an object that already exists
  // and must not find an indeterminate pointer there.
  ICVStringPtr(const ICVStringPtr& other) : string_(nullptr) { *this = other; }
  ~ICVStringPtr() {
    // The holder owns its string: it must be one that may be deleted through ICVString's virtual
    // destructor.
    if (string_ != nullptr) delete string_;
  }
  CV_STRINGPTR_OPERATION ICVStringPtr& operator=(const ICVStringPtr& other);
  CV_STRINGPTR_OPERATION ICVStringPtr& operator=(const ICVString* string);
  CV_STRINGPTR_OPERATION bool operator==(const ICVStringPtr& other) const;
  ICVString* GetPtr() const { return string_; }
  operator ICVString*() const { return string_; }
  ICVString* operator->() const { return string_; }
  ICVString& operator*() const { return *string_; }
  void CopyString(const ICVString& string) { *this = &string; }
  bool operator==(const ICVString* string) const {
    // Borrows the caller's string to reuse the comparison above. The pointer must be cleared again
    // before `other` goes out of scope, or its destructor would delete a string it does not own.
    ICVStringPtr other;
    other.string_ = const_cast<ICVString*>(string);
    bool equal = *this == other;
    other.string_ = nullptr;
    return equal;
  }

 private:
  ICVString* string_;
};

CV_API unsigned CVStrlcpy(char* destination, const char* source, unsigned size);

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STRINGS_H_
