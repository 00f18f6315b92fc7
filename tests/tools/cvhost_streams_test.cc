// cvhost in a pipeline, as a Unix tool: standard input and pipes as input, standard output,
// links, FIFOs and existing files as output, inputs that never end or that change, a signal in
// the middle of an import, the progress bar on a terminal and the hint for UTF-8 read as ANSI.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checked as exact bytes, because whatever stands after this command in a pipeline receives the
// text as it is, with nothing added by cvhost.
TEST(CvhostOutput, DashIsStandardOutput) {
  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "-"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "First line.\nSecond line.\n\nNew paragraph.\n");
  // The dash is also a valid relative file name. A run that took it literally would leave a file
  // of that name in its working directory, so the test looks for one in its own.
  EXPECT_FALSE(FileExists("-"));
}

TEST(CvhostOutput, TheLongestNameAFileCanHaveWorks) {
  TemporaryDirectory directory;
  // 255 bytes is the usual limit for one file name on Linux. An import that wrote first to a
  // temporary name made by lengthening this one would go past the limit and fail.
  std::string name(255, 'n');
  std::string path = directory.File(name);
  for (int round = 0; round < 2; ++round) {  // made, then replaced
    SCOPED_TRACE(round);
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), "First line.\nSecond line.\n\nNew paragraph.\n");
    // The whole listing is compared, not just the presence of the output, so that a temporary file
    // left by either round shows up as an extra entry.
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{name});
  }
}

