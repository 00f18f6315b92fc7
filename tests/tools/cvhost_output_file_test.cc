// How cvhost writes an output file, against what the shell's `>` would do: which files it may
// replace and whose they stay, a file in a read-only directory, names of descriptors, links
// planted in sticky directories, the input as the output, signals and the file-size limit while
// a temporary file has a name, a failing fsync or close, and an input changed behind cvhost's
// back. Failures that a local file system never gives come from tests/tools/fault_injection.cc,
// loaded with LD_PRELOAD; the tests that need another user run only as root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;

#ifndef _WIN32

constexpr uid_t kNobody = 65534;
const std::string kCrlfText = "First line.\nSecond line.\n\nNew paragraph.\n";

std::string FakeModule(const std::string& name) {
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return result;
}

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The environment that loads the fault-injection library into cvhost, with `variables` set.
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

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

TEST(CvhostOutputFile, ReplacesOnlyWhatTheUserMayWriteAndKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as two users";
  struct Case {
    const char* name;
    uid_t owner;     // of the existing file
    mode_t mode;     // of the existing file
    bool asNobody;   // cvhost runs as nobody rather than root
    bool written;    // the file gets the output (else status 2, "Permission denied")
    bool sameInode;  // written in place rather than replaced by a new file
  };
  const std::vector<Case> cases = {
      // Nobody cannot write root's files, whatever the directory allows.
      {"root 0600, nobody", 0, 0600, true, false, false},
      {"root 0644, nobody", 0, 0644, true, false, false},
      // A file nobody may write but whose owner nobody cannot keep: written in place.
      {"root 0666, nobody", 0, 0666, true, true, true},
      {"nobody 0644, nobody", kNobody, 0644, true, true, false},
      // Root replaces the file and gives it back to its owner.
      {"nobody 0640, root", kNobody, 0640, false, true, false},
      {"nobody 0444, root", kNobody, 0444, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
    std::string path = directory.File("out.txt");
    WriteFile(path, "old content\n");
    ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const struct stat before = StatOf(path);
    RunOptions options;
    options.unprivileged = c.asNobody;
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, options);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.owner);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
    if (!c.written) {
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_THAT(result.err, HasSubstr("cannot write '" + path + "': Permission denied"));
      EXPECT_EQ(ReadFile(path), "old content\n");
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), kCrlfText);
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
  }
}

