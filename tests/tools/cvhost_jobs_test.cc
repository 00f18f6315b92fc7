// cvhost import -j: the outputs of the processes against those of one process, a signal that
// ends cvhost ending its processes with it, a process that a signal ends failing its file,
// the output held beyond memory in TMPDIR, and limits on processes and open files leaving fewer
// imports at once. The processes are held and ended one file at a time by the scripted reader
// (tests/tools/failing_reader_module.cc).
#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/cvhost_process.h"
#include "tools/cvhost/import_jobs.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Outputs and statuses, with -j and without, for formats, outputs and files that fail.
TEST(CvhostJobs, OutputsAreThoseOfOneProcessInTheOrderGiven) {
  TemporaryDirectory directory;
  std::string large;
  while (large.size() < (3u << 20))
    large += "a line of text, long enough to take a moment to import\r\n";
  WriteFile(directory.File("large.txt"), large);
  const std::vector<std::string> files = {
      directory.File("large.txt"), SamplePath("crlf.txt"),      SamplePath("utf16be-bom.txt"),
      SamplePath("shift-jis.txt"), SamplePath("figure.eps"),    "/nonexistent/gone.txt",
      SamplePath("utf8-bom.txt"),  directory.File("large.txt"), SamplePath("ansi.txt")};
  struct Case {
    std::vector<std::string> options;  // -j N and the options of both
    int cpus;  // the CPUs -j may use (0: all); with fewer than N, files wait for theirs
  };
  const std::vector<Case> cases = {
      {{"-j", "2", "--format", "text"}, 0},
      {{"-j", "3", "--format", "trace"}, 0},
      {{"-j", "4", "--format", "summary", "--json"}, 0},
      {{"-j", "20", "--format", "text", "--line-ends", "crlf"}, 0},
#ifdef __linux__
      {{"-j", "4", "--format", "text"}, 1},
      {{"-j", "5", "--format", "trace"}, 2},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " on " + std::to_string(c.cpus));
    std::vector<std::string> oneProcess = {"import"};
    for (std::size_t i = 2; i < c.options.size(); ++i)
      oneProcess.push_back(c.options[i]);
    oneProcess.insert(oneProcess.end(), files.begin(), files.end());
    std::vector<std::string> processes = oneProcess;
    processes.insert(processes.begin() + 1, c.options.begin(), c.options.begin() + 2);
    const RunResult expected = RunCvhost(oneProcess);
    ASSERT_EQ(expected.exitStatus, 3) << expected.err;
    RunOptions options;
    options.cpuCount = c.cpus;
    const RunResult result = RunCvhost(processes, options);
    EXPECT_EQ(result.exitStatus, expected.exitStatus) << result.err;
    if (c.options[3] == "summary") {
      // The same summaries but for the time each import took.
      std::vector<nlohmann::json> summaries = ParseJsonLines(result.out);
      std::vector<nlohmann::json> expectedSummaries = ParseJsonLines(expected.out);
      for (auto* list : {&summaries, &expectedSummaries}) {
        for (nlohmann::json& summary : *list)
          summary.erase("seconds");
      }
      EXPECT_EQ(summaries, expectedSummaries);
      EXPECT_EQ(summaries.size(), files.size());  // the files that failed as their errors
    } else {
      EXPECT_TRUE(result.out == expected.out) << "the outputs differ";
    }
    EXPECT_THAT(result.err, HasSubstr("figure.eps' is not text"));
    EXPECT_THAT(result.err, HasSubstr("/nonexistent/gone.txt"));
  }
}

