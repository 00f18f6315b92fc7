#include "tools/cvhost/import_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/scratch_file.h"
#include "tools/cvhost/signal_cleanup.h"

namespace cvhost {
namespace {

// An import opens its input, the module, a converter's files and an output file, some for a
// moment: a process is started only where this many descriptors are left for it.
constexpr rlim_t kDescriptorsForAnImport = 16;

// The messages between the runner and each of its processes, over a socket pair of their own.
enum class Kind : std::uint32_t {
  kImport = 1,    // to a process: import file `index`; `value` holds kTurnNow and kGoOnNow
  kTurn = 2,      // to a process: the files before `index` are written
  kGoOn = 3,      // to a process: file `index` is near its turn; it may hold all it can
  kImported = 4,  // from a process: file `index` is imported and waits for its turn
  kDone = 5,      // from a process: file `index` is imported and written, with status `value`
};
constexpr std::int32_t kTurnNow = 1;
constexpr std::int32_t kGoOnNow = 2;

// What a file that is not yet near its turn may hold before it waits. Near their turn are the
// first files still being imported, one for each CPU: the CPUs go to the files whose outputs
// come first, and the rest do not fill memory that they would only have to copy out again.
constexpr std::size_t kHeadStart = std::size_t{1} << 20;

struct Message {
  Kind kind;
  std::uint32_t index;
  std::int32_t value;
};

#ifdef MSG_NOSIGNAL
constexpr int kNoSignal = MSG_NOSIGNAL;  // a process that has gone is an error, not SIGPIPE
#else
constexpr int kNoSignal = 0;
#endif

// Sends `message`; false when the other side has gone.
bool Send(int channel, const Message& message) {
  const char* at = reinterpret_cast<const char*>(&message);
  std::size_t left = sizeof message;
  while (left > 0) {
    const ssize_t sent = send(channel, at, left, kNoSignal);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    left -= static_cast<std::size_t>(sent);
  }
  return true;
}

enum class Received { kMessage, kNone, kGone };

// The next message; with `wait` false, kNone when none has come yet.
Received Receive(int channel, Message& message, bool wait) {
  char* at = reinterpret_cast<char*>(&message);
  std::size_t got = 0;
  while (got < sizeof message) {
    const int flags = wait || got > 0 ? 0 : MSG_DONTWAIT;
    const ssize_t n = recv(channel, at + got, sizeof message - got, flags);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && got == 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::kNone;
    if (n <= 0) return Received::kGone;
    got += static_cast<std::size_t>(n);
  }
  return Received::kMessage;
}

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

// "SIGKILL (Killed)", or the number where the system has no name for it.
std::string DescribeSignal(int signal) {
  std::string name;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  if (const char* abbreviation = sigabbrev_np(signal)) name = std::string("SIG") + abbreviation;
#endif
  if (name.empty()) name = "signal " + std::to_string(signal);
  if (const char* description = strsignal(signal)) name += std::string(" (") + description + ")";
  return name;
}

// The output of a process's current file, held until the file's turn (in memory, then in an
// unnamed file in TMPDIR) and from then on written to the one output as it comes. Where no more
// can be held, the import waits for its turn; until the file is near its turn, it waits once it
// holds kHeadStart. Its memory is kept for the process's next file.
class TurnWriter : public BlockWriter {
 public:
  TurnWriter(int channel, OutputSink& output) : channel_(channel), output_(output) {}

  // Begins file `index` (`path`) as the runner says (kTurnNow, kGoOnNow).
  void Start(std::uint32_t index, const std::string& path, std::int32_t now) {
    index_ = index;
    path_ = path;
    turn_ = (now & kTurnNow) != 0;
    goOn_ = (now & kGoOnNow) != 0;
    failed_ = false;
    held_ = 0;
  }

  void WriteBlock(const char* data, std::size_t size) override {
    if (!turn_) Listen(false);
    while (!turn_ && !goOn_ && held_ + size > kHeadStart)
      Listen(true);
    while (!turn_ && size > 0) {
      const std::size_t taken = Hold(data, size);
      data += taken;
      size -= taken;
      if (size > 0) AwaitTurn();
    }
    if (size > 0) Output(data, size);
  }

