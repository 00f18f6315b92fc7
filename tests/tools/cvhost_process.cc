#include "tests/tools/cvhost_process.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <random>
#include <thread>
#else
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace cvtest {

std::string CvhostPath() {
#ifdef _WIN32
  return std::string(CV_BINARY_DIR) + "/cvhost.exe";
#else
  return std::string(CV_BINARY_DIR) + "/cvhost";
#endif
}

std::string SamplePath(const std::string& name) {
  return std::string(CV_SOURCE_DIR) + "/samples/" + name;
}

#ifdef _WIN32

namespace {

// The first call only measures and the second converts. The size is passed explicitly, so no
// terminating zero is counted, and an empty text gives length zero and an empty result.
std::wstring Wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character is known. Before an ordinary character they
  // stay as they are; one before a quote becomes three, which the parser reads as one backslash
  // and a literal quote.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote is escaped.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote comes next, so backslashes at the end are doubled to keep them from escaping
  // it.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Everything a pipe delivers until its writer has gone.
void Drain(HANDLE pipe, std::string& into) {
  char buffer[65536];
  DWORD n = 0;
  // The global name selects the Windows function, not this namespace's ReadFile. It fails once the
  // last write handle of the pipe is closed, which ends the loop.
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
    into.append(buffer, n);
}

}  // namespace

RunResult RunCvhost(const std::vector<std::string>& arguments, const RunOptions& options) {
  RunResult result;
  // Windows has no users to drop to and no terminals to hand over; 126 is what the POSIX
  // version reports when it cannot drop privileges.
  if (options.unprivileged) {
    result.exitStatus = 126;
    return result;
  }
  if (options.terminalStderr) throw std::runtime_error("no terminal for cvhost on Windows");
  const bool appendingOutput = options.appendingDescriptors.count(1) != 0;
  if (options.stdinBytes || options.stdinFile || options.terminalStdout ||
      options.signalOnStderr != 0 || options.fileSizeLimit != 0 || options.openFileLimit != 0 ||
      options.processLimit != 0 || options.watch || options.cpuCount != 0 ||
      !options.ignoredSignals.empty() || options.pipeDescriptor != 0 ||
      options.appendingDescriptors.size() != (appendingOutput ? 1u : 0u) ||
      !options.closedDescriptors.empty() || options.interruptOnStderr) {
    throw std::runtime_error("no redirection or signals for cvhost on Windows");
  }

  std::wstring environment;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* at = block; at != nullptr && *at != L'\0'; at += std::wcslen(at) + 1) {
    const std::wstring text = at;
    // Names are compared without case, as Windows does; "=C:" entries keep their '='.
    const std::wstring name = text.substr(0, text.find(L'=', 1));
    bool replaced = _wcsicmp(name.c_str(), L"CVHOST_MODULE") == 0;
    for (const auto& [variable, value] : options.environment)
      replaced = replaced || _wcsicmp(name.c_str(), Wide(variable).c_str()) == 0;
    if (!replaced) environment += text + L'\0';
  }
  if (block != nullptr) FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : options.environment) {
    if (value) environment += Wide(name + "=" + *value) + L'\0';
  }
  environment += L'\0';

  std::wstring commandLine = Quoted(Wide(CvhostPath()));
  for (const std::string& argument : arguments)
    commandLine += L" " + Quoted(Wide(argument));

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

  // Standard output into a file, emptied first or appended to, as `>` and `>>` open it.
  HANDLE outputFile = INVALID_HANDLE_VALUE;
  if (options.stdoutFile || appendingOutput) {
    const std::string& name =
        appendingOutput ? options.appendingDescriptors.at(1) : *options.stdoutFile;
    outputFile = CreateFileW(Wide(name).c_str(), appendingOutput ? FILE_APPEND_DATA : GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                             appendingOutput ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (outputFile == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + name);
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outputFile != INVALID_HANDLE_VALUE ? outputFile : outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (outputFile != INVALID_HANDLE_VALUE) CloseHandle(outputFile);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + CvhostPath());
  }
  std::thread errors([&] { Drain(errRead, result.err); });
  Drain(outRead, result.out);
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(process.hProcess, &status)) result.exitStatus = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

