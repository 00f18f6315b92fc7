// <winres.h> for resource scripts, which Wine ships as <winresrc.h>. Used by the module's
// resource script in the MSVC-ABI build.
#include <winresrc.h>
