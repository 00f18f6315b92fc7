// <winres.h> for resource scripts, which Wine ships as <winresrc.h>. Used by the module's
// resource script in the MSVC-ABI build.
#ifndef CORVANE_PLATFORM_MSVC_INCLUDE_WINRES_H_
#define CORVANE_PLATFORM_MSVC_INCLUDE_WINRES_H_

#include <winresrc.h>

#endif  // CORVANE_PLATFORM_MSVC_INCLUDE_WINRES_H_
