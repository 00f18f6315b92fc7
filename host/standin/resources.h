// The stand-in framework's lookup of a reader module's string table (see host/resources.h).
// The host names the loaded module whose texts the preferences show; the lookup reads the
// module's string table from its loaded image (its notes, or on Windows its string-table
// resource) and never calls into the module.
#ifndef CORVANE_HOST_STANDIN_RESOURCES_H_
#define CORVANE_HOST_STANDIN_RESOURCES_H_

#include "host/cv_api.h"

namespace cvstandin {

// Makes the module loaded as `dlHandle` (a handle from OpenLibrary in
// host/standin/dynamic_library.h: a dlopen handle, or an HMODULE on Windows) the one whose
// string table the framework uses, or none for null. False when the module carries no string
// table or a malformed one.
CV_API bool SetResourceModule(void* dlHandle);
// Uses the string table of the loaded object that contains `address` (for a reader linked
// into the host itself). False when it carries none.
CV_API bool SetResourceModuleContaining(const void* address);

// The text of `id` in language `language` of the current module's table, or null.
CV_API const char* LookUpString(unsigned id, unsigned language = 1033);
// Number of entries in the current table.
CV_API int StringCount();

}  // namespace cvstandin

#endif  // CORVANE_HOST_STANDIN_RESOURCES_H_