// -i with -j: each file written over as one process writes it, a file that fails left as it was.
TEST(CvhostJobs, InPlaceWritesEachFileAsOneProcessDoes) {
  const std::vector<std::string> samples = {"crlf.txt",      "utf16le-bom.txt", "figure.eps",
                                            "shift-jis.txt", "utf8-bom.txt",    "classic-cr.txt"};
  TemporaryDirectory oneProcess;
  TemporaryDirectory processes;
  std::vector<std::string> arguments = {"import", "-i"};
  std::vector<std::string> jobs = {"import", "-i", "-j", "3"};
  for (const std::string& sample : samples) {
    WriteFile(oneProcess.File(sample), ReadFile(SamplePath(sample)));
    WriteFile(processes.File(sample), ReadFile(SamplePath(sample)));
    arguments.push_back(oneProcess.File(sample));
    jobs.push_back(processes.File(sample));
  }
  const RunResult expected = RunCvhost(arguments);
  ASSERT_EQ(expected.exitStatus, 3) << expected.err;
  const RunResult result = RunCvhost(jobs);
  EXPECT_EQ(result.exitStatus, 3) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("figure.eps' is not text"));
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    EXPECT_EQ(ReadFile(processes.File(sample)), ReadFile(oneProcess.File(sample)));
  }
  EXPECT_EQ(ReadFile(processes.File("figure.eps")), ReadFile(SamplePath("figure.eps")));
  EXPECT_NE(ReadFile(processes.File("crlf.txt")), ReadFile(SamplePath("crlf.txt")));
  EXPECT_EQ(processes.Entries().size(), samples.size());
}

#ifndef _WIN32

std::string FakeModule(const std::string& name) {
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

long CpusToRunOn() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return sysconf(_SC_NPROCESSORS_ONLN);
}

// The lines of the scripted reader's log that begin with `what`.
int LoggedLines(const std::string& log, const std::string& what) {
  std::istringstream lines(ReadFile(log));
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    count += line.rfind(what + " ", 0) == 0 ? 1 : 0;
  return count;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The environment of the scripted reader, with the fault-injection library that makes the
// output files' temporary files named ones.
RunOptions Scripted(const TemporaryDirectory& directory) {
  RunOptions options;
  options.environment["CV_SCRIPT_LOG"] = directory.File("script.log");
  options.environment["CV_SCRIPT_RELEASE"] = directory.File("release");
  options.environment["CV_FAULT_NO_TMPFILE"] = "1";
  options.environment["LD_PRELOAD"] = std::string(CV_FAKE_MODULE_DIR) + "/fault_injection.so";
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return options;
}

TEST(CvhostJobs, ASignalThatEndsCvhostEndsItsProcessesBeforeTheyWrite) {
  std::vector<int> signals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
#ifdef __linux__
  // Not caught: the processes end with cvhost all the same.
  signals.push_back(SIGKILL);
#endif
  for (int signal : signals) {
    // Each file's output in the output directory, or the file itself written in place.
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (inPlace ? " -i" : " --output-dir"));
      TemporaryDirectory scripts;
      TemporaryDirectory outputs;
      const TemporaryDirectory& inputs = inPlace ? outputs : scripts;
      WriteFile(inputs.File("a.txt"), "wait\n");
      WriteFile(inputs.File("b.txt"), "wait\n");
      const std::vector<std::string> before = outputs.Entries();
      RunOptions options = Scripted(scripts);
      std::vector<std::string> during;
      // Both imports are under way, each with its output file under a temporary name ...
      options.watch = [&](const std::string&) {
        if (LoggedLines(scripts.File("script.log"), "waiting") < 2) return false;
        during = outputs.Entries();
        return true;
      };
      // ... when cvhost is ended; then the imports could go on.
      options.signalWhenWatched = signal;
      options.afterSignalledEnd = [&] { WriteFile(scripts.File("release"), ""); };
      std::vector<std::string> arguments = {
          "import", "--module",           FakeModule("scripted_reader"), "-j",
          "2",      inputs.File("a.txt"), inputs.File("b.txt")};
      if (inPlace) {
        arguments.push_back("-i");
      } else {
        arguments.insert(arguments.end(), {"--output-dir", outputs.Path()});
      }
      const RunResult result = RunCvhost(arguments, options);
      // RunCvhost has returned: nothing holds cvhost's standard error, no process is left.
      EXPECT_EQ(result.signal, signal) << result.err;
      ASSERT_EQ(during.size(), before.size() + 2);
      int temporary = 0;
      for (const std::string& name : during)
        temporary += StartsWith(name, ".cvh") ? 1 : 0;
      EXPECT_EQ(temporary, 2);
      EXPECT_THAT(outputs.Entries(), ::testing::UnorderedElementsAreArray(before));
      if (inPlace) {
        EXPECT_EQ(ReadFile(inputs.File("a.txt")), "wait\n");
        EXPECT_EQ(ReadFile(inputs.File("b.txt")), "wait\n");
      }
    }
  }
}

