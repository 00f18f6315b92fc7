// cvhost's command line end to end: help, usage errors, character-set names, files and modules
// that cannot be used, refused input, reader failures and the atomic -o output, each with its
// exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string FakeModule(const std::string& name) {
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

TEST(CvhostHelp, TopLevelHelpListsTheCommandsAndExitStatuses) {
  RunResult result = RunCvhost({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  for (const char* word :
       {"check", "options", "import", "charsets", "--version", "cvhost COMMAND --help",
        "Exit status", "  0 ", "  1 ", "  2 ", "  3 ", "  4 "}) {
    EXPECT_THAT(result.out, HasSubstr(word));
  }
  EXPECT_EQ(RunCvhost({"-h"}).out, result.out);
  EXPECT_EQ(RunCvhost({"help"}).out, result.out);
  std::size_t start = 0;
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    EXPECT_LE(end - start, 80u) << result.out.substr(start, end - start);
    start = end + 1;
  }
  RunResult version = RunCvhost({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // "cvhost MAJOR.MINOR.PATCH" and a line end.
  ASSERT_EQ(version.out.rfind("cvhost ", 0), 0u) << version.out;
  std::string number = version.out.substr(7);
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << number;
  EXPECT_EQ(number.find_first_not_of("0123456789.\n"), std::string::npos) << number;
  EXPECT_EQ(number.back(), '\n');
}

TEST(CvhostHelp, EachCommandDocumentsItsOptionsWithTheirDefaults) {
  struct Case {
    const char* command;
    std::vector<const char*> words;
  };
  const std::vector<Case> cases = {
      {"check", {"FILE", "- is standard input", "--module", "CVHOST_MODULE", "--json"}},
      {"options", {"FILE", "--module", "--json", "cvhost flag"}},
      {"charsets", {"--json", "code page"}},
      {"import",
       {"--charset",
        "Default: ANSI",
        "utf-8",
        "--platform",
        "Default: PC",
        "--remove-line-end-returns",
        "single return becomes a space",
        "--remove-paragraph-returns",
        "--no-typographers-quotes",
        "Default: on",
        "--spaces-to-tab",
        "count is 3",
        "--dictionary",
        "--positions",
        "--no-options",
        "--force",
        "--format",
        "Default: text",
        "--line-ends",
        "Default: lf",
        "--raw",
        "-o,--output",
        "- is standard output",
        "--json",
        "8 MiB",
        "Exit status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult result = RunCvhost({c.command, "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* word : c.words)
      EXPECT_THAT(result.out, HasSubstr(word));
    // -h anywhere after the command gives the same text.
    EXPECT_EQ(RunCvhost({c.command, "x", "-h"}).out, result.out);
  }
}

struct UsageCase {
  std::vector<std::string> arguments;
  const char* message;
};

TEST(CvhostUsage, BadCommandLinesExitOneWithAMessageAndNoOutput) {
  const std::string text = SamplePath("crlf.txt");
  const std::vector<UsageCase> cases = {
      {{}, "no command"},
      {{"frobnicate", text}, "unknown command 'frobnicate'"},
      {{"check"}, "at least one file"},
      {{"import"}, "exactly one file"},
      {{"options", text, text}, "exactly one file"},
      {{"import", text, text}, "exactly one file"},
      {{"import", text, "--bogus"}, "unknown option '--bogus'"},
      {{"import", text, "--format", "xml"}, "--format: must be one of text, trace, summary"},
      {{"import", text, "--format"}, "--format"},
      {{"import", text, "--platform", "Amiga"}, "--platform: must be PC, Macintosh or MACTEL"},
      {{"import", text, "--spaces-to-tab", "three"}, "whole number"},
      {{"import", text, "--spaces-to-tab", "0"}, "--spaces-to-tab: must be 1 or more, not 0"},
      {{"import", text, "--spaces-to-tab", "-2"}, "must be 1 or more"},
      {{"import", text, "--dictionary", "99999999999"}, "whole number"},
      {{"import", text, "--dictionary", "-1"}, "--dictionary: must be 0 or more, not -1"},
      {{"import", text, "--positions", "words"}, "--positions: must be one of bytes, units"},
      {{"import", text, "--line-ends", "nl"}, "--line-ends: must be one of lf, cr, crlf"},
      {{"import", text, "--force=yes"}, "'--force' takes no value"},
      {{"import", text, "--force", "--force"}, "--force may be given only once"},
      {{"import", text, "--format", "text", "--format", "trace"},
       "--format may be given only once"},
      {{"import", text, "-o", "a", "--output", "b"}, "may be given only once"},
      {{"import", text, "--charset", "EBCDIC"}, "unknown charset 'EBCDIC'; 'cvhost charsets'"},
      {{"options", text, "--force"}, "option '--force' does not apply to 'options'"},
      {{"check", text, "--charset", "ANSI"}, "does not apply to 'check'"},
      {{"import", text, "--no-options", "--charset", "ANSI"}, "--no-options"},
      {{"import", text, "--format", "trace", "--raw"}, "only to --format text"},
      {{"import", text, "--raw", "--line-ends", "crlf"}, "cannot take --line-ends"},
      {{"import", text, "--json"}, "--json applies only to --format summary"},
      {{"import", text, "-o", ""}, "needs a file name"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunResult result = RunCvhost(c.arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_THAT(result.err, HasSubstr("--help"));
    EXPECT_EQ(result.out, "");
  }
}

TEST(CvhostCharsets, UsualNamesSelectTheirCatalogueEntryInAnyCase) {
  struct Case {
    const char* given;
    const char* catalogue;
    const char* platform;  // what the name sets, or null when it sets none
  };
  const std::vector<Case> cases = {
      {"ANSI", "ANSI", nullptr},
      {"ansi", "ANSI", nullptr},
      {"utf-8", "Unicode UTF8", nullptr},
      {"UTF8", "Unicode UTF8", nullptr},
      {"unicode utf8", "Unicode UTF8", nullptr},
      {"utf-16le", "Unicode UTF16", "PC"},
      {"UTF-16BE", "Unicode UTF16", "Macintosh"},
      {"cp1252", "ANSI", nullptr},
      {"Windows-1252", "ANSI", nullptr},
      {"latin1", "ANSI", nullptr},
      {"ISO-8859-1", "ANSI", nullptr},
      {"us-ascii", "ASCII", nullptr},
      {"shift_jis", "ShiftJis", nullptr},
      {"ShiftJIS", "ShiftJIS", nullptr},
      {"SJIS", "ShiftJis", nullptr},
      {"cp932", "ShiftJIS 90ms", nullptr},
      {"big5", "Chinese Big 5", nullptr},
      {"GBK", "GB18030", nullptr},
      {"cp936", "GB18030", nullptr},
      {"euc-cn", "GB2312", nullptr},
      {"gb18030", "GB18030", nullptr},
      {"euc-kr", "KSC5601", nullptr},
      {"windows-1251", "Windows Cyrillic", nullptr},
      {"koi8-r", "Koi8 Russian", nullptr},
      {"iso-8859-2", "Central European ISO-8859-2", nullptr},
      {"macintosh", "Macintosh Roman", nullptr},
      {"windows hebrew", "WindowsHebrew", nullptr},
      {"asmo-708", "csASMOArabic", nullptr},
      {"cp720", "ASMOTransp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    RunResult result = RunCvhost(
        {"import", SamplePath("crlf.txt"), "--charset", c.given, "--format", "summary", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    nlohmann::json summary = nlohmann::json::parse(result.out);
    std::string set, platform;
    for (const nlohmann::json& option : summary["options"]) {
      if (option["id"] == 1000) set = option["value"];
      if (option["id"] == 2000) platform = option["value"];
    }
    EXPECT_EQ(set, c.catalogue);
    if (c.platform != nullptr) {
      EXPECT_EQ(platform, c.platform);
    }
  }
  for (const char* unknown : {"EBCDIC", "utf-32", "", "-", "utf-16"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(RunCvhost({"import", SamplePath("crlf.txt"), "--charset", unknown}).exitStatus, 1);
  }
}

TEST(CvhostCharsets, ListsEveryCatalogueNameWithItsCodePage) {
  RunResult table = RunCvhost({"charsets"});
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("46 character sets under 47 names"));
  EXPECT_THAT(table.out, ::testing::ContainsRegex("\nANSI +0 +27 \\(ANSI\\)"));
  EXPECT_THAT(table.out, ::testing::ContainsRegex("\nShiftJIS 90ms +6 +33 "));
  RunResult lines = RunCvhost({"charsets", "--json"});
  EXPECT_EQ(lines.exitStatus, 0) << lines.err;
  std::vector<nlohmann::json> entries = ParseJsonLines(lines.out);
  ASSERT_EQ(entries.size(), 47u);
  std::set<int> indices;
  for (const nlohmann::json& entry : entries) {
    indices.insert(entry["index"].get<int>());
    std::string line(1, '\n');
    line += entry["name"].get<std::string>();
    line += ' ';
    EXPECT_THAT(table.out, HasSubstr(line));
  }
  EXPECT_EQ(indices.size(), 46u);
  EXPECT_EQ(entries[2]["name"], "Unicode UTF8");
  EXPECT_EQ(entries[2]["codePage"], 54);
  EXPECT_THAT(entries[2]["aliases"], ::testing::Contains("utf-8"));
  // Which converter decodes each, or why none does.
#if defined(_WIN32)
  EXPECT_EQ(entries[0]["converter"], "Windows code page 1252");
#else
  EXPECT_EQ(entries[0]["converter"], "iconv CP1252");
#endif
  EXPECT_EQ(entries[25]["name"], "Macintosh Croatian");
  EXPECT_EQ(entries[25]["converter"], "table MacCroatian (Perl Encode)");
  EXPECT_EQ(entries[33]["name"], "Macintosh Greek SharedCaps");
  EXPECT_THAT(entries[33]["converter"].get<std::string>(), HasSubstr("none: no published table"));
  EXPECT_THAT(table.out, HasSubstr("gbk, cp936, windows-936: selects GB18030, decoded by "));
}

// "Unicode" is one of the values the offered character-set list holds; no catalogue name
// matches it, so it imports as entry 0, "ANSI", does.
TEST(CvhostUsage, CharsetUnicodeSelectsTheFirstEntry) {
  RunResult unicode = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "Unicode"});
  RunResult ansi = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "ANSI"});
  RunResult shiftJis = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "ShiftJIS"});
  EXPECT_EQ(unicode.exitStatus, 0) << unicode.err;
  EXPECT_EQ(unicode.out, ansi.out);
  EXPECT_NE(unicode.out, shiftJis.out);
}

TEST(CvhostUsage, OptionsMayComeBeforeTheCommandAndTakeEqualsValues) {
  RunResult spaced = RunCvhost({"--format", "trace", "import", SamplePath("crlf.txt")});
  RunResult joined = RunCvhost({"import", "--format=trace", SamplePath("crlf.txt")});
  EXPECT_EQ(spaced.exitStatus, 0) << spaced.err;
  EXPECT_EQ(spaced.out, joined.out);
  EXPECT_THAT(spaced.out, HasSubstr("\"event\":\"canRead\""));
}

TEST(CvhostFiles, MissingFileExitsTwoNamingFileAndReason) {
  for (const char* command : {"import", "options", "check"}) {
    SCOPED_TRACE(command);
    RunResult result = RunCvhost({command, "/nonexistent/input.txt"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("'/nonexistent/input.txt'"));
    EXPECT_THAT(result.err, HasSubstr("No such file or directory"));
  }
}

TEST(CvhostFiles, DirectoryExitsTwo) {
  TemporaryDirectory directory;
  RunResult result = RunCvhost({"import", directory.Path()});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("Is a directory"));
  EXPECT_EQ(result.out, "");
}

TEST(CvhostFiles, UnreadableFileExitsTwo) {
  TemporaryDirectory directory;
  std::string path = directory.File("secret.txt");
  WriteFile(path, "hidden text\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  RunOptions options;
  options.unprivileged = true;  // root reads any file
  RunResult result = RunCvhost({"import", path}, options);
  if (result.exitStatus == 126) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("Permission denied"));
  EXPECT_EQ(result.out, "");
}

TEST(CvhostFiles, CheckReportsTheOtherFilesAndExitsTwoForAnUnopenableOne) {
  RunResult result =
      RunCvhost({"check", SamplePath("crlf.txt"), "/nonexistent/a.txt", SamplePath("figure.eps")});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out,
            SamplePath("crlf.txt") + ": text\n" + SamplePath("figure.eps") + ": not text\n");
  EXPECT_THAT(result.err, HasSubstr("/nonexistent/a.txt"));
}

TEST(CvhostModule, WrongModulePathsAreOneLineErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> environment;
    const char* message;
  };
  const std::string text = SamplePath("crlf.txt");
  const std::vector<Case> cases = {
      {{"check", text, "--module", "/nonexistent/plaintext.cvrd"},
       std::nullopt,
       "cannot load module '/nonexistent/plaintext.cvrd'"},
      {{"check", text}, "/nonexistent/from-env.cvrd", "cannot load module '/nonexistent/from-env"},
      {{"check", text, "--module", text}, std::nullopt, "cannot load module"},
      {{"check", text, "--module", FakeModule("no_entry")}, std::nullopt, "has no GetReader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunOptions options;
    if (c.environment) options.environment["CVHOST_MODULE"] = c.environment;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CvhostModule, ModuleOptionWinsOverTheEnvironment) {
  RunOptions options;
  options.environment["CVHOST_MODULE"] = "/nonexistent/from-env.cvrd";
  RunResult result =
      RunCvhost({"check", SamplePath("crlf.txt"), "--module", CV_MODULE_PATH}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, SamplePath("crlf.txt") + ": text\n");

  options.environment["CVHOST_MODULE"] = CV_MODULE_PATH;
  EXPECT_EQ(RunCvhost({"check", SamplePath("crlf.txt")}, options).exitStatus, 0);
}

TEST(CvhostModule, GetReaderWithoutAReaderExitsFour) {
  RunResult result =
      RunCvhost({"import", SamplePath("crlf.txt"), "--module", FakeModule("null_reader")});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_THAT(result.err, HasSubstr("GetReader returned no reader"));
}

TEST(CvhostNotText, RefusedFileExitsThreeUnlessForced) {
  for (const char* sample : {"binary.bin", "figure.eps", "drawing.dxf"}) {
    SCOPED_TRACE(sample);
    RunResult refused = RunCvhost({"import", SamplePath(sample)});
    EXPECT_EQ(refused.exitStatus, 3);
    EXPECT_THAT(refused.err, HasSubstr("not text"));
    EXPECT_THAT(refused.err, HasSubstr("--force"));
    EXPECT_EQ(refused.out, "");

    RunResult forced = RunCvhost({"import", SamplePath(sample), "--force", "--raw"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_FALSE(forced.out.empty());
  }
}

TEST(CvhostReaderFailure, ExitsFourWithTheErrorCode) {
  RunResult result =
      RunCvhost({"import", SamplePath("crlf.txt"), "--module", FakeModule("failing_reader")});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_THAT(result.err, HasSubstr("error code 4"));
  // Standard output streams: what came before the failure has been written.
  EXPECT_EQ(result.out, "partial text\n");

  RunResult trace = RunCvhost({"import", SamplePath("crlf.txt"), "--format", "trace", "--module",
                               FakeModule("failing_reader")});
  EXPECT_EQ(trace.exitStatus, 4);
  std::vector<nlohmann::json> events = ParseJsonLines(trace.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), nlohmann::json::parse(R"({"event":"end","errorCode":4})"));
}

TEST(CvhostReaderFailure, AStoryStreamThatFailsToReadIsAReaderFailure) {
  for (const char* format : {"text", "trace", "summary"}) {
    SCOPED_TRACE(format);
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "--format", format, "--module",
                                  FakeModule("broken_story")});
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_THAT(result.err, HasSubstr("cvhost: a child story's text stream reported a read error"));
  }
}

TEST(CvhostReaderFailure, OptionsTheReaderDoesNotOfferAreReported) {
  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "--charset", "ANSI", "--module",
                                FakeModule("failing_reader")});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_THAT(result.err, HasSubstr("offers no enumeration preference 1000"));
}