  // Waits for the file's turn, writes what is held and then everything still buffered.
  void Finish() {
    if (!turn_) Listen(false);
    // Its CPU can go to a file after it.
    if (!turn_) Send(channel_, Message{Kind::kImported, index_, 0});
    AwaitTurn();
    // After a failed write the file has failed: what is still buffered is not written.
    if (!failed_) output_.Flush();
  }

 private:
  void AwaitTurn() {
    while (!turn_)
      Listen(true);
  }

  void Output(const char* data, std::size_t size) {
    try {
      output_.Write(data, size);
    } catch (const ToolError&) {
      failed_ = true;
      throw;
    }
  }

  // Takes what the runner says (waiting for a word with `wait`): at the file's turn, what is
  // held is written.
  void Listen(bool wait) {
    Message message;
    switch (Receive(channel_, message, wait)) {
      case Received::kNone:
        return;
      case Received::kGone:
        // The runner has ended (a signal): this file's output is not written.
        _exit(kExitFile);
      case Received::kMessage:
        break;
    }
    if (message.index != index_) _exit(kExitReaderFailure);
    if (message.kind == Kind::kGoOn) {
      goOn_ = true;
    } else if (message.kind == Kind::kTurn) {
      turn_ = true;
      WriteHeld();
    } else {
      _exit(kExitReaderFailure);
    }
  }

  // Holds what it can of `size` bytes: in memory, then in the scratch file. Returns how many.
  std::size_t Hold(const char* data, std::size_t size) {
    std::size_t taken = 0;
    if (spilled_ == 0 && held_ < kHeldInMemory && Memory() != nullptr) {
      taken = std::min(size, kHeldInMemory - held_);
      std::memcpy(memory_ + held_, data, taken);
      held_ += taken;
    }
    if (taken < size) taken += Spill(data + taken, size - taken);
    return taken;
  }

