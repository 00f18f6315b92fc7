// Exit statuses of cvhost and the error that carries one up to main, and its notes. Every part
// of the tool reports a failure by throwing ToolError; main prints its message and exits with its
// status. A note (what cvhost chose or noticed, a hint) goes through Note, which --quiet
// silences; errors and warnings never do. Used by both host programs.
#ifndef CORVANE_TOOLS_CVHOST_EXIT_STATUS_H_
#define CORVANE_TOOLS_CVHOST_EXIT_STATUS_H_

#include <stdexcept>
#include <string>

namespace cvhost {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitUsage = 1,          // bad command line, unknown charset, unconvertible code page
  kExitFile = 2,           // a file (input, output or module) cannot be opened, read or written;
                           // an input that is a device, that changed while it was imported
                           // or that is also the output
  kExitNotText = 3,        // check: a file is not text; import: CanRead refused it, no --force
  kExitReaderFailure = 4,  // the reader reported a failure or broke the framework's contract
  kExitStrict = 5,         // --strict: the input holds ill-formed text
};

class ToolError : public std::runtime_error {
 public:
  ToolError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus Status() const { return status_; }

 private:
  ExitStatus status_;
};

// "<what>: <strerror(errnum)>", for messages that name a file and the system's reason.
std::string WithReason(const std::string& what, int errnum);

// Prints "cvhost: <message>" on standard error, unless notes are silenced.
void Note(const std::string& message);
// Silences the notes of this process (--quiet), or lets them be said again.
void SilenceNotes(bool silent);
bool NotesSilenced();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_EXIT_STATUS_H_