TEST(CvhostOutputFile, FailedImportLeavesNoFileAndKeepsAnOldOne) {
  TemporaryDirectory directory;
  std::string fresh = directory.File("fresh.txt");
  std::string old = directory.File("old.txt");
  WriteFile(old, "earlier output\n");
  for (const std::string& target : {fresh, old}) {
    for (const char* format : {"text", "trace", "summary"}) {
      SCOPED_TRACE(target + " " + format);
      RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "--format", format, "-o",
                                    target, "--module", FakeModule("failing_reader")});
      EXPECT_EQ(result.exitStatus, 4);
      EXPECT_EQ(result.out, "");
    }
  }
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_EQ(ReadFile(old), "earlier output\n");
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"old.txt"});

  // Refused input and a missing input leave nothing either.
  EXPECT_EQ(RunCvhost({"import", SamplePath("binary.bin"), "-o", fresh}).exitStatus, 3);
  EXPECT_EQ(RunCvhost({"import", "/nonexistent", "-o", fresh}).exitStatus, 2);
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"old.txt"});
}

TEST(CvhostOutputFile, SuccessfulImportReplacesTheFileWithTheFullOutput) {
  TemporaryDirectory directory;
  std::string target = directory.File("out.txt");
  WriteFile(target, "earlier output that is longer than the new one\n");
  RunResult toStdout = RunCvhost({"import", SamplePath("utf8-bom.txt")});
  RunResult toFile = RunCvhost({"import", SamplePath("utf8-bom.txt"), "-o", target});
  EXPECT_EQ(toFile.exitStatus, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(target), toStdout.out);
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u) << "the file gets the usual mode, not mkstemp's 0600";
}