TEST(CvhostHint, Utf8ReadAsAnsiIsPointedOutOnce) {
  RunResult hinted = RunCvhost({"import", SamplePath("utf8.txt"), "--charset", "ANSI"});
  EXPECT_EQ(hinted.exitStatus, 0);
  EXPECT_THAT(hinted.err, HasSubstr("looks like UTF-8"));
  EXPECT_THAT(hinted.err, HasSubstr("--charset utf-8"));
  // The first newline must be the last byte, so the message is exactly one line. With nothing in
  // err both sides would be the largest size_t and compare equal; the two substring checks above
  // are what rule that out.
  EXPECT_EQ(hinted.err.find('\n'), hinted.err.size() - 1) << "one line: " << hinted.err;
  EXPECT_EQ(hinted.out.find("looks like"), std::string::npos);

  struct Case {
    const char* sample;
    std::vector<std::string> options;
  };
  const std::vector<Case> quiet = {
      {"utf8.txt", {"--charset", "utf-8"}},       // read as UTF-8
      {"utf8.txt", {}},                           // read as UTF-8 by default
      {"utf8.txt", {"--charset", "ShiftJIS"}},    // the user chose a code page
      {"utf8-bom.txt", {}},                       // a mark settles it
      {"ansi.txt", {"--charset", "ANSI"}},        // not UTF-8
      {"crlf.txt", {"--charset", "ANSI"}},        // ASCII only
      {"utf8.txt", {"--charset", "ANSI", "-q"}},  // silenced
  };
  // Each row must leave standard error wholly empty, not merely free of the hint, so any new
  // message on an ordinary import also fails here.
  for (const Case& c : quiet) {
    SCOPED_TRACE(c.sample);
    std::vector<std::string> arguments = {"import", SamplePath(c.sample)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
  // A valid sequence cut off at the end of the file is no UTF-8 text.
  TemporaryDirectory directory;
  // c3 a9 is a complete two-byte UTF-8 character, while e2 82 is only the first two bytes of a
  // three-byte one. The text is thus valid up to its last two bytes, and that unfinished end must
  // be enough to keep the hint away.
  WriteFile(directory.File("cut.txt"), "caf\xc3\xa9 and a cut \xe2\x82");
  EXPECT_EQ(RunCvhost({"import", directory.File("cut.txt"), "--charset", "ANSI"}).err, "");
}

// The rest needs POSIX pipes, links, FIFOs, devices, terminals and signals.
#ifndef _WIN32

std::string FakeModule(const std::string& name) {
  // The macro comes from the build and must expand to a string literal. Turning it into a
  // std::string first is what lets + join the parts: "growing_reader" gives the directory, a slash
  // and growing_reader.cvrd.
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

TEST(CvhostInput, StandardInputAndPipesReadAsTheFile) {
  const std::string sample = SamplePath("utf16le-bom.txt");
  RunResult fromFile = RunCvhost({"import", sample, "--format", "trace"});
  // Fatal, because the trace of this run is the reference for the two below. If it had failed with
  // no output, other failing runs could match it.
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;

  // A pipe cannot be rewound, whereas the redirected file further down is a regular file that can
  // seek. Both arrive as descriptor 0, so the two runs cover different ways of reading the same
  // dash.
  RunOptions piped;
  piped.stdinBytes = ReadFile(sample);
  RunResult fromPipe = RunCvhost({"import", "-", "--format", "trace"}, piped);
  EXPECT_EQ(fromPipe.exitStatus, 0) << fromPipe.err;
  EXPECT_EQ(fromPipe.out, fromFile.out);

  RunOptions redirected;
  redirected.stdinFile = sample;
  RunResult fromRedirect = RunCvhost({"import", "-", "--format", "trace"}, redirected);
  EXPECT_EQ(fromRedirect.exitStatus, 0) << fromRedirect.err;
  EXPECT_EQ(fromRedirect.out, fromFile.out);

  // check and options read standard input too; messages call it by name.
  RunResult check = RunCvhost({"check", "-"}, piped);
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_EQ(check.out, "-: text, Unicode UTF16 little-endian (byte-order mark)\n");
  RunResult options = RunCvhost({"options", "-"}, piped);
  EXPECT_EQ(options.exitStatus, 0) << options.err;
  EXPECT_THAT(options.out, HasSubstr("UTF-16 little-endian byte-order mark"));
  RunOptions binary;
  binary.stdinBytes = ReadFile(SamplePath("binary.bin"));
  RunResult refused = RunCvhost({"import", "-"}, binary);
  // Status 3 means the input was judged not to be text. Failures to read or write, devices and
  // changing files give 2 in these tests, so scripts can tell the two apart.
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_THAT(refused.err, HasSubstr("standard input is not text"));
}

TEST(CvhostInput, AFifoIsCopiedBeforeTheReaderSeeks) {
  TemporaryDirectory directory;
  std::string fifo = directory.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = ReadFile(SamplePath("crlf.txt"));
  // Opening a FIFO for writing blocks until someone opens it for reading. On the main thread this
  // would wait for a cvhost that has not been started yet, so the writer needs a thread of its
  // own.
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    ssize_t ignored = write(fd, bytes.data(), bytes.size());
    (void)ignored;
    // The reader sees the end of the input only when the last write end is closed. Without this,
    // cvhost would go on waiting for more bytes.
    close(fd);
  });
  RunResult result = RunCvhost({"import", fifo});
  // The thread uses fifo and bytes by reference, and destroying a std::thread that is still
  // joinable ends the program, so the join comes before anything can leave the test.
  writer.join();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "First line.\nSecond line.\n\nNew paragraph.\n");
}

TEST(CvhostInput, DevicesAreRefusedAsInput) {
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(device);
    // Both devices deliver bytes without end, so an import that accepted one would not finish.
    // With --force given too, the refusal is shown to hold even for a user who insists.
    RunResult result = RunCvhost({"import", device, "--force"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr(std::string("'") + device + "'"));
    EXPECT_THAT(result.err, HasSubstr("device"));
    EXPECT_EQ(result.out, "");
  }
  // Here the argument is only a dash, so the name says nothing about a device. What kind of input
  // it is must be found out from the open descriptor itself.
  RunOptions zero;
  zero.stdinFile = "/dev/zero";
  EXPECT_EQ(RunCvhost({"import", "-", "--force"}, zero).exitStatus, 2);
}