#else

namespace {

// Used as the user id and the group id alike.
constexpr uid_t kNobody = 65534;

// Reads once per call, so that poll decides which descriptor comes next. An interrupted read
// leaves the descriptor open for another try; the end or another error clears the flag.
void DrainInto(int fd, std::string& into, bool& open) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // A terminal whose other side has gone reports EIO at the end.
    open = false;
  }
}

}  // namespace

RunResult RunCvhost(const std::vector<std::string>& arguments, const RunOptions& options) {
  // A child that ends before it has read its input must not end the test with SIGPIPE.
  static const bool ignoringBrokenPipes = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignoringBrokenPipes;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (name == "CVHOST_MODULE" || options.environment.count(name) != 0) continue;
    environment.push_back(text);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<std::string> argv = {CvhostPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& a : argv)
    argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envPointers;
  for (std::string& e : environment)
    envPointers.push_back(e.data());
  envPointers.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  int inPipe[2] = {-1, -1};
  int extraPipe[2] = {-1, -1};
  if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
  if (options.pipeDescriptor != 0 && pipe(extraPipe) != 0) throw std::runtime_error("pipe failed");
  if (options.stdinBytes && pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
  int terminalSecondary = -1;
  if (options.terminalStderr) {
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(options.terminalColumns);
    if (openpty(&errPipe[0], &terminalSecondary, nullptr, nullptr,
                options.terminalColumns > 0 ? &size : nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    errPipe[1] = terminalSecondary;
  } else if (pipe(errPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (options.interruptOnStderr && terminalSecondary >= 0) {
      // A session of its own, with the terminal as its controlling terminal.
      if (setsid() < 0 || ioctl(terminalSecondary, TIOCSCTTY, 0) != 0) _exit(124);
    }
    int input = options.stdinBytes ? inPipe[0]
                : options.stdinFile ? open(options.stdinFile->c_str(), O_RDONLY)
                                    : open("/dev/null", O_RDONLY);
    int output = outPipe[1];
    if (options.stdoutFile) {
      output = open(options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (options.terminalStdout) {
      output = errPipe[1];
    }
    if (input < 0 || output < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    if (inPipe[1] >= 0) close(inPipe[1]);
    if (options.pipeDescriptor != 0) {
      close(extraPipe[0]);
      if (dup2(extraPipe[1], options.pipeDescriptor) < 0) _exit(125);
      close(extraPipe[1]);
    }
    for (const auto& [descriptor, path] : options.appendingDescriptors) {
      int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (file < 0 || dup2(file, descriptor) < 0) _exit(125);
      close(file);
    }
    for (int descriptor : options.closedDescriptors)
      close(descriptor);
    // No core files from the signals the tests send.
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.fileSizeLimit != 0) {
      rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                      static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    signal(SIGPIPE, SIG_DFL);
    for (int ignored : options.ignoredSignals)
      signal(ignored, SIG_IGN);
#ifdef __linux__
    if (options.cpuCount != 0) {
      cpu_set_t all;
      cpu_set_t chosen;
      CPU_ZERO(&chosen);
      if (sched_getaffinity(0, sizeof all, &all) != 0) _exit(125);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < options.cpuCount; ++cpu) {
        if (!CPU_ISSET(cpu, &all)) continue;
        CPU_SET(cpu, &chosen);
        ++taken;
      }
      if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(125);
    }
#endif
    if (options.openFileLimit != 0) {
      rlimit limit = {static_cast<rlim_t>(options.openFileLimit),
                      static_cast<rlim_t>(options.openFileLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    if (options.unprivileged && geteuid() == 0) {
      // No group of root's is kept: nobody's only group is its own.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    // After the user is set: a limit on its processes is checked when it forks.
    if (options.processLimit != 0) {
      rlimit limit = {static_cast<rlim_t>(options.processLimit),
                      static_cast<rlim_t>(options.processLimit)};
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(125);
    }
    execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (extraPipe[1] >= 0) close(extraPipe[1]);
  std::thread feeder;
  if (options.stdinBytes) {
    close(inPipe[0]);
    feeder = std::thread([fd = inPipe[1], &bytes = *options.stdinBytes] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }

  RunResult result;
  bool outOpen = true;
  bool errOpen = true;
  bool extraOpen = extraPipe[0] >= 0;
  bool signalled = false;
  bool watched = !options.watch;
  bool reaped = false;
  int status = 0;
  while (outOpen || errOpen || extraOpen) {
    pollfd fds[3];
    int count = 0;
    if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
    if (extraOpen) fds[count++] = {extraPipe[0], POLLIN, 0};
    const int ready = poll(fds, static_cast<nfds_t>(count), watched ? -1 : 5);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!watched && options.watch(result.err)) {
      watched = true;
      if (options.signalWhenWatched != 0) kill(child, options.signalWhenWatched);
      if (options.afterSignalledEnd) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
        options.afterSignalledEnd();
      }
    }
    if (ready == 0) continue;
    for (int i = 0; i < count; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (fds[i].fd == outPipe[0]) {
        DrainInto(outPipe[0], result.out, outOpen);
      } else if (fds[i].fd == extraPipe[0]) {
        DrainInto(extraPipe[0], result.pipe, extraOpen);
      } else {
        DrainInto(errPipe[0], result.err, errOpen);
        if (options.signalOnStderr != 0 && !signalled && !result.err.empty() &&
            (options.signalOnStderrText.empty() ||
             result.err.find(options.signalOnStderrText) != std::string::npos)) {
          if (options.beforeSignal) options.beforeSignal();
          kill(child, options.signalOnStderr);
          if (options.thenSignal != 0) kill(child, options.thenSignal);
          signalled = true;
        }
        if (options.interruptOnStderr && !signalled && !result.err.empty()) {
          const char interrupt = '\003';
          ssize_t typed = write(errPipe[0], &interrupt, 1);
          signalled = typed == 1;
        }
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (extraPipe[0] >= 0) close(extraPipe[0]);
  if (feeder.joinable()) feeder.join();
  while (!reaped && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

#endif

RunOptions Faults(std::map<std::string, std::optional<std::string>> variables) {
  RunOptions options;
  options.environment = std::move(variables);
  options.environment["LD_PRELOAD"] = std::string(CV_FAKE_MODULE_DIR) + "/fault_injection.so";
  // A sanitised cvhost wants its runtime first; the library goes first here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return options;
}

// Binary mode keeps CR LF as it is. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string WriteLargeText(const std::string& path) {
  std::string line = "a line of text that repeats until the file passes eight mebibytes\r\n";
  std::string bytes;
  // Ends on a whole line just past 8,388,608 bytes: 125,204 lines of 67 bytes make 8,388,668.
  while (bytes.size() <= (8u << 20))
    bytes += line;
  WriteFile(path, bytes);
  return path;
}

// Follows symbolic links and is true for a directory as well.
bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TemporaryDirectory::TemporaryDirectory() {
#ifdef _WIN32
  std::random_device random;
  // create_directory returns false for a name already taken, so path_ is set only for a directory
  // made here. After 100 failed names it gives up.
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("cannot make a temporary directory");
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("cvhost-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
  }
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "cvhost-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Readable by everyone, so that a test running unprivileged reaches its files.
  chmod(path_.c_str(), 0755);
#endif
}

TemporaryDirectory::~TemporaryDirectory() {
  // The form with an error code does not throw, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Gives bare names from the top level only, in no fixed order, so a caller that compares them has
// to sort.
std::vector<std::string> TemporaryDirectory::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Blank lines are skipped; a line that is not valid JSON throws.
std::vector<nlohmann::json> ParseJsonLines(const std::string& text) {
  std::vector<nlohmann::json> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    values.push_back(nlohmann::json::parse(line));
  }
  return values;
}

std::string DecodeBase64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  // Collects six bits per character and gives off a byte whenever eight are there. For "Q2E=", Q
  // and 2 make 12 bits, which give "C" and leave 4; E makes 10, which give "a" and leave 2. The
  // padding ends the loop and those 2 bits are dropped.
  unsigned group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    std::size_t value = kAlphabet.find(c);
    if (value == std::string::npos) throw std::runtime_error("not base64: " + text);
    group = (group << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace cvtest