  // The memory that holds an output, made when first needed and kept: in huge pages where the
  // system gives them, since a fresh page of 4 KiB costs as much to fault in as its bytes
  // cost to copy many times over.
  char* Memory() {
    if (memory_ != nullptr || memoryFailed_) return memory_;
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    void* mapped = mmap(nullptr, kHeldInMemory + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      memoryFailed_ = true;
      return nullptr;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    memory_ = reinterpret_cast<char*>((at + kHugePage - 1) & ~(kHugePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(memory_, kHeldInMemory, MADV_HUGEPAGE);
#endif
    return memory_;
  }

  // Appends what it can of `size` bytes to the scratch file, made when first needed; returns
  // how many. None once the file could not be made or written: the import then waits.
  std::size_t Spill(const char* data, std::size_t size) {
    if (spillFailed_) return 0;
    if (scratch_ < 0) {
      int error = 0;
      scratch_ = UnnamedScratchFile(error);
      if (scratch_ < 0) {
        CannotHold(WithReason("cannot make a temporary file in " + TemporaryDirectory(), error));
        return 0;
      }
    }
    FileWriteScope scope;
    std::size_t written = 0;
    while (written < size) {
      const std::size_t piece = std::min<std::size_t>(size - written, INT_MAX);
      const ssize_t n = write(scratch_, data + written, piece);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        CannotHold(WriteFailure("a temporary file in " + TemporaryDirectory(), errno));
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    spilled_ += written;
    return written;
  }

  void CannotHold(const std::string& reason) {
    spillFailed_ = true;
    std::fprintf(stderr, "cvhost: %s; the import of '%s' waits for its turn to write its output\n",
                 reason.c_str(), path_.c_str());
  }

  // What is held, in the order it came: the memory, then the scratch file.
  void WriteHeld() {
    if (held_ > 0) Output(memory_, held_);
    held_ = 0;
    if (scratch_ < 0) return;
    // The memory, free again, carries the bytes back (a smaller block where there is none).
    std::vector<char> owned;
    char* block = memory_;
    std::size_t blockSize = kHeldInMemory;
    if (block == nullptr) {
      owned.resize(std::size_t{1} << 20);
      block = owned.data();
      blockSize = owned.size();
    }
    bool sound = lseek(scratch_, 0, SEEK_SET) == 0;
    for (unsigned long long at = 0; sound && at < spilled_;) {
      const ssize_t got = read(scratch_, block, blockSize);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        sound = false;
        break;
      }
      Output(block, static_cast<std::size_t>(got));
      at += static_cast<unsigned long long>(got);
    }
    const int error = errno;
    close(scratch_);
    scratch_ = -1;
    spilled_ = 0;
    if (!sound) {
      throw ToolError(kExitFile, WithReason("cannot read back the output of '" + path_ +
                                                "' from its temporary file",
                                            error));
    }
  }

  const int channel_;
  OutputSink& output_;
  std::uint32_t index_ = 0;
  std::string path_;
  bool turn_ = false;
  bool goOn_ = false;
  bool failed_ = false;     // a write to the output failed
  char* memory_ = nullptr;  // kHeldInMemory bytes
  bool memoryFailed_ = false;
  std::size_t held_ = 0;
  int scratch_ = -1;
  unsigned long long spilled_ = 0;
  bool spillFailed_ = false;
};

// The CPUs this process may run on (taskset, cpusets), at least 1.
std::size_t CpusToRunOn() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

// One process's part: the files the runner hands it, one at a time, until it has no more.
[[noreturn]] void RunProcess(int channel, const Invocation& invocation,
                             const FileImport& importFile, OutputSink* output) {
  std::optional<TurnWriter> writer;
  if (output != nullptr) writer.emplace(channel, *output);
  for (;;) {
    Message command;
    if (Receive(channel, command, true) != Received::kMessage) break;
    // Word that a file went near its turn may come after it has had its turn.
    if (command.kind == Kind::kGoOn) continue;
    if (command.kind != Kind::kImport || command.index >= invocation.files.size()) break;
    const std::string& path = invocation.files[command.index];
    int status = kExitSuccess;
    auto failed = [&status](const std::string& message, int error) {
      std::fprintf(stderr, "cvhost: %s\n", message.c_str());
      if (status == kExitSuccess) status = error;
    };
    try {
      if (writer) {
        writer->Start(command.index, path, command.value);
        try {
          // What the import wrote before a failure goes out too, as in one process.
          OutputSink part(*writer, "the output of '" + path + "'");
          importFile(path, &part, output);
          part.Finish();
        } catch (const ToolError& error) {
          failed(error.what(), error.Status());
        }
        writer->Finish();
      } else {
        importFile(path, nullptr, nullptr);
      }
    } catch (const ToolError& error) {
      failed(error.what(), error.Status());
    } catch (const std::bad_alloc&) {
      failed("out of memory during the import of '" + path + "'", kExitReaderFailure);
    } catch (...) {
      failed("the reader threw an exception during the import of '" + path + "'",
             kExitReaderFailure);
    }
    std::fflush(nullptr);
    if (!Send(channel, Message{Kind::kDone, command.index, status})) break;
  }
  std::fflush(nullptr);
  _exit(kExitSuccess);
}

class Runner {
 public:
  Runner(const Invocation& invocation, bool oneOutput, const FileImport& importFile)
      : invocation_(invocation),
        importFile_(importFile),
        files_(invocation.files),
        shared_(oneOutput),
        limit_(std::min<std::size_t>(static_cast<std::size_t>(std::max(invocation.jobs, 1)),
                                     invocation.files.size())),
        processes_(limit_),
        pids_(new std::atomic<long>[limit_]),
        status_(files_.size(), kExitSuccess),
        done_(files_.size(), false),
        processOf_(files_.size(), -1),
        goOn_(files_.size(), false),
        imported_(files_.size(), false) {
    for (std::size_t i = 0; i < limit_; ++i)
      pids_[i].store(0);
  }

  int Run() {
    if (shared_) output_.emplace(invocation_.outputPath);
    InstallSignalCleanup();
    ForwardSignalsTo(pids_.get(), limit_);
    std::fflush(nullptr);
    try {
      while (finished_ < files_.size()) {
        HandOutFiles();
        if (Running() == 0 && next_ < files_.size()) {
          // No process could be started: the next file, whose turn it is, is imported here.
          ImportHere(next_++);
          continue;
        }
        AwaitProcesses();
      }
    } catch (...) {
      EndProcesses();
      throw;
    }
    EndProcesses();
    for (int status : status_) {
      if (status != kExitSuccess) return status;
    }
    // A file output holds all the texts or is not written.
    if (shared_) output_->Finish();
    return kExitSuccess;
  }

 private:
  struct Process {
    pid_t pid = 0;  // 0: none in this slot
    int channel = -1;
    long file = -1;  // the file it imports; -1 when it waits for one
  };

  std::size_t Running() const {
    std::size_t count = 0;
    for (const Process& process : processes_)
      count += process.pid != 0 ? 1 : 0;
    return count;
  }

  // Gives each process that waits the next file, starting processes up to the limit.
  void HandOutFiles() {
    while (next_ < files_.size()) {
      long slot = -1;
      for (std::size_t i = 0; i < processes_.size() && slot < 0; ++i) {
        if (processes_[i].pid != 0 && processes_[i].file < 0) slot = static_cast<long>(i);
      }
      if (slot < 0) slot = StartProcess();
      if (slot < 0) return;
      Process& process = processes_[static_cast<std::size_t>(slot)];
      process.file = static_cast<long>(next_);
      processOf_[next_] = slot;
      std::int32_t now = 0;
      if (shared_ && turn_ == next_) now |= kTurnNow;
      if (NearItsTurn(next_)) {
        now |= kGoOnNow;
        goOn_[next_] = true;
      }
      // A process that has gone fails the file when its end is seen.
      Send(process.channel, Message{Kind::kImport, static_cast<std::uint32_t>(next_), now});
      ++next_;
    }
  }

  // A new process in a free slot; -1 when none is free or none can be started now, which
  // lowers the limit to the processes that run.
  long StartProcess() {
    const std::size_t running = Running();
    if (running >= limit_) return -1;
    std::size_t slot = 0;
    while (processes_[slot].pid != 0)
      ++slot;
    int channels[2];
    int error = 0;
    std::string reason;
    pid_t child = -1;
    const pid_t runner = getpid();
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, channels) != 0) {
      error = errno;
    } else if (!RoomForAnImport(std::max(channels[0], channels[1]))) {
      error = EMFILE;
      reason = "the limit on open files, ulimit -n, leaves too few for its import";
      close(channels[0]);
      close(channels[1]);
    } else {
      fcntl(channels[0], F_SETFD, FD_CLOEXEC);
      fcntl(channels[1], F_SETFD, FD_CLOEXEC);
      child = fork();
      if (child < 0) {
        error = errno;
        close(channels[0]);
        close(channels[1]);
      }
    }
    if (error != 0) {
      if (reason.empty()) reason = std::strerror(error);
      limit_ = running;
      if (running == 0) {
        std::fprintf(stderr,
                     "cvhost: -j %d: cannot start an import process (%s); the files are "
                     "imported one after the other\n",
                     invocation_.jobs, reason.c_str());
      } else {
        std::fprintf(stderr,
                     "cvhost: -j %d: cannot start more than %zu import process%s (%s); the "
                     "files are imported %zu at a time\n",
                     invocation_.jobs, running, running == 1 ? "" : "es", reason.c_str(), running);
      }
      return -1;
    }
    if (child == 0) {
      close(channels[0]);
      BecomeProcess(runner, channels[1]);
    }
    close(channels[1]);
    processes_[slot] = Process{child, channels[0], -1};
    pids_[slot].store(static_cast<long>(child));
    return static_cast<long>(slot);
  }

  // Whether a process whose descriptors reach up to `highest` is left enough under the limit on
  // open files (ulimit -n) for an import.
  static bool RoomForAnImport(int highest) {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return static_cast<rlim_t>(highest) + 1 + kDescriptorsForAnImport <= limit.rlim_cur;
  }

  [[noreturn]] void BecomeProcess(pid_t runner, int channel) {
#ifdef __linux__
    // Ends with the runner however it ends, even by SIGKILL: with SIGTERM, whose handler
    // removes a named temporary file, unless SIGTERM was ignored when cvhost started.
    struct sigaction term;
    const bool termIgnored = sigaction(SIGTERM, nullptr, &term) == 0 && term.sa_handler == SIG_IGN;
    prctl(PR_SET_PDEATHSIG, termIgnored ? SIGKILL : SIGTERM);
#endif
    if (getppid() != runner) _exit(kExitFile);
    ForwardSignalsTo(nullptr, 0);
    // The runner's output file is not this process's to remove.
    SetPendingTemporary("");
    for (const Process& other : processes_) {
      if (other.pid != 0) close(other.channel);
    }
    RunProcess(channel, invocation_, importFile_, output_ ? &*output_ : nullptr);
  }

  // Waits until a process reports or ends, and takes what it says.
  void AwaitProcesses() {
    std::vector<pollfd> watched;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < processes_.size(); ++i) {
      if (processes_[i].pid == 0) continue;
      watched.push_back(pollfd{processes_[i].channel, POLLIN, 0});
      slots.push_back(i);
    }
    if (poll(watched.data(), static_cast<nfds_t>(watched.size()), -1) < 0) {
      if (errno == EINTR) return;
      throw ToolError(kExitFile, WithReason("cannot wait for the import processes", errno));
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      Message message;
      if (Receive(watched[i].fd, message, true) != Received::kMessage) {
        ProcessEnded(slots[i]);
        continue;
      }
      Process& process = processes_[slots[i]];
      if ((message.kind != Kind::kDone && message.kind != Kind::kImported) ||
          static_cast<long>(message.index) != process.file) {
        kill(process.pid, SIGKILL);
        ProcessEnded(slots[i]);
        continue;
      }
      if (message.kind == Kind::kImported) {
        imported_[message.index] = true;
        LetGoOn();
        continue;
      }
      process.file = -1;
      FileDone(message.index, message.value);
    }
  }