TEST(CvhostJobs, AProcessEndedByASignalFailsItsFile) {
  struct Case {
    int signal;
    const char* name;
  };
  // (Not SIGSEGV, which a sanitised build takes for its own and reports.)
  const std::vector<Case> cases = {
      {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"}, {SIGUSR1, "SIGUSR1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory inputs;
    WriteFile(inputs.File("first.txt"), "text\n");
    WriteFile(inputs.File("ended.txt"), "signal " + std::to_string(c.signal) + "\n");
    WriteFile(inputs.File("last.txt"), "text\n");
    const std::vector<std::string> files = {inputs.File("first.txt"), inputs.File("ended.txt"),
                                            inputs.File("last.txt")};
    const std::string text =
        RunCvhost({"import", "--module", FakeModule("scripted_reader"), files[0]}).out;
    ASSERT_FALSE(text.empty());
    const std::string message = "the import of '" + files[1] + "' was ended by " + c.name;

    std::vector<std::string> arguments = {"import", "--module", FakeModule("scripted_reader"), "-j",
                                          "2"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    // One output: the file's text is missing, the others are there, and the status says so.
    const RunResult shared = RunCvhost(arguments);
    EXPECT_EQ(shared.exitStatus, 4) << shared.err;
    EXPECT_THAT(shared.err, HasSubstr(message));
    EXPECT_EQ(shared.out, text + text);
    // An output file each: the file has none.
    TemporaryDirectory outputs;
    arguments.insert(arguments.end(), {"--output-dir", outputs.Path()});
    const RunResult own = RunCvhost(arguments);
    EXPECT_EQ(own.exitStatus, 4) << own.err;
    EXPECT_THAT(own.err, HasSubstr(message));
    EXPECT_THAT(outputs.Entries(), ::testing::UnorderedElementsAre("first.txt", "last.txt"));
  }
}

// A file's output that does not fit in a process's memory before its turn goes to a temporary
// file in TMPDIR; where none can be made there, the import waits for its turn instead.
TEST(CvhostJobs, OutputHeldBeyondMemoryGoesToTmpdir) {
  // The file held back and the one that fills memory both need a CPU.
  if (CpusToRunOn() < 2) GTEST_SKIP() << "needs two CPUs";
  TemporaryDirectory inputs;
  TemporaryDirectory temporary;
  WriteFile(inputs.File("text.txt"), "text\n");
  WriteFile(inputs.File("held.txt"), "wait\n");
  WriteFile(inputs.File("large.txt"),
            "emit " + std::to_string(cvhost::kHeldInMemory + (3u << 20)) + "\n");
  const std::string module = FakeModule("scripted_reader");
  const std::string expected =
      RunCvhost({"import", "--module", module, inputs.File("text.txt"), inputs.File("large.txt")})
          .out;
  ASSERT_GT(expected.size(), cvhost::kHeldInMemory);
  struct Case {
    const char* name;
    std::string directory;
    bool made;
  };
  const std::vector<Case> cases = {
      {"TMPDIR", temporary.Path(), true},
      {"a TMPDIR that does not exist", temporary.File("none"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(inputs.File("release").c_str());
    std::remove(inputs.File("script.log").c_str());
    RunOptions options = Scripted(inputs);
    options.environment["TMPDIR"] = c.directory;
    // The first import is held until the second has written all it can.
    options.watch = [&](const std::string& err) {
      if (LoggedLines(inputs.File("script.log"), "emitted") == 0 &&
          err.find("temporary file") == std::string::npos) {
        return false;
      }
      WriteFile(inputs.File("release"), "");
      return true;
    };
    const RunResult result = RunCvhost({"import", "--module", module, "-j", "2",
                                        inputs.File("held.txt"), inputs.File("large.txt")},
                                       options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(result.out == expected) << "the outputs differ";
    const std::string warning = "cannot make a temporary file in " + c.directory;
    if (c.made) {
      EXPECT_THAT(result.err, Not(HasSubstr(warning)));
    } else {
      EXPECT_THAT(result.err, HasSubstr(warning + ": No such file or directory; the import of '" +
                                        inputs.File("large.txt") + "' waits for its turn"));
    }
    EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
  }
}

// A reader of the output that goes away ends cvhost with SIGPIPE, as it ends one process, rather
// than failing each file in turn.
TEST(CvhostJobs, AnOutputPipeClosedByItsReaderEndsCvhostAsOneProcess) {
  TemporaryDirectory directory;
  const std::string input = WriteLargeText(directory.File("large.txt"));
  const std::string err = directory.File("err.txt");
  std::string command =
      "bash -c '\"$0\" import -j 2 \"$1\" \"$1\" \"$1\" \"$1\" 2>\"$2\" | "
      "head -c 1 >/dev/null; echo ${PIPESTATUS[0]}' '" +
      CvhostPath() + "' '" + input + "' '" + err + "'";
  // As a shell starts it: with SIGPIPE not ignored (RunCvhost ignores it in this process).
  void (*before)(int) = std::signal(SIGPIPE, SIG_DFL);
  std::FILE* shell = popen(command.c_str(), "r");
  std::signal(SIGPIPE, before);
  ASSERT_NE(shell, nullptr);
  char status[16] = {};
  const bool read = std::fgets(status, sizeof status, shell) != nullptr;
  pclose(shell);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::atoi(status), 128 + SIGPIPE);
  EXPECT_EQ(ReadFile(err), "");
}

TEST(CvhostJobs, LimitsOnProcessesAndOpenFilesLeaveFewerImportsAtOnce) {
  std::vector<std::string> files;
  for (int round = 0; round < 3; ++round) {
    for (const char* sample : {"crlf.txt", "utf8-bom.txt", "utf16le-bom.txt", "ansi.txt"})
      files.push_back(SamplePath(sample));
  }
  std::vector<std::string> arguments = {"import"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const RunResult expected = RunCvhost(arguments);
  ASSERT_EQ(expected.exitStatus, 0) << expected.err;
  arguments.insert(arguments.end(), {"-j", "4"});
  struct Case {
    const char* name;
    long long processes;
    long long openFiles;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"ulimit -u 1", 1, 0, "cannot start an import process"},
      {"ulimit -u 2", 2, 0, "cannot start"},
      {"ulimit -n 8", 0, 8, "cannot start an import process (the limit on open files"},
      {"ulimit -n 23", 0, 23, "cannot start more than 2 import processes (the limit on open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    // The limit on processes binds no one but an ordinary user.
    options.unprivileged = c.processes != 0;
    options.processLimit = c.processes;
    if (c.processes != 0) {
      // A sanitised build's leak check at the end needs a thread, which the limit refuses.
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.environment["ASAN_OPTIONS"] =
          std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    }
    options.openFileLimit = c.openFiles;
    const RunResult result = RunCvhost(arguments, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(result.out == expected.out) << "the outputs differ";
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
}

#endif

}  // namespace
}  // namespace cvtest
