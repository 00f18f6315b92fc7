#include "tools/cvhost/reader_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/reader.h"
#include "host/standin/resources.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {

std::string ResolveModulePath(const std::string& fromCommandLine) {
  if (!fromCommandLine.empty()) return fromCommandLine;
  const char* fromEnvironment = std::getenv("CVHOST_MODULE");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    throw ToolError(kExitFile, WithReason("cannot find the cvhost executable (/proc/self/exe) "
                                          "to locate plaintext.cvrd; use --module",
                                          errno));
  }
  std::string directory(self, static_cast<std::size_t>(length));
  directory.erase(directory.find_last_of('/') + 1);
  return directory + "plaintext.cvrd";
}

ReaderModule::ReaderModule(const std::string& path) : path_(path) {
  // A path without a slash would make dlopen search the library path; the user means a file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    throw ToolError(kExitFile, "cannot load module '" + path +
                                   "': " + (reason != nullptr ? reason : "unknown reason"));
  }
  dlerror();
  void* symbol = dlsym(handle_, "GetReader");
  if (symbol == nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
    throw ToolError(kExitFile, "module '" + path + "' has no GetReader entry point");
  }
  getReader_ = reinterpret_cast<CVGetReaderFunction>(symbol);
  // A module without a string table still works; its preferences then show no names.
  cvstandin::SetResourceModule(handle_);
}

ReaderModule::~ReaderModule() {
  if (handle_ != nullptr) {
    cvstandin::SetResourceModule(nullptr);
    dlclose(handle_);
  }
}

CVReader* ReaderModule::GetReader() {
  CVReader* reader = getReader_();
  if (reader == nullptr) {
    throw ToolError(kExitReaderFailure, "module '" + path_ + "': GetReader returned no reader");
  }
  return reader;
}

ReaderSession::~ReaderSession() {
  try {
    Close();
  } catch (...) {
    // The command is failing already; its own error is the one to report.
  }
}

void ReaderSession::Close() {
  if (reader_ == nullptr) return;
  CVReader* reader = reader_;
  reader_ = nullptr;
  if (initialised_) reader->Reset();
  delete reader;
}

}  // namespace cvhost
