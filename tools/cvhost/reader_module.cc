#include "tools/cvhost/reader_module.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/reader.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

// The directory of the running executable, with its trailing separator.
std::string ExecutableDirectory() {
#ifdef _WIN32
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw ToolError(kExitFile,
                    "cannot find the cvhost executable to locate plaintext.cvrd; "
                    "use --module");
  }
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, self, size, nullptr, 0, nullptr, nullptr);
  std::string path(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, self, size, path.data(), bytes, nullptr, nullptr);
  path.erase(path.find_last_of("\\/") + 1);
  return path;
#else
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    throw ToolError(kExitFile, WithReason("cannot find the cvhost executable (/proc/self/exe) "
                                          "to locate plaintext.cvrd; use --module",
                                          errno));
  }
  std::string directory(self, static_cast<std::size_t>(length));
  directory.erase(directory.find_last_of('/') + 1);
  return directory;
#endif
}

bool IsAbsolutePath(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return true;
  if (!path.empty() && path[0] == '\\') return true;
#endif
  return !path.empty() && path[0] == '/';
}

// Where plaintext.cvrd is looked for when no module is named, in order: the executable's own
// directory (the build tree), the installed module directory relative to it, and that
// directory's configured absolute path when it is another path.
std::vector<std::string> ModuleCandidates() {
  constexpr const char* kFile = "plaintext.cvrd";
  const std::string directory = ExecutableDirectory();
  std::vector<std::string> candidates{directory + kFile};
  const std::string fromBin = CV_MODULE_DIR_FROM_BIN;
  candidates.push_back((IsAbsolutePath(fromBin) ? fromBin : directory + fromBin) + "/" + kFile);
  const std::string installed = std::string(CV_INSTALLED_MODULE_DIR) + "/" + kFile;
  if (installed != candidates.back()) candidates.push_back(installed);
  return candidates;
}

}  // namespace

std::string ResolveModulePath(const std::string& fromCommandLine) {
  if (!fromCommandLine.empty()) return fromCommandLine;
  const char* fromEnvironment = std::getenv("CVHOST_MODULE");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  // In the build tree the module sits beside the program; installed, it is in the package's
  // module directory, found from the program's own directory or where it was configured.
  const std::vector<std::string> candidates = ModuleCandidates();
  std::string tried;
  for (const std::string& candidate : candidates) {
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0) return candidate;
    tried += (tried.empty() ? "" : ", ") + candidate;
  }
  throw ToolError(kExitFile, "cannot find the reader module; looked for " + tried +
                                 "; name one with --module PATH or CVHOST_MODULE");
}

ReaderModule::ReaderModule(const std::string& path) : path_(path), module_(path) {
  if (!module_.Loaded()) {
    throw ToolError(kExitFile, "cannot load module '" + path + "': " + module_.Error());
  }
  if (module_.GetReaderFunction() == nullptr) {
    throw ToolError(kExitFile, "module '" + path + "' has no GetReader entry point");
  }
}

CVReader* ReaderModule::GetReader() {
  CVReader* reader = module_.GetReader();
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

void ReaderSession::Reset() {
  if (reader_ == nullptr || !initialised_) return;
  initialised_ = false;
  reader_->Reset();
}

void ReaderSession::Close() {
  if (reader_ == nullptr) return;
  CVReader* reader = reader_;
  reader_ = nullptr;
  if (initialised_) reader->Reset();
  delete reader;
}

}  // namespace cvhost
