// What cvhost undoes when a signal (interrupt, termination, hang-up, broken pipe) ends it: the
// progress bar is erased from the terminal and a named temporary output file is removed; then
// the signal ends the process as it would have. Used by the output sink and the progress bar.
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

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_SIGNAL_CLEANUP_H_