TEST(CvhostInput, AnEmptyInputImportsAsEmptyText) {
  TemporaryDirectory directory;
  const std::string empty = directory.File("empty.txt");
  WriteFile(empty, "");
  const std::string text = "First line.\nSecond line.\n\nNew paragraph.\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // Whether these are set matters, not just what they hold: a set stdinBytes, even of length
    // zero, gives the child a pipe that ends at once, while leaving both unset gives it the
    // default /dev/null.
    std::optional<std::string> stdinBytes, stdinFile;
    std::string out;  // the whole output, or for a summary a line it holds
  };
  const std::vector<Case> cases = {
      {"an empty file", {"import", empty}, {}, {}, ""},
      {"empty standard input, a pipe", {"import", "-"}, "", {}, ""},
      {"- < /dev/null", {"import", "-"}, {}, "/dev/null", ""},
      {"/dev/null by name", {"import", "/dev/null"}, {}, {}, ""},
      {"between two texts",
       {"import", SamplePath("crlf.txt"), empty, SamplePath("crlf.txt")},
       {},
       {},
       text + text},
      {"with --strict and --charset auto",
       {"import", empty, "--strict", "--charset", "auto"},
       {},
       {},
       ""},
      {"summary",
       {"import", empty, "--format", "summary"},
       {},
       {},
       "CanRead:          not text (empty: imported as empty text)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.stdinBytes = c.stdinBytes;
    options.stdinFile = c.stdinFile;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The last argument decides how the row is compared, so a summary row must end with the word
    // summary. The other rows are compared as whole output.
    if (c.arguments.back() == "summary") {
      EXPECT_THAT(result.out, HasSubstr(c.out));
      EXPECT_THAT(result.out, HasSubstr("result:           imported"));
    } else {
      EXPECT_EQ(result.out, c.out);
    }
  }
  // The trace shows CanRead's answer as it is.
  RunResult trace = RunCvhost({"import", empty, "--format", "trace"});
  EXPECT_EQ(trace.exitStatus, 0) << trace.err;
  std::vector<nlohmann::json> events = ParseJsonLines(trace.out);
  // Fatal, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["result"], false);
  EXPECT_EQ(events.back()["errorCode"], 0);
  // A file of the system's that says it is empty holds what it holds.
  RunResult version = RunCvhost({"import", "/proc/version"});
  EXPECT_EQ(version.exitStatus, 0) << version.err;
  EXPECT_EQ(version.out, ReadFile("/proc/version"));
  // check still says why it is not text.
  RunResult check = RunCvhost({"check", empty});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_EQ(check.out, empty + ": not text (it is empty)\n");
}

