/*
 * Opens a reader library, looks up its entry point and registers it as the resource source,
 * undoing both steps in reverse order on destruction.
 */
#include "hostside/loaded_module.h"

#include "host/standin/dynamic_library.h"
#include "host/standin/resources.h"

namespace cvhostside {
namespace {

#ifdef _WIN32
constexpr const char* kDirectorySeparators = "\\/:";
#else
constexpr const char* kDirectorySeparators = "/";
#endif

}  // namespace

LoadedModule::LoadedModule(const std::string& path) {
  // A bare name such as reader.so becomes ./reader.so.
  const std::string file =
      path.find_first_of(kDirectorySeparators) == std::string::npos ? "./" + path : path;
  handle_ = cvstandin::OpenLibrary(file);
  if (handle_ == nullptr) {
    error_ = cvstandin::LibraryError();
    return;
  }
  getReader_ =
      reinterpret_cast<CVGetReaderFunction>(cvstandin::FindLibrarySymbol(handle_, "GetReader"));
  // The handle is kept, so Loaded() is true even though Error() is set.
  if (getReader_ == nullptr) error_ = "no GetReader entry point";
  // A module without a string table still works; its preferences then show no names.
  cvstandin::SetResourceModule(handle_);
}

LoadedModule::~LoadedModule() {
  if (handle_ == nullptr) return;
  // Must come before the unload, or the framework would keep a stale handle.
  cvstandin::SetResourceModule(nullptr);
  cvstandin::CloseLibrary(handle_);
}

}  // namespace cvhostside
