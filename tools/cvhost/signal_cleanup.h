// What cvhost undoes when a signal ends it: the progress bar is erased from the terminal and a
// named temporary output file is removed; then the signal ends the process as it would have.
// Every signal whose default action ends the process and that can be caught is watched, unless
// it was ignored when cvhost started (as nohup ignores hang-ups). A file-size limit (ulimit -f)
// that a write of ours goes beyond does not end cvhost: the write fails with EFBIG and is
// reported. Used by the output sink, the input copy and the progress bar.
#ifndef CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_
#define CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_

#include <string>

namespace cvhost {

// Installs the handlers (once; later calls do nothing).
void InstallSignalCleanup();
// The temporary file to remove, or an empty name for none.
void SetPendingTemporary(const std::string& path);
// Whether a progress bar is on standard error now.
void SetProgressShown(bool shown);

// While one lives, a file-size signal is taken as the limit a write of this thread went beyond:
// the write then fails with EFBIG rather than ending the process.
class FileWriteScope {
 public:
  FileWriteScope();
  ~FileWriteScope();
  FileWriteScope(const FileWriteScope&) = delete;
  FileWriteScope& operator=(const FileWriteScope&) = delete;
};

// The message for a failed write: the system's reason, and for EFBIG the file-size limit.
std::string WriteFailure(const std::string& shownName, int error);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_