// POSIX gives a newly opened file the lowest free descriptor. With 2 closed, the first file cvhost
// opens could become descriptor 2, and a message meant for standard error would be written into
// it. The same holds for 0 and 1, so each row closes one of them and checks that neither the text
// nor the messages end up in the wrong place.
TEST(CvhostInput, ClosedStandardStreamsTakeNoFileOfCvhosts) {
  TemporaryDirectory directory;
  const std::string output = directory.File("out.txt");
  const std::string utf8 = ReadFile(SamplePath("utf8.txt"));
  // These two runs have all their streams open and supply the expected text for the rows below, so
  // a row fails if closing a descriptor changes even one byte.
  RunResult asUtf8 = RunCvhost({"import", SamplePath("utf8.txt"), "--charset", "utf-8"});
  RunResult asAnsi = RunCvhost({"import", SamplePath("utf8.txt"), "--charset", "ANSI"});
  ASSERT_EQ(asUtf8.exitStatus, 0);
  ASSERT_THAT(asAnsi.err, HasSubstr("looks like UTF-8"));  // a message cvhost will give
  struct Case {
    const char* name;
    int closed;
    std::vector<std::string> arguments;
    bool piped;  // utf8.txt on standard input
    int exitStatus;
    std::string out;  // on standard output, or with -o in the file
    std::string error;
  };
  const std::vector<Case> cases = {
      // The hint for standard error would be the first thing in the output file ...
      {"2>&-, -o FILE",
       2,
       {"import", SamplePath("utf8.txt"), "--charset", "ANSI", "-o", output},
       false,
       0,
       asAnsi.out,
       ""},
      // ... or in the copy of standard input.
      {"2>&-, standard input", 2, {"import", "-", "--charset", "auto"}, true, 0, asUtf8.out, ""},
      {"2>&-, check",
       2,
       {"check", SamplePath("utf8.txt")},
       false,
       0,
       SamplePath("utf8.txt") + ": text, Unicode UTF8 (well-formed UTF-8)\n",
       ""},
      {">&-",
       1,
       {"import", SamplePath("utf8.txt")},
       false,
       2,
       "",
       "cannot write standard output: Bad file descriptor"},
      {">&-, -o FILE",
       1,
       {"import", SamplePath("utf8.txt"), "--charset", "ANSI", "-o", output},
       false,
       0,
       asAnsi.out,
       ""},
      {">&-, -o /dev/stdout",
       1,
       {"import", SamplePath("utf8.txt"), "-o", "/dev/stdout"},
       false,
       2,
       "",
       "cannot write '/dev/stdout': Bad file descriptor"},
      {"<&-", 0, {"import", "-"}, false, 2, "", "cannot read standard input: Bad file descriptor"},
      {"<&-, a file",
       0,
       {"import", SamplePath("utf8.txt"), "--charset", "ANSI", "-o", output},
       false,
       0,
       asAnsi.out,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows expect the same text in the same file. Without the removal, a row that wrote
    // nothing could pass on what an earlier row had left.
    if (FileExists(output)) std::remove(output.c_str());
    RunOptions options;
    options.closedDescriptors = {c.closed};
    if (c.piped) options.stdinBytes = utf8;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    // Text is looked for in the file only when the arguments end in -o and this very path. The row
    // with -o /dev/stdout fails the last condition, so its captured standard output is compared
    // instead. The size test comes first so that size() - 2 cannot wrap around.
    const bool toFile = c.arguments.size() > 2 && c.arguments[c.arguments.size() - 2] == "-o" &&
                        c.arguments.back() == output;
    EXPECT_EQ(toFile ? ReadFile(output) : result.out, c.out);
    if (!c.error.empty()) {
      EXPECT_THAT(result.err, HasSubstr(c.error));
    }
    if (c.closed == 2) {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(CvhostInput, AnInputThatGrowsWhileItIsReadIsReadToItsSizeAtTheStart) {
  // `cvhost import F | cat >> F`: F grows by the text as it is read. It is read to the size it
  // had when it was opened and reported as changed; the shell's file-size limit bounds what an
  // import that reads without end would write.
  TemporaryDirectory directory;
  const std::string input = WriteLargeText(directory.File("large.txt"));
  const auto before = static_cast<long long>(ReadFile(input).size());
  const std::string status = directory.File("status");
  // The words after the script become $0, $1 and $2: cvhost, the input and the status file. A
  // pipeline reports the status of its last command, here cat, so cvhost's own status has to be
  // saved in a file. POSIX counts ulimit -f in 512-byte blocks, which makes 131072 of them 64 MiB,
  // well above twice an 8 MiB input.
  const std::string script =
      "ulimit -f 131072; { \"$0\" import \"$1\"; echo $? > \"$2\"; } | cat >> \"$1\"";
  // The single quotes keep the outer shell from expanding the script's dollar signs, so the script
  // itself may not contain one. The paths are passed unquoted and must be free of blanks. The
  // final redirection is inherited by everything that timeout starts.
  const std::string command = "timeout 120 sh -c '" + script + "' " + CvhostPath() + " " + input +
                              " " + status + " 2>" + directory.File("err");
  // system() returns a wait status, not an exit code, hence the macros below. If the time limit
  // strikes, timeout exits with 124, so an import that never ends fails the test instead of
  // hanging it.
  const int ended = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
  EXPECT_EQ(ReadFile(status), "2\n");
  EXPECT_THAT(ReadFile(directory.File("err")), HasSubstr("changed while it was imported"));
  // The text of the original size, once.
  EXPECT_LE(static_cast<long long>(ReadFile(input).size()), 2 * before);
}

TEST(CvhostInput, AFileThatChangesDuringTheImportIsNotImported) {
  TemporaryDirectory directory;
  std::string input = directory.File("growing.txt");
  WriteFile(input, "text at the start\r\n");
  RunOptions options;
  // This variable is the only difference from the steady run at the end, which uses the same
  // module and input. That run succeeding shows that status 2 comes from the change in the file
  // and not from the module.
  options.environment["CV_GROW_FILE"] = input;
  for (const char* format : {"text", "summary"}) {
    SCOPED_TRACE(format);
    std::string output = directory.File(std::string("out.") + format);
    RunResult result = RunCvhost({"import", input, "--format", format, "-o", output, "--module",
                                  FakeModule("growing_reader")},
                                 options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("changed while it was imported"));
    // The failure is known only after reading has begun, so the output name must not come into
    // being before the import has succeeded.
    EXPECT_FALSE(FileExists(output));
    // On standard output the summary never claims an import.
    RunResult shown = RunCvhost(
        {"import", input, "--format", format, "--module", FakeModule("growing_reader")}, options);
    EXPECT_EQ(shown.exitStatus, 2);
    EXPECT_THAT(shown.out, Not(HasSubstr("imported")));
  }
  // The same module on a file that stays as it is imports it.
  RunResult steady = RunCvhost({"import", input, "--module", FakeModule("growing_reader")});
  EXPECT_EQ(steady.exitStatus, 0) << steady.err;
  // This text is the module's own and not the contents of the input, which begins with "text at
  // the start".
  EXPECT_EQ(steady.out, "partial text\n");
}

TEST(CvhostOutput, StandardOutputByAnotherNameIsWrittenInPlace) {
  TemporaryDirectory directory;
  std::string redirected = directory.File("out.txt");
  struct stat before;
  // lstat looks at the link itself, where stat would follow it to whatever the test's standard
  // output happens to be. Replacing the name by a rename would give it another inode, which the
  // comparison afterwards catches.
  ASSERT_EQ(lstat("/dev/stdout", &before), 0);
  RunOptions options;
  options.stdoutFile = redirected;
  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/dev/stdout"}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(redirected), "First line.\nSecond line.\n\nNew paragraph.\n");
  struct stat after;
  ASSERT_EQ(lstat("/dev/stdout", &after), 0);
  EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode)) << "/dev/stdout was replaced";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
}

TEST(CvhostOutput, ALinkIsFollowedAndItsTargetReplaced) {
  TemporaryDirectory directory;
  ASSERT_EQ(mkdir(directory.File("real").c_str(), 0755), 0);
  struct Case {
    const char* link;
    const char* target;  // as the link holds it
    const char* file;    // the file it names, under the directory
    bool exists;
  };
  // The order matters: "chained" points at the link "relative", which the first row makes. A null
  // target stands for the full path of the file, known only once the temporary directory exists.
  const std::vector<Case> cases = {
      {"relative", "real/one.txt", "real/one.txt", true},
      {"absolute", nullptr, "real/two.txt", true},
      {"dangling", "real/three.txt", "real/three.txt", false},
      {"chained", "relative", "real/one.txt", true},
  };
  const std::string expected = "First line.\nSecond line.\n\nNew paragraph.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::string file = directory.File(c.file);
    // The first and last rows share real/one.txt. Writing the old contents again keeps the result
    // of the first from passing as the result of the last.
    if (c.exists) WriteFile(file, "old contents\n");
    std::string target = c.target != nullptr ? c.target : file;
    std::string link = directory.File(c.link);
    // A relative target counts from the directory that holds the link, not from the working
    // directory, so cvhost has to resolve it that way to find the file.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", link});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(ReadFile(file), expected);
  }
  // Only the links and the files they name are there: no temporary file is left.
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("absolute", "chained",
                                                                   "dangling", "real", "relative"));
}

