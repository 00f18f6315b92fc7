// The reader module of a command: where cvhost looks for it, loading it with the host side
// (hostside/loaded_module.h) with cvhost's errors, and the reader's session. Used by every
// command, in cvhost and in the Microsoft-ABI cvhost.exe.
#ifndef CORVANE_TOOLS_CVHOST_READER_MODULE_H_
#define CORVANE_TOOLS_CVHOST_READER_MODULE_H_

#include <string>

#include "hostside/loaded_module.h"

class CVReader;

namespace cvhost {

// --module PATH when given, else the environment variable CVHOST_MODULE when set and not
// empty, else the first that exists of: plaintext.cvrd in the directory of the running
// executable, in the installed module directory relative to it (CV_MODULE_DIR_FROM_BIN, e.g.
// ../lib/corvane/readers), and in that directory's configured absolute path
// (CV_INSTALLED_MODULE_DIR). Throws ToolError (kExitFile) naming every path tried when none
// exists.
std::string ResolveModulePath(const std::string& fromCommandLine);

class ReaderModule {
 public:
  // Loads the module and finds GetReader. Throws ToolError (kExitFile) with a one-line message
  // when the module cannot be loaded or has no GetReader.
  explicit ReaderModule(const std::string& path);
  ReaderModule(const ReaderModule&) = delete;
  ReaderModule& operator=(const ReaderModule&) = delete;

  // The module's reader. Throws ToolError (kExitReaderFailure) when GetReader gives none.
  CVReader* GetReader();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  cvhostside::LoadedModule module_;
};

// Owns the reader for one command: Reset (when an import was started) and destruction through
// the virtual destructor, as the host ends an import, however the command ends.
class ReaderSession {
 public:
  explicit ReaderSession(ReaderModule& module) : reader_(module.GetReader()) {}
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  CVReader* operator->() const { return reader_; }
  CVReader* Get() const { return reader_; }
  // Records that Init was called, so that the end of the session calls Reset.
  void MarkInitialised() { initialised_ = true; }
  // Reset now, when Init was called, so that another import may start (Init is called again).
  void Reset();
  // Reset and destroy now (idempotent).
  void Close();

 private:
  CVReader* reader_;
  bool initialised_ = false;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_READER_MODULE_H_
