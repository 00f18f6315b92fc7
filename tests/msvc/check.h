// A minimal checking frame for the test programs of the Microsoft C++ ABI build, which have no
// GoogleTest (it needs the compiled C++ library): CHECK records a failure with its line and
// goes on; a program's main returns Failures() != 0. Used by the programs in tests/msvc/.
#ifndef CORVANE_TESTS_MSVC_CHECK_H_
#define CORVANE_TESTS_MSVC_CHECK_H_

#include <cstdio>

namespace cvmsvctest {

inline int& FailureCount() {
  static int count = 0;
  return count;
}
inline int Failures() {
  return FailureCount();
}
inline bool Check(bool ok, const char* what, const char* file, int line) {
  if (!ok) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    ++FailureCount();
  }
  return ok;
}

}  // namespace cvmsvctest

#define CHECK(condition) ::cvmsvctest::Check((condition), #condition, __FILE__, __LINE__)

#endif  // CORVANE_TESTS_MSVC_CHECK_H_
