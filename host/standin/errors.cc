// The framework's global error code and its detail word.
#include "host/errors.h"

namespace {

int errorCode = 0;
unsigned errorDetail = 0;

}  // namespace

int CVErrorUtils::CVGetGlobalErrorCode() {
  return errorCode;
}

void CVErrorUtils::CVSetGlobalErrorCode(int code, unsigned detail) {
  errorCode = code;
  errorDetail = detail;
}

unsigned CVErrorUtils::CVGetGlobalErrorDetail() {
  return errorDetail;
}