TEST(CvhostOutputFile, UnwritableTargetsExitTwo) {
  TemporaryDirectory directory;
  RunResult intoDirectory = RunCvhost({"import", SamplePath("crlf.txt"), "-o", directory.Path()});
  EXPECT_EQ(intoDirectory.exitStatus, 2);
  EXPECT_THAT(intoDirectory.err, HasSubstr("Is a directory"));
  RunResult noDirectory =
      RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/nonexistent/dir/out.txt"});
  EXPECT_EQ(noDirectory.exitStatus, 2);
  EXPECT_THAT(noDirectory.err, HasSubstr("/nonexistent/dir/out.txt"));
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/null or /dev/full on Windows";
#endif
  // A device is written as it is, never replaced.
  RunResult device = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/dev/null"});
  EXPECT_EQ(device.exitStatus, 0) << device.err;
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  RunResult full = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/dev/full"});
  EXPECT_EQ(full.exitStatus, 2);
  EXPECT_THAT(full.err, HasSubstr("No space left on device"));
}

TEST(CvhostCheck, OneLinePerFileAndExitOneWhenAnyIsNotText) {
  std::vector<std::string> text = {"utf8.txt",        "utf8-bom.txt",   "utf16le-bom.txt",
                                   "utf16be-bom.txt", "ansi.txt",       "shift-jis.txt",
                                   "crlf.txt",        "classic-cr.txt", "utf8-crlf.txt"};
  std::vector<std::string> notText = {"drawing.dxf", "figure.eps", "binary.bin"};
  std::vector<std::string> arguments = {"check"};
  std::string expected;
  for (const std::string& name : text) {
    arguments.push_back(SamplePath(name));
    expected += SamplePath(name) + ": text\n";
  }
  RunResult allText = RunCvhost(arguments);
  EXPECT_EQ(allText.exitStatus, 0) << allText.err;
  EXPECT_EQ(allText.out, expected);

  for (const std::string& name : notText) {
    arguments.push_back(SamplePath(name));
    expected += SamplePath(name) + ": not text\n";
  }
  RunResult mixed = RunCvhost(arguments);
  EXPECT_EQ(mixed.exitStatus, 1);
  EXPECT_EQ(mixed.out, expected);
  EXPECT_EQ(mixed.err, "");

  arguments.push_back("--json");
  RunResult json = RunCvhost(arguments);
  EXPECT_EQ(json.exitStatus, 1);
  std::vector<nlohmann::json> answers = ParseJsonLines(json.out);
  ASSERT_EQ(answers.size(), text.size() + notText.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].at("file"), arguments[i + 1]);
    EXPECT_EQ(answers[i].at("text"), i < text.size());
  }
}

TEST(CvhostProgress, BarOnlyForLargeImportsOnATerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "no terminal to give cvhost on Windows";
#endif
  TemporaryDirectory directory;
  std::string large = directory.File("large.txt");
  std::string line = "a line of text that repeats until the file passes eight mebibytes\r\n";
  std::string bytes;
  while (bytes.size() <= (8u << 20))
    bytes += line;
  WriteFile(large, bytes);

  RunOptions terminal;
  terminal.terminalStderr = true;
  RunResult shown = RunCvhost({"import", large, "-o", "/dev/null"}, terminal);
  EXPECT_EQ(shown.exitStatus, 0) << shown.err;
  EXPECT_THAT(shown.err, HasSubstr("%"));
  EXPECT_THAT(shown.err, HasSubstr("MiB"));

  RunResult piped = RunCvhost({"import", large, "-o", "/dev/null"});
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.err, "");
  RunResult small = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/dev/null"}, terminal);
  EXPECT_EQ(small.exitStatus, 0);
  EXPECT_EQ(small.err, "");
}

}  // namespace
}  // namespace cvtest
