// A reader module loaded at run time as the framework loads one: loaded by path
// (host/standin/dynamic_library.h), GetReader looked up by name, and the module's string table
// registered with the stand-in framework so that preference names come from it. Used by the
// tests, the benchmarks, the fuzzers and both cvhost programs.
#ifndef CORVANE_HOSTSIDE_LOADED_MODULE_H_
#define CORVANE_HOSTSIDE_LOADED_MODULE_H_

#include <string>

#include "host/reader.h"

namespace cvhostside {

class LoadedModule {
 public:
  // Loads the module at `path`. A path without a directory names a file in the current
  // directory; it never makes the loader search its library path.
  explicit LoadedModule(const std::string& path);
  // Unloads the module; every object the module made must be gone by then.
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Why the module could not be loaded (the system's reason), or that it has no GetReader.
  const std::string& Error() const { return error_; }
  void* Handle() const { return handle_; }
  // The module's GetReader; null when the module has none.
  CVGetReaderFunction GetReaderFunction() const { return getReader_; }
  // A new reader from GetReader; null when there is no GetReader or it gives none.
  CVReader* GetReader() const { return getReader_ != nullptr ? getReader_() : nullptr; }

 private:
  void* handle_ = nullptr;
  CVGetReaderFunction getReader_ = nullptr;
  std::string error_;
};

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_LOADED_MODULE_H_
