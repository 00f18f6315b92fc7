// What cvhost undoes when a signal ends it: the signal is passed on to the import processes of
// -j, the progress bar is erased from the terminal and a named temporary output file is
// removed; then the signal ends the process as it would have.
// Every signal whose default action ends the process and that can be caught is watched, unless
// it was ignored when cvhost started (as nohup ignores hang-ups). A file-size limit (ulimit -f)
// that a write of ours goes beyond does not end cvhost: the write fails with EFBIG and is
// reported. While a file is copied into itself in place, the signals wait for the copy to end.
// Used by the output sink, the input copy, the progress bar and the -j runner.
#ifndef CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_
#define CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_

#ifndef _WIN32
#include <signal.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>

#include "tools/cvhost/exit_status.h"

namespace cvhost {

// Installs the handlers (once; later calls do nothing).
void InstallSignalCleanup();
// The temporary file to remove, or an empty name for none.
void SetPendingTemporary(const std::string& path);
// Whether a progress bar is on standard error now.
void SetProgressShown(bool shown);
// The processes that a signal ending cvhost is passed on to first: each of the `count` slots
// holds a process id, or 0 for none. The caller keeps the slots until it sets others (null:
// none). Nothing on Windows, which has no processes of -j.
void ForwardSignalsTo(const std::atomic<long>* processes, std::size_t count);

// While one lives, a file-size signal is taken as the limit a write of this process went beyond:
// the write then fails with EFBIG rather than ending the process. Nothing on Windows, which has
// no such signal.
class FileWriteScope {
 public:
#ifdef _WIN32
  FileWriteScope() {}
#else
  FileWriteScope();
  ~FileWriteScope();
#endif
  FileWriteScope(const FileWriteScope&) = delete;
  FileWriteScope& operator=(const FileWriteScope&) = delete;
};

// While one lives, the signals that would end cvhost wait (all that can, but those of a fault
// in the program itself and the file-size signal, which FileWriteScope handles), so that a file
// being copied into in place is never left half old and half new; they are delivered when it
// ends. Nothing on Windows.
class SignalsHeld {
 public:
#ifdef _WIN32
  SignalsHeld() {}
#else
  SignalsHeld();
  ~SignalsHeld();
#endif
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;  // the signal mask before
#endif
};

// The message for a failed write of `shownName`: the system's reason, and for EFBIG the limit.
inline std::string WriteFailure(const std::string& shownName, int error) {
  std::string message = WithReason("cannot write " + shownName, error);
  if (error == EFBIG) message += " (the limit on the size of files, ulimit -f, is reached)";
  return message;
}

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_