TEST(CvhostOutput, AnExistingFileKeepsItsPermissionBits) {
  TemporaryDirectory directory;
  for (mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    // to_string writes the mode in decimal, so 0600 gives the file out-384 and 0444 gives out-292.
    // The trace above shows the same decimal numbers.
    std::string path = directory.File("out-" + std::to_string(mode));
    WriteFile(path, "old\n");
    // Set explicitly, because the mode of a newly created file also depends on the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path});
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries. The check stands before the
    // branch for 0444, so a refused import must leave the bits alone too.
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (mode == 0444 && geteuid() != 0) {
      // As with `>`, only root writes a file without write permission.
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(ReadFile(path), "old\n");
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), "First line.\nSecond line.\n\nNew paragraph.\n");
  }
}

TEST(CvhostOutput, AFifoIsWrittenInPlace) {
  TemporaryDirectory directory;
  std::string fifo = directory.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[4096];
    ssize_t n;
    // read returns 0 once the last writer has closed the FIFO, which ends the loop. The main
    // thread looks at received only after the join, so the two never touch it at the same time.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", fifo});
  reader.join();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(received, "First line.\nSecond line.\n\nNew paragraph.\n");
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  // Writing to a temporary file and renaming it over the name would leave a regular file here, and
  // the waiting reader would get nothing.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(CvhostOutput, AKilledImportLeavesNothingBehind) {
  TemporaryDirectory directory;
  std::string input = WriteLargeText(directory.File("large.txt"));
  // SIGKILL cannot be caught, so no clean-up can run after it: a temporary name already made in
  // the directory would stay there. SIGTERM and SIGINT can be handled, and for them the bar must
  // be erased as well.
  for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    RunOptions options;
    options.terminalStderr = true;    // the bar shows that the import has begun
    options.signalOnStderr = signal;  // ... and the signal comes then
    RunResult result = RunCvhost({"import", input, "-o", directory.File("out.txt"), "--module",
                                  FakeModule("stalling_reader")},
                                 options);
    // The process must be ended by the signal itself, not exit with some status after handling it,
    // so that a calling shell sees it as interrupted.
    EXPECT_EQ(result.signal, signal) << result.err;
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{"large.txt"});
    if (signal != SIGKILL) {
      // The bar is erased: the last thing on the terminal is the erase sequence.
      ASSERT_GE(result.err.size(), 4u);
      // The sequence is four bytes: carriage return, escape, bracket and K. The fatal size check
      // before it keeps the subtraction from wrapping around.
      EXPECT_EQ(result.err.substr(result.err.size() - 4), "\r\033[K");
    }
  }
}

