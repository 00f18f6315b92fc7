/*
 * Builds error message text from a saved errno value.
 */
#include "tools/cvhost/exit_status.h"

#include <cstring>

namespace cvhost {

std::string WithReason(const std::string& what, int errnum) {
  return what + ": " + std::strerror(errnum);
}

}  // namespace cvhost