  void FileDone(std::size_t file, int status) {
    status_[file] = status;
    done_[file] = true;
    ++finished_;
    if (!shared_) return;
    const std::size_t before = turn_;
    while (turn_ < files_.size() && done_[turn_])
      ++turn_;
    if (turn_ != before && turn_ < files_.size() && processOf_[turn_] >= 0) {
      // Its turn lets it go on too. A file not yet handed out is told with the file.
      goOn_[turn_] = true;
      Tell(turn_, Kind::kTurn);
    }
    LetGoOn();
  }

  // The files that have come near their turn go on.
  void LetGoOn() {
    if (!shared_) return;
    std::size_t importing = 0;
    for (std::size_t file = turn_; file < next_ && importing < cpus_; ++file) {
      if (done_[file] || imported_[file]) continue;
      ++importing;
      if (!goOn_[file]) {
        goOn_[file] = true;
        Tell(file, Kind::kGoOn);
      }
    }
  }

  void Tell(std::size_t file, Kind kind) {
    const Process& process = processes_[static_cast<std::size_t>(processOf_[file])];
    Send(process.channel, Message{kind, static_cast<std::uint32_t>(file), 0});
  }

  // Whether `file`, about to be handed out, is near its turn: among the first files still being
  // imported, one for each CPU. Each file on its own never waits.
  bool NearItsTurn(std::size_t file) const {
    if (!shared_) return true;
    std::size_t importing = 0;
    for (std::size_t before = turn_; before < file; ++before)
      importing += done_[before] || imported_[before] ? 0 : 1;
    return importing < cpus_;
  }

