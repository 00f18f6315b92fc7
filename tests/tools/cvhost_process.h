// Runs the built cvhost as a separate process, as a user runs it, and captures what it wrote
// and how it exited; plus the small file helpers the end-to-end tests share.
#ifndef CORVANE_TESTS_TOOLS_CVHOST_PROCESS_H_
#define CORVANE_TESTS_TOOLS_CVHOST_PROCESS_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cvtest {

struct RunOptions {
  // Variables set (or, with nullopt, removed) in the child's environment. CVHOST_MODULE is
  // removed unless named here.
  std::map<std::string, std::optional<std::string>> environment;
  // Run as an unprivileged user (for permission tests when the tests run as root). The exit
  // status is 126 when privileges cannot be dropped, as always on Windows, where nothing runs.
  bool unprivileged = false;
  // Give the child a terminal as its standard error; what it writes there is captured. Not on
  // Windows: RunCvhost throws std::runtime_error there.
  bool terminalStderr = false;
  // The width of that terminal in columns (0: the system's default).
  int terminalColumns = 0;
  // Not on Windows, where RunCvhost throws std::runtime_error when any of these but
  // `stdoutFile` and standard output in `appendingDescriptors` is set:
  // bytes the child reads from a pipe as its standard input (otherwise /dev/null);
  std::optional<std::string> stdinBytes;
  // a file opened as its standard input;
  std::optional<std::string> stdinFile;
  // a file its standard output goes to, created or emptied first (RunResult::out stays empty);
  std::optional<std::string> stdoutFile;
  // its standard output on the terminal of its standard error (with terminalStderr; what it
  // writes there lands in RunResult::err);
  bool terminalStdout = false;
  // a signal sent to it as soon as it has written something to standard error (or, when
  // `signalOnStderrText` is not empty, that text), after `beforeSignal` (if any) has run;
  int signalOnStderr = 0;
  std::string signalOnStderrText;
  std::function<void()> beforeSignal;
  // a second signal sent right after that one (0: none);
  int thenSignal = 0;
  // signals it starts with ignored, as nohup starts a program with SIGHUP ignored;
  std::vector<int> ignoredSignals;
  // a limit on the size of the files it writes (as `ulimit -f` sets), in bytes (0: none);
  long long fileSizeLimit = 0;
  // a limit on its open files (as `ulimit -n` sets; 0: none), and one on the processes of its
  // user (as `ulimit -u` sets, after privileges are dropped; 0: none);
  long long openFileLimit = 0;
  long long processLimit = 0;
  // the CPUs it may run on: the first this many of the test's (Linux; 0: all of them);
  int cpuCount = 0;
  // a check made while it runs (each time it writes to standard error and every few
  // milliseconds, with what it has written there) until the check returns true; then
  // `signalWhenWatched` is sent to it (0: none) and, once that signal has ended it,
  // `afterSignalledEnd` runs while what it started may still run;
  std::function<bool(const std::string& err)> watch;
  int signalWhenWatched = 0;
  std::function<void()> afterSignalledEnd;
  // the write end of a pipe as this descriptor (a high number, as a shell's process
  // substitution uses; 0: none), whose bytes land in RunResult::pipe;
  int pipeDescriptor = 0;
  // files opened for appending (created when missing) as these descriptors (high numbers, or
  // 1 for standard output; on Windows only 1);
  std::map<int, std::string> appendingDescriptors;
  // descriptors closed when it starts (0 to 2), as `2>&-` closes standard error.
  std::vector<int> closedDescriptors;
  // with terminalStderr: that terminal made its controlling terminal, and C-c typed on it as
  // soon as it has written something to standard error (the terminal echoes "^C" there and
  // interrupts it, as when a user presses the keys).
  bool interruptOnStderr = false;
};

struct RunResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
  std::string pipe;  // what came through RunOptions::pipeDescriptor
};

// cvhost with `arguments` (the program name is added).
RunResult RunCvhost(const std::vector<std::string>& arguments, const RunOptions& options = {});

// Options that load the fault-injection library (tests/tools/fault_injection.cc, Linux only)
// into cvhost, with `variables` set to say which faults it gives.
RunOptions Faults(std::map<std::string, std::optional<std::string>> variables);

std::string CvhostPath();
std::string SamplePath(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Writes a text file of more than 8 MiB, large enough for the progress bar; returns `path`.
std::string WriteLargeText(const std::string& path);
bool FileExists(const std::string& path);

// A fresh directory under the system's temporary directory, removed with its files at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// One parsed JSON value per non-empty line.
std::vector<nlohmann::json> ParseJsonLines(const std::string& text);

std::string DecodeBase64(const std::string& text);

}  // namespace cvtest

#endif  // CORVANE_TESTS_TOOLS_CVHOST_PROCESS_H_