TEST(CvhostProgress, FitsTheTerminalAndShowsRateAndTimeLeft) {
  TemporaryDirectory directory;
  std::string input = WriteLargeText(directory.File("large.txt"));
  for (int columns : {40, 80, 200}) {
    SCOPED_TRACE(columns);
    RunOptions options;
    options.terminalStderr = true;
    options.terminalColumns = columns;
    RunResult result = RunCvhost({"import", input, "-o", "/dev/null"}, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("%"));
    if (columns >= 80) {
      EXPECT_THAT(result.err, HasSubstr("MiB/s"));
      EXPECT_THAT(result.err, HasSubstr("left"));
    }
    // Every drawing of the bar fits on one line of the terminal.
    std::size_t start = 0;
    // The capture is cut at carriage returns, since each drawing starts over from the first
    // column. "\rabc\r\033[K" gives an empty piece, "abc" and the erase sequence; the last piece
    // has no return behind it and runs to the end.
    while (start < result.err.size()) {
      std::size_t end = result.err.find('\r', start);
      if (end == std::string::npos) end = result.err.size();
      std::string drawn = result.err.substr(start, end - start);
      // Room is left for the terminal's echo of C-c behind the bar.
      EXPECT_LE(drawn.size(), static_cast<std::size_t>(columns - 3)) << drawn;
      EXPECT_EQ(drawn.find('\n'), std::string::npos);
      start = end + 1;
    }
  }
}

TEST(CvhostProgress, NotDrawnWhenTheTextGoesToTheSameTerminal) {
  TemporaryDirectory directory;
  std::string input = WriteLargeText(directory.File("large.txt"));
  RunOptions options;
  options.terminalStderr = true;
  options.terminalStdout = true;
  RunResult result = RunCvhost({"import", input, "--format", "summary"}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Both streams arrive in err here. Finding the summary there first shows that the capture
  // worked, so the two absences below mean something.
  EXPECT_THAT(result.err, HasSubstr("result:"));
  EXPECT_THAT(result.err, Not(HasSubstr("MiB/s ")));
  // The erase sequence is what removes a bar, so it would betray one that had been drawn and wiped
  // again.
  EXPECT_EQ(result.err.find("\033[K"), std::string::npos);
}

TEST(CvhostHelp, WriteErrorsOnStandardOutputAreReported) {
  // The first element names its type because the type of the list is deduced from it; the bare
  // braces after it could not supply one.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"import", "--help"}, {"--version"}, {"charsets"}}) {
    SCOPED_TRACE(arguments.front());
    RunOptions full;
    // Each write to /dev/full fails for lack of space. Short output can sit in a buffer until it
    // is flushed, so the error may appear only at the very end, and it must still turn into status
    // 2 and a message.
    full.stdoutFile = "/dev/full";
    RunResult result = RunCvhost(arguments, full);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("No space left on device"));
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace cvtest