  // The process in `slot` has closed its end: it has ended. Its file, if it had one, failed.
  void ProcessEnded(std::size_t slot) {
    Process process = processes_[slot];
    // Out of the signal handler's reach before it is reaped, when its id could be reused.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    pids_[slot].store(0);
    int wait = 0;
    while (waitpid(process.pid, &wait, 0) < 0 && errno == EINTR) {
    }
    close(process.channel);
    processes_[slot] = Process{};
    if (process.file < 0) return;
    const std::string& path = files_[static_cast<std::size_t>(process.file)];
    if (WIFSIGNALED(wait)) {
      const int signal = WTERMSIG(wait);
      // The reader of the one output has gone: cvhost ends as one process would.
      if (shared_ && signal == SIGPIPE) raise(SIGPIPE);
      std::string what = DescribeSignal(signal);
#ifdef WCOREDUMP
      if (WCOREDUMP(wait)) what += ", core dumped";
#endif
      std::fprintf(stderr, "cvhost: the import of '%s' was ended by %s\n", path.c_str(),
                   what.c_str());
      FileDone(static_cast<std::size_t>(process.file), kExitReaderFailure);
      return;
    }
    const int exited = WIFEXITED(wait) ? WEXITSTATUS(wait) : kExitReaderFailure;
    std::fprintf(
        stderr, "cvhost: the process importing '%s' ended (status %d) before the import was done\n",
        path.c_str(), exited);
    FileDone(static_cast<std::size_t>(process.file),
             exited != kExitSuccess ? exited : kExitReaderFailure);
  }