TEST(CvhostOutputFile, AFileInAReadOnlyDirectoryIsWrittenInPlace) {
  // Root may add files to any directory; the test runs cvhost as nobody when it is root.
  TemporaryDirectory directory;
  std::string folder = directory.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string writable = folder + "/writable.txt";
  std::string locked = folder + "/locked.txt";
  WriteFile(writable, "old content\n");
  WriteFile(locked, "old content\n");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  if (geteuid() == 0) {
    for (const std::string& path : {folder, writable, locked})
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunOptions options;
  options.unprivileged = true;
  options.environment["TMPDIR"] = directory.Path();  // where the scratch file goes
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  const ino_t inode = StatOf(writable).st_ino;

  // A failed import leaves the old content.
  RunResult failed = RunCvhost(
      {"import", SamplePath("crlf.txt"), "-o", writable, "--module", FakeModule("failing_reader")},
      options);
  EXPECT_EQ(failed.exitStatus, 4);
  EXPECT_EQ(ReadFile(writable), "old content\n");

  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", writable}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(writable), kCrlfText);
  EXPECT_EQ(StatOf(writable).st_ino, inode);

  // A longer old content is cut to the new one.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  WriteFile(writable, std::string(10000, 'x'));
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunResult shorter = RunCvhost({"import", SamplePath("crlf.txt"), "-o", writable}, options);
  EXPECT_EQ(shorter.exitStatus, 0) << shorter.err;
  EXPECT_EQ(ReadFile(writable), kCrlfText);

  RunResult refused = RunCvhost({"import", SamplePath("crlf.txt"), "-o", locked}, options);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_THAT(refused.err, HasSubstr("Permission denied"));
  EXPECT_EQ(ReadFile(locked), "old content\n");

  // A new file cannot be made there at all.
  RunResult fresh =
      RunCvhost({"import", SamplePath("crlf.txt"), "-o", folder + "/new.txt"}, options);
  EXPECT_EQ(fresh.exitStatus, 2);
  EXPECT_THAT(fresh.err, HasSubstr("Permission denied"));
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("read-only"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(CvhostOutputFile, DescriptorNamesAreWrittenThroughTheirDescriptors) {
  TemporaryDirectory directory;
  std::string log = directory.File("log.txt");
  struct Case {
    std::string name;
    bool pipe;  // descriptor 63 is a pipe (a process substitution); else 60 appends to log
    int exitStatus;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/dev/fd/63", true, 0, ""},
      {"/proc/self/fd/63", true, 0, ""},
      {"/dev/fd/60", false, 0, ""},
      {"/proc/self/fd/60", false, 0, ""},
      {"/dev/fd/59", false, 2, "cannot write '/dev/fd/59': Bad file descriptor"},
      {"/dev/fd/0", false, 2, "descriptor 0 is open for reading only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(log, "earlier line\n");
    RunOptions options;
    if (c.pipe) {
      options.pipeDescriptor = 63;
    } else {
      options.appendingDescriptors[60] = log;
    }
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", c.name}, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    if (c.exitStatus != 0) {
      EXPECT_THAT(result.err, HasSubstr(c.error));
      EXPECT_EQ(ReadFile(log), "earlier line\n");
    } else if (c.pipe) {
      EXPECT_EQ(result.pipe, kCrlfText);
    } else {
      // Appended, as `>>` opened it: the earlier line stays.
      EXPECT_EQ(ReadFile(log), "earlier line\n" + kCrlfText);
    }
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"log.txt"});
}

TEST(CvhostOutputFile, ALinkPlantedInAStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own links as another user";
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"sticky, world-writable, another's link", 01777, 0, kNobody, false},
      {"sticky, world-writable, own link", 01777, 0, 0, true},
      {"sticky, world-writable, the directory owner's link", 01777, kNobody, kNobody, true},
      {"not sticky", 0777, 0, kNobody, true},
      {"sticky, not world-writable", 01775, 0, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    std::string secret = directory.File("secret.txt");
    WriteFile(secret, "root's secret\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string shared = directory.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    std::string link = shared + "/out.txt";
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // Reached directly and through a link of root's that points at the planted one.
    std::string chained = directory.File("chained");
    ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);
    for (const std::string& name : {link, chained}) {
      SCOPED_TRACE(name);
      WriteFile(secret, "root's secret\n");
      RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", name});
      EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
      if (c.followed) {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(ReadFile(secret), kCrlfText);
        continue;
      }
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_THAT(result.err, HasSubstr("'" + link +
                                        "' is a symbolic link in a sticky "
                                        "world-writable directory"));
      EXPECT_THAT(result.err, HasSubstr("not followed"));
      EXPECT_EQ(ReadFile(secret), "root's secret\n");
    }
  }
}

TEST(CvhostOutputFile, TheInputIsRefusedAsTheOutputBeforeAnythingIsWritten) {
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  std::string link = directory.File("link.txt");
  const std::string content = "Some text\r\nto import\r\n";
  ASSERT_EQ(symlink("in.txt", link.c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool appendStandardOutput;  // standard output is `>> in.txt`
    bool appendDescriptor;      // descriptor 60 is `>> in.txt`
    bool standardInput;         // standard input is `< in.txt`
  };
  const std::vector<Case> cases = {
      {"-o FILE", {"import", input, "-o", input}, false, false, false},
      {"-o a link to it", {"import", input, "-o", link}, false, false, false},
      {"input by a link", {"import", link, "-o", input}, false, false, false},
      {">> FILE", {"import", input}, true, false, false},
      {"-o /dev/stdout, >> FILE", {"import", input, "-o", "/dev/stdout"}, true, false, false},
      {"-o /dev/fd/60, 60>> FILE", {"import", input, "-o", "/dev/fd/60"}, false, true, false},
      {"standard input and -o FILE", {"import", "-", "-o", input}, false, false, true},
      {"standard input, >> FILE", {"import", "-"}, true, false, true},
      {"twice, -o FILE", {"import", input, input, "-o", input}, false, false, false},
      {"in import processes, >> FILE", {"import", input, input, "-j", "2"}, true, false, false},
      {"in import processes, -o FILE",
       {"import", input, input, "-j", "2", "-o", input},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(input, content);
    RunOptions options;
    if (c.appendStandardOutput) options.appendingDescriptors[1] = input;
    if (c.appendDescriptor) options.appendingDescriptors[60] = input;
    if (c.standardInput) options.stdinFile = input;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("is also the output"));
    EXPECT_EQ(ReadFile(input), content);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("in.txt", "link.txt"));
  // A copy of the input is another file.
  std::string copy = directory.File("copy.txt");
  WriteFile(copy, content);
  RunResult other = RunCvhost({"import", input, "-o", copy});
  EXPECT_EQ(other.exitStatus, 0) << other.err;
  EXPECT_EQ(ReadFile(copy), "Some text\nto import\n");
}

TEST(CvhostOutputFile, ANamedTemporaryFileIsRemovedOnEverySignalThatEndsCvhost) {
  TemporaryDirectory inputs;
  std::string input = WriteLargeText(inputs.File("large.txt"));
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1,
                              SIGUSR2, SIGALRM,   SIGPIPE, SIGXCPU,  SIGXFSZ,
                              SIGPROF, SIGVTALRM, SIGABRT, SIGRTMIN, SIGRTMAX - 1};
  // (SIGRTMAX itself is valgrind's own, which a test under memcheck cannot send.)
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    TemporaryDirectory directory;
    RunOptions options = Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
    options.terminalStderr = true;    // the bar shows that the import has begun
    options.signalOnStderr = signal;  // ... and the signal comes then
    std::vector<std::string> during;
    options.beforeSignal = [&] { during = directory.Entries(); };
    RunResult result = RunCvhost({"import", input, "-o", directory.File("out.txt"), "--module",
                                  FakeModule("stalling_reader")},
                                 options);
    EXPECT_EQ(result.signal, signal) << result.err;
    // The temporary file had a name while the import ran ...
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(StartsWith(during[0], ".cvh")) << during[0];
    // ... and is gone.
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
  }
}

