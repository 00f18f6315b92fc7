// Loading shared objects at run time, as the framework loads reader modules: dlopen and dlsym
// on Linux, LoadLibrary and GetProcAddress on Windows. Used by the host side
// (hostside/loaded_module.h); the handle it gives is what SetResourceModule
// (host/standin/resources.h) takes.
#ifndef CORVANE_HOST_STANDIN_DYNAMIC_LIBRARY_H_
#define CORVANE_HOST_STANDIN_DYNAMIC_LIBRARY_H_

#include <string>

#include "host/cv_api.h"

namespace cvstandin {

// Loads the object at `path` with every reference bound now and its symbols kept to itself.
// Null when it cannot be loaded; LibraryError then says why.
CV_API void* OpenLibrary(const std::string& path);
// The address of the exported `name` in `library`, or null.
CV_API void* FindLibrarySymbol(void* library, const char* name);
// Drops one reference taken by OpenLibrary; the object is unloaded with the last one.
CV_API void CloseLibrary(void* library);
// Whether the object at `path` is loaded in this process now; loads nothing.
CV_API bool IsLibraryLoaded(const std::string& path);
// Why the last OpenLibrary on this thread failed, as one line.
CV_API std::string LibraryError();

}  // namespace cvstandin

#endif  // CORVANE_HOST_STANDIN_DYNAMIC_LIBRARY_H_
