// The framework's global error code: how a reader reports a failure that it can only signal
// with a null result.
#ifndef CORVANE_HOST_ERRORS_H_
#define CORVANE_HOST_ERRORS_H_

#include "host/cv_api.h"

class CV_API CVErrorUtils {
 public:
  // 0 means no error.
  static int CVGetGlobalErrorCode();
  // Sets the code and a detail word. Code 0 clears the error.
  static void CVSetGlobalErrorCode(int code, unsigned detail);
  // The detail word of the last CVSetGlobalErrorCode.
  static unsigned CVGetGlobalErrorDetail();
};

#endif  // CORVANE_HOST_ERRORS_H_