TEST(CvhostOutputFile, ASignalIgnoredAtTheStartStaysIgnored) {
  // As under nohup: the hang-up is discarded, and the termination after it ends cvhost (a
  // pending hang-up would have been delivered first, having the lower number).
  TemporaryDirectory inputs;
  std::string input = WriteLargeText(inputs.File("large.txt"));
  TemporaryDirectory directory;
  RunOptions options = Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
  options.terminalStderr = true;
  options.ignoredSignals = {SIGHUP};
  options.signalOnStderr = SIGHUP;
  options.thenSignal = SIGTERM;
  RunResult result = RunCvhost(
      {"import", input, "-o", directory.File("out.txt"), "--module", FakeModule("stalling_reader")},
      options);
  EXPECT_EQ(result.signal, SIGTERM) << result.err;
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
}

TEST(CvhostOutputFile, TheFileSizeLimitIsReportedAndLeavesNothing) {
  // A coverage build's cvhost writes its profile at exit, beyond any small limit, and the
  // kernel ends it for that write; the limit is then not cvhost's to report.
  if (std::getenv("LLVM_PROFILE_FILE") != nullptr) {
    GTEST_SKIP() << "a coverage build writes its profile beyond the limit at exit";
  }
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  std::string line = "a line of text, repeated\r\n";
  std::string bytes;
  while (bytes.size() < 100000)
    bytes += line;
  WriteFile(input, bytes);
  struct Case {
    const char* name;
    bool unnamedFiles;  // the file system has unnamed temporary files
    bool standardOutput;
  };
  const std::vector<Case> cases = {
      {"unnamed temporary file", true, false},
      {"named temporary file", false, false},
      {"standard output, a file", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory output;
    RunOptions options = c.unnamedFiles ? RunOptions{} : Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
    options.fileSizeLimit = 8192;
    std::vector<std::string> arguments = {"import", input};
    if (c.standardOutput) {
      options.stdoutFile = output.File("out.txt");
    } else {
      arguments.insert(arguments.end(), {"-o", output.File("out.txt")});
    }
    RunResult result = RunCvhost(arguments, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("File too large"));
    EXPECT_THAT(result.err, HasSubstr("ulimit -f"));
    if (!c.standardOutput) {
      EXPECT_EQ(output.Entries(), std::vector<std::string>{});
    }
  }
  // The copy of standard input meets the limit too.
  RunOptions piped;
  piped.fileSizeLimit = 8192;
  piped.stdinBytes = bytes;
  RunResult copy = RunCvhost({"import", "-", "-o", "/dev/null"}, piped);
  EXPECT_EQ(copy.exitStatus, 2);
  EXPECT_THAT(copy.err, HasSubstr("a temporary copy of standard input: File too large"));
}

TEST(CvhostOutputFile, AFailedFsyncOrCloseLeavesTheOldFile) {
  struct Case {
    const char* fault;
    bool unnamedFiles;
    bool existing;
  };
  std::vector<Case> cases;
  for (const char* fault : {"CV_FAULT_FSYNC_UNDER", "CV_FAULT_CLOSE_UNDER"}) {
    for (bool unnamed : {true, false}) {
      for (bool existing : {true, false})
        cases.push_back({fault, unnamed, existing});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.unnamedFiles ? " unnamed" : " named") +
                 (c.existing ? " existing" : " new"));
    TemporaryDirectory directory;
    std::string path = directory.File("out.txt");
    if (c.existing) WriteFile(path, "old content\n");
    std::map<std::string, std::optional<std::string>> variables = {
        {c.fault, RealPath(directory.Path())}};
    if (!c.unnamedFiles) variables["CV_FAULT_NO_TMPFILE"] = "1";
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, Faults(variables));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot write '" + path + "': Input/output error"));
    if (c.existing) {
      EXPECT_EQ(ReadFile(path), "old content\n");
      EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
    } else {
      EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
    }
  }
  // Written in place, the file has lost its old content when the close fails; the failure is
  // still reported.
  TemporaryDirectory directory;
  std::string folder = directory.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/out.txt";
  WriteFile(path, "old content\n");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunOptions options = Faults({{"CV_FAULT_CLOSE_UNDER", RealPath(folder)}});
  options.unprivileged = true;
  RunResult inPlace = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, options);
  EXPECT_EQ(inPlace.exitStatus, 2);
  EXPECT_THAT(inPlace.err, HasSubstr("Input/output error"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(CvhostInput, AFileRewrittenWithItsModificationTimeSetBackIsNotImported) {
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  WriteFile(input, "text at the start\r\n");
  RunOptions options;
  options.environment["CV_REWRITE_FILE"] = input;
  const struct stat before = StatOf(input);
  std::string output = directory.File("out.txt");
  RunResult result =
      RunCvhost({"import", input, "-o", output, "--module", FakeModule("growing_reader")}, options);
  const struct stat after = StatOf(input);
  // The module changed a byte and put the size and modification time back.
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_NE(ReadFile(input), "text at the start\r\n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("changed while it was imported"));
  EXPECT_FALSE(FileExists(output));
}

#endif  // !_WIN32

#ifdef F_GETPIPE_SZ
// Standard output that is a pipe of the default size is widened, so that cvhost need not wait
// for the reader after every buffer; the text is the same.
TEST(CvhostOutputFile, APipeAsStandardOutputIsWidened) {
  const std::string limit = ReadFile("/proc/sys/fs/pipe-max-size");
  if (geteuid() != 0 && std::strtol(limit.c_str(), nullptr, 10) < (1 << 20)) {
    GTEST_SKIP() << "pipes may not grow to 1 MiB here";
  }
  TemporaryDirectory directory;
  const std::string input = directory.File("in.txt");
  WriteFile(input, "one\r\ntwo\r\n");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int before = fcntl(ends[0], F_GETPIPE_SZ);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    const std::string program = CvhostPath();
    execl(program.c_str(), program.c_str(), "import", input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string text;
  char block[256];
  for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;)
    text.append(block, static_cast<std::size_t>(got));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(text, "one\ntwo\n");
  EXPECT_LT(before, 1 << 20);
  EXPECT_EQ(fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
  close(ends[0]);
}
#endif

}  // namespace
}  // namespace cvtest