  // Imports file `file` in this process, as the import in one process does.
  void ImportHere(std::size_t file) {
    const std::string& path = files_[file];
    int status = kExitSuccess;
    auto failed = [&status](const ToolError& error) {
      std::fprintf(stderr, "cvhost: %s\n", error.what());
      if (status == kExitSuccess) status = error.Status();
    };
    try {
      importFile_(path, shared_ ? &*output_ : nullptr, shared_ ? &*output_ : nullptr);
    } catch (const ToolError& error) {
      failed(error);
    }
    // What it wrote, also before a failure, goes out before the next file's output.
    try {
      if (shared_) output_->Flush();
    } catch (const ToolError& error) {
      failed(error);
    }
    FileDone(file, status);
  }

  // Closes every channel, which ends the processes that wait for a file, ends those that still
  // import (only after a failure of the runner's own), and reaps them all.
  void EndProcesses() {
    for (std::size_t slot = 0; slot < processes_.size(); ++slot) {
      Process& process = processes_[slot];
      if (process.pid == 0) continue;
      if (process.file >= 0) kill(process.pid, SIGTERM);
      close(process.channel);
    }
    for (std::size_t slot = 0; slot < processes_.size(); ++slot) {
      Process& process = processes_[slot];
      if (process.pid == 0) continue;
      while (waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      pids_[slot].store(0);
      process = Process{};
    }
    ForwardSignalsTo(nullptr, 0);
  }

  const Invocation& invocation_;
  const FileImport& importFile_;
  const std::vector<std::string>& files_;
  const bool shared_;  // one output for all, written in turn; else each file on its own
  std::size_t limit_;  // processes at most
  std::optional<OutputSink> output_;
  std::vector<Process> processes_;
  std::unique_ptr<std::atomic<long>[]> pids_;  // the processes' ids, for the signal handler
  std::vector<int> status_;
  std::vector<bool> done_;
  std::vector<long> processOf_;  // the slot of the process that imports each file; -1: none
  std::vector<bool> goOn_;       // told that it is near its turn
  std::vector<bool> imported_;   // imported, its output waiting for its turn
  std::size_t next_ = 0;         // the next file to hand out
  std::size_t turn_ = 0;         // the first file whose output is not yet written
  const std::size_t cpus_ = CpusToRunOn();
  std::size_t finished_ = 0;
};

}  // namespace

int ImportInProcesses(const Invocation& invocation, bool oneOutput, const FileImport& importFile) {
  Runner runner(invocation, oneOutput, importFile);
  return runner.Run();
}

}  // namespace cvhost
