// cvhost's command line end to end: help, usage errors, character-set names, files and modules
// that cannot be used, refused input, reader failures and the atomic -o output, each with its
// exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/cvhost_process.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/option_table.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Joins the build's module directory, the name and the .cvrd extension. Nothing checks here that
// the module exists. A mistyped name therefore shows up in the calling test as cvhost's error for
// a module that cannot be loaded, with exit status 2, and not as a failure of this function.
std::string FakeModule(const std::string& name) {
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

// The three ways to ask for the top-level help are held to one text: --help is checked word by
// word, then -h and the help command are compared with it in full. A change to the text needs an
// edit here only when it removes one of the listed words or makes a line longer than 80 bytes.
TEST(CvhostHelp, TopLevelHelpListsTheCommandsAndExitStatuses) {
  RunResult result = RunCvhost({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  // The statuses are searched for with two spaces before and one after the digit, so that a digit
  // somewhere in the running text does not pass for a line of the status table.
  for (const char* word :
       {"check", "options", "import", "charsets", "-V,--version", "cvhost COMMAND --help",
        "Exit status", "  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "first file"}) {
    EXPECT_THAT(result.out, HasSubstr(word));
  }
  EXPECT_EQ(RunCvhost({"-h"}).out, result.out);
  EXPECT_EQ(RunCvhost({"help"}).out, result.out);
  std::size_t start = 0;
  while (start < result.out.size()) {
    // end is the position of the line feed, so end - start is the length of the line without it: a
    // line of 80 bytes passes and one of 81 fails. The next line starts one past the line feed.
    std::size_t end = result.out.find('\n', start);
    EXPECT_LE(end - start, 80u) << result.out.substr(start, end - start);
    start = end + 1;
  }
  RunResult version = RunCvhost({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // "cvhost MAJOR.MINOR.PATCH" and a line end.
  ASSERT_EQ(version.out.rfind("cvhost ", 0), 0u) << version.out;
  // "cvhost " is seven bytes long, and the ASSERT above has shown that the output starts with it,
  // so substr(7) is in range. The rest still holds the line end, which is why the permitted
  // characters include a line feed. "1.2.3\n", for instance, has two dots and nothing outside the
  // set.
  std::string number = version.out.substr(7);
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << number;
  EXPECT_EQ(number.find_first_not_of("0123456789.\n"), std::string::npos) << number;
  EXPECT_EQ(number.back(), '\n');
  EXPECT_EQ(RunCvhost({"-V"}).out, version.out);
}

// Holds `help COMMAND` and `COMMAND --help` to the same text and keeps the status table out of
// both, so the table has one place to maintain, the top-level help. `help help` has no page of its
// own and gives the top-level text. An unknown command after help is a usage error, status 1, with
// nothing on standard output.
TEST(CvhostHelp, HelpCommandShowsTheCommandsHelpAndTheExitStatusesStandOnce) {
  for (const char* command : {"check", "options", "import", "charsets"}) {
    SCOPED_TRACE(command);
    RunResult asked = RunCvhost({"help", command});
    EXPECT_EQ(asked.exitStatus, 0) << asked.err;
    EXPECT_EQ(asked.out, RunCvhost({command, "--help"}).out);
    EXPECT_THAT(asked.out, HasSubstr(std::string("cvhost ") + command));
    EXPECT_THAT(asked.out, Not(HasSubstr("Exit status")));
  }
  EXPECT_EQ(RunCvhost({"help", "help"}).out, RunCvhost({"--help"}).out);
  RunResult unknown = RunCvhost({"help", "frobnicate"});
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_EQ(unknown.out, "");
}

// The words are searched for one by one in each command's help, so their order and the layout
// around them are free. What is fixed is that each listed option, and each default written here,
// is mentioned somewhere in the text.
TEST(CvhostHelp, EachCommandDocumentsItsOptionsWithTheirDefaults) {
  struct Case {
    const char* command;
    std::vector<const char*> words;
  };
  // The import row counts 47 names and 46 sets. The same two numbers stand in the help text, in
  // the heading of the `charsets` table and in its JSON lines, which
  // ListsEveryCatalogueNameWithItsCodePage checks. A change to the catalogue has to be carried to
  // all of these.
  const std::vector<Case> cases = {
      {"check", {"FILE", "- is standard input", "--module", "CVHOST_MODULE", "--json"}},
      {"options", {"FILE", "--module", "--json", "cvhost flag"}},
      {"charsets", {"--json", "code page"}},
      {"import",
       {"--charset",
        "Default: auto",
        "utf-8",
        "47 names of the 46 character sets",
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
        "--output-dir",
        "-j,--jobs",
        "--strict",
        "-q,--quiet",
        "FILE..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Help is a successful answer, so it exits 0 although check, options and import are given no
    // file here, which without --help would be a usage error. The second run below adds the
    // operand x and still has to give the help, not an attempt to open x.
    RunResult result = RunCvhost({c.command, "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* word : c.words)
      EXPECT_THAT(result.out, HasSubstr(word));
    // -h anywhere after the command gives the same text.
    EXPECT_EQ(RunCvhost({c.command, "x", "-h"}).out, result.out);
  }
}

// One bad command line. message is a part of what standard error has to hold, not the full text,
// so the wording around it may change without touching the table. An empty arguments vector runs
// cvhost with no arguments at all.
struct UsageCase {
  std::vector<std::string> arguments;
  const char* message;
};

// Every row gets the same four checks: status 1, the row's message, a pointer to --help and an
// empty standard output. The last one matters for callers that redirect the output, since a usage
// error must not leave half a result there.
TEST(CvhostUsage, BadCommandLinesExitOneWithAMessageAndNoOutput) {
  // A sample that exists, so that a row fails for its command line and not for its input. With a
  // path that cannot be opened, a mistake that went unnoticed would end in status 2 and hide which
  // check was missed.
  const std::string text = SamplePath("crlf.txt");
  // Some rows mark a border. 99999999999 does not fit in 32 bits and gets the "whole number"
  // message, while -1 and -2 are read as numbers and then fail the range. -o with --output counts
  // as one option given twice. --no-options refuses --charset auto too, although auto is the
  // default, because it is the presence of the option that counts. Two inputs called crlf.txt
  // collide in --output-dir since the output takes the input's base name.
  const std::vector<UsageCase> cases = {
      {{}, "no command"},
      {{"frobnicate", text}, "unknown command 'frobnicate'"},
      {{"check"}, "at least one file"},
      {{"import"}, "import needs at least one file"},
      {{"options", text, text}, "exactly one file"},
      {{"import", text, "--output-dir", "d", "-o", "x"}, "--output-dir and -o"},
      {{"import", "-", "--output-dir", "d"}, "standard input has no name"},
      {{"import", text, text, "--output-dir", "d"}, "would both be written to d/crlf.txt"},
      {{"import", text, "-j", "0", "--output-dir", "d"}, "--jobs: must be 1 or more, not 0"},
      {{"import", text, "--output-dir", ""}, "needs a directory"},
      {{"import", text, "--bogus"}, "unknown option '--bogus'"},
      {{"import", text, "--format", "xml"}, "--format: must be one of text, trace, summary"},
      {{"import", text, "--format"}, "--format"},
      {{"import", text, "--platform", "Amiga"},
       "--platform: must be one of PC, Macintosh, MACTEL, not 'Amiga'"},
      {{"import", text, "--spaces-to-tab", "three"}, "whole number"},
      {{"import", text, "--spaces-to-tab", "0"}, "--spaces-to-tab: must be 1 or more, not 0"},
      {{"import", text, "--spaces-to-tab", "-2"}, "must be 1 or more"},
      {{"import", text, "--dictionary", "99999999999"}, "whole number"},
      {{"import", text, "--dictionary", "-1"}, "--dictionary: must be 0 or more, not -1"},
      {{"import", text, "--positions", "words"}, "--positions: must be one of bytes, units"},
      {{"import", text, "--line-ends", "nl"}, "--line-ends: must be one of lf, cr, crlf"},
      {{"import", text, "--force=yes"}, "'--force' takes no value"},
      {{"import", text, "--quiet=yes"}, "'--quiet' takes no value"},
      {{"import", text, "-q", "--quiet"}, "may be given only once"},
      {{"import", text, "--force", "--force"}, "--force may be given only once"},
      {{"import", text, "--format", "text", "--format", "trace"},
       "--format may be given only once"},
      {{"import", text, "-o", "a", "--output", "b"}, "may be given only once"},
      {{"import", text, "--charset", "EBCDIC"}, "unknown charset 'EBCDIC'; 'cvhost charsets'"},
      {{"options", text, "--force"}, "option '--force' does not apply to 'options'"},
      {{"check", text, "--charset", "ANSI"}, "does not apply to 'check'"},
      {{"import", text, "--no-options", "--charset", "ANSI"}, "--no-options"},
      {{"import", text, "--no-options", "--charset", "auto"}, "--no-options"},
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

// Runs an import for each spelling and reads the result back from the summary's options, so what
// is tested is the value that reached the reader's preference and not just the lookup of the name.
// The unknown names at the end must be usage errors, status 1.
TEST(CvhostCharsets, UsualNamesSelectTheirCatalogueEntryInAnyCase) {
  struct Case {
    const char* given;
    const char* catalogue;
    const char* platform;  // what the name sets, or null when it sets none
  };
  // The expected texts ShiftJis and ShiftJIS differ only in case, and the comparison below tells
  // them apart: shift_jis and SJIS must give the first, ShiftJIS the second. A lookup that folds
  // case without further care would mix them up. utf-16le and UTF-16BE share one catalogue entry
  // and differ in the platform they set, which carries the byte order.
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
      // Preference 1000 holds the character set and 2000 the platform. Both strings start empty,
      // so a summary that lacks the preference fails the comparison below with an empty text.
      if (option["id"] == 1000) set = option["value"];
      if (option["id"] == 2000) platform = option["value"];
    }
    EXPECT_EQ(set, c.catalogue);
    // A null platform means that the name makes no promise about it, so whatever the summary shows
    // for preference 2000 is left unchecked for that row.
    if (c.platform != nullptr) {
      EXPECT_EQ(platform, c.platform);
    }
  }
  // Plain utf-16 is refused although utf-16le and utf-16be are accepted: it names no byte order.
  // The empty string and "-" are refused as well and do not fall back to the default.
  for (const char* unknown : {"EBCDIC", "utf-32", "", "-", "utf-16"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(RunCvhost({"import", SamplePath("crlf.txt"), "--charset", unknown}).exitStatus, 1);
  }
}

// Compares the two forms of the list with each other: the JSON lines give the names, and each name
// must then open a row of the table. Some entries are also checked by position (0, 2, 25 and 33),
// so a catalogue whose order changes needs new numbers here.
TEST(CvhostCharsets, ListsEveryCatalogueNameWithItsCodePage) {
  RunResult table = RunCvhost({"charsets"});
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("46 character sets under 47 names"));
  EXPECT_THAT(table.out, ::testing::ContainsRegex("\nANSI +0 +27 \\(ANSI\\)"));
  EXPECT_THAT(table.out, ::testing::ContainsRegex("\nShiftJIS 90ms +6 +33 "));
  RunResult lines = RunCvhost({"charsets", "--json"});
  EXPECT_EQ(lines.exitStatus, 0) << lines.err;
  std::vector<nlohmann::json> entries = ParseJsonLines(lines.out);
  // An ASSERT, because the checks below index up to entry 33, which must exist before they run.
  ASSERT_EQ(entries.size(), 47u);
  std::set<int> indices;
  for (const nlohmann::json& entry : entries) {
    indices.insert(entry["index"].get<int>());
    // The line feed before the name and the space after it tie the match to the start of a row.
    // Without them "ANSI" would also be found inside the "(ANSI)" of another column, and a missing
    // row could go unnoticed.
    std::string line(1, '\n');
    line += entry["name"].get<std::string>();
    line += ' ';
    EXPECT_THAT(table.out, HasSubstr(line));
  }
  // There are 47 entries but 46 distinct indices, so exactly one index is listed under two names.
  // The set drops that duplicate.
  EXPECT_EQ(indices.size(), 46u);
  EXPECT_EQ(entries[2]["name"], "Unicode UTF8");
  EXPECT_EQ(entries[2]["codePage"], 54);
  EXPECT_THAT(entries[2]["aliases"], ::testing::Contains("utf-8"));
  // Which converter decodes each, or why none does.
#if defined(_WIN32)
  EXPECT_EQ(entries[0]["converter"], "Windows code page 1252");
#else
  // The converter depends on the platform: Windows uses its own code pages, the other platforms
  // iconv. The entries checked after this one expect the same text on both, since one has a table
  // of cvhost's own and the other has no converter.
  EXPECT_EQ(entries[0]["converter"], "iconv CP1252");
#endif
  EXPECT_EQ(entries[25]["name"], "Macintosh Croatian");
  EXPECT_EQ(entries[25]["converter"], "table MacCroatian (Perl Encode)");
  EXPECT_EQ(entries[33]["name"], "Macintosh Greek SharedCaps");
  EXPECT_THAT(entries[33]["converter"].get<std::string>(), HasSubstr("none: no published table"));
  EXPECT_THAT(table.out, HasSubstr("gbk, cp936, windows-936: selects GB18030, decoded by "));
}

// The text of preference `id` in a summary's options, or empty.
std::string SummaryOption(const std::string& summaryJson, unsigned id) {
  const nlohmann::json parsed = nlohmann::json::parse(summaryJson);
  for (const nlohmann::json& option : parsed["options"]) {
    // Preferences whose value is not a string are passed over, as an id need not be unique: 3000
    // belongs to an enumeration and to an integer. The first match wins, and a caller that asks
    // for an id that is absent gets an empty string, which differs from any set name it compares
    // with.
    if (option["id"] == id && option["value"].is_string()) return option["value"];
  }
  return std::string();
}

// The default (auto) reads each file in the set it detects, the text as with that set named,
// and says on standard error only what is not obvious; the summary says how it chose, the
// trace's first line what it chose where it chose a set, and `check` names the set.
TEST(CvhostCharsets, TheDefaultReadsEachFileInTheSetItDetects) {
  // Owns the input files written below. The cases hold their paths, so the directory has to
  // outlive the loop over them.
  TemporaryDirectory directory;
  auto write = [&directory](const char* name, const std::string& bytes) {
    WriteFile(directory.File(name), bytes);
    return directory.File(name);
  };
  // "Не удалось открыть файл для чтения." in KOI8-R.
  const std::string koi8 =
      write("koi8.txt",
            "\xee\xc5 \xd5\xc4\xc1\xcc\xcf\xd3\xd8 \xcf\xd4\xcb\xd2\xd9\xd4\xd8 "
            "\xc6\xc1\xca\xcc \xc4\xcc\xd1 \xde\xd4\xc5\xce\xc9\xd1.\n");
  // "لا يمكن فتح الملف" in ISO 8859-6, whose runs say code page 54 as Unicode's do.
  const std::string asmo =
      write("asmo.txt", "\xe4\xc7 \xea\xe5\xe3\xe6 \xe1\xca\xcd \xc7\xe4\xe5\xe4\xe1\n");
  // "ファイルを開けません。" in EUC-JP, which the catalogue lacks, and in Shift-JIS.
  const std::string eucJp = write("euc-jp.txt",
                                  "\xa5\xd5\xa5\xa1\xa5\xa4\xa5\xeb\xa4\xf2\xb3\xab\xa4\xb1\xa4\xde"
                                  "\xa4\xbb\xa4\xf3\xa1\xa3\n");
  const std::string shiftJis = write("shift-jis.txt",
                                     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf"
                                     "\x82\xdc\x82\xb9\x82\xf1\x81\x42\n");
  // "Το αρχείο δεν βρέθηκε." in code page 1253.
  const std::string greek =
      write("greek.txt",
            "\xd4\xef \xe1\xf1\xf7\xe5\xdf\xef \xe4\xe5\xed \xe2\xf1\xdd\xe8\xe7\xea\xe5.\n");
  const std::string ascii = write("ascii.txt", "plain words\r\n");
  // One round of "café crème\r\n" is 14 bytes, as é and è take two each. The loop stops after 7143
  // rounds, at 100002 bytes, so the FF appended for late-byte.txt sits at offset 100002. That is
  // the number the expected message quotes; a different filler text changes it.
  std::string longUtf8;
  while (longUtf8.size() < 100000)
    longUtf8 += "caf\xc3\xa9 cr\xc3\xa8me\r\n";
  // UTF-8 with one byte amiss far in: read as UTF-8, which garbles nothing but that byte.
  const std::string lateByte = write("late-byte.txt", longUtf8 + "\xff\r\n");
  // One input and the four places where the choice shows: preference 1000, the summary's account
  // of it, standard error and the first line of the trace. detection and said are matched as parts
  // of the output, so most rows end before the confidence figure and do not depend on its exact
  // value.
  struct Case {
    std::string file;
    const char* set;        // the text of preference 1000
    const char* detection;  // how the summary says it was chosen
    const char* said;       // what standard error says, or nothing
    bool chosen;            // cvhost set the character set: the trace says so
  };
  // In the last three rows chosen is false, and preference 1000 keeps the reader's default, ANSI,
  // whatever the detection says. The file with a byte-order mark shows the difference best: the
  // summary calls it UTF-8 because of the mark, yet the preference still reads ANSI, since the
  // mark decides without it.
  const std::vector<Case> cases = {
      {SamplePath("utf8.txt"), "Unicode UTF8", "Unicode UTF8 (well-formed UTF-8)", "", true},
      {SamplePath("ansi.txt"), "ANSI", "ANSI (detected, ", "read as ANSI (detected, ", true},
      {koi8, "Koi8 Russian", "Koi8 Russian (detected, ", "read as Koi8 Russian (detected, ", true},
      {asmo, "csASMOArabic", "csASMOArabic (detected, ", "read as csASMOArabic (detected, ", true},
      {shiftJis, "ShiftJis", "ShiftJis (detected, ", "read as ShiftJis (detected, ", true},
      {greek, "Windows Greek", "Windows Greek (detected, ", "read as Windows Greek", true},
      {lateByte, "Unicode UTF8", "Unicode UTF8 (detected, ",
       "read as Unicode UTF8 (detected, 1.00): it has no byte-order mark and is not well-formed "
       "UTF-8 (an ill-formed sequence at byte 100002)",
       true},
      {eucJp, "ANSI", "ANSI (looks like EUC-JP, which the reader cannot import)",
       "looks like EUC-JP, which the reader cannot import; read as ANSI", false},
      {ascii, "ANSI", "ASCII (only ASCII)", "", false},
      {SamplePath("utf8-bom.txt"), "ANSI", "Unicode UTF8 (byte-order mark)", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RunResult automatic = RunCvhost({"import", c.file});
    EXPECT_EQ(automatic.exitStatus, 0) << automatic.err;
    // An empty text stands for silence and is checked as such. HasSubstr("") would match any
    // output, so without this branch a row that expects no message could never fail.
    if (*c.said == '\0') {
      EXPECT_EQ(automatic.err, "");
    } else {
      EXPECT_THAT(automatic.err, HasSubstr(c.said));
      // Exactly one line feed: a note about the character set takes one line per file.
      EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
    }
    // Naming auto must give the same text as leaving the option out. The runs that follow rely on
    // this and use the short form.
    EXPECT_EQ(RunCvhost({"import", c.file, "--charset", "auto"}).out, automatic.out);
    RunResult summary = RunCvhost({"import", c.file, "--format", "summary", "--json"});
    ASSERT_EQ(summary.exitStatus, 0) << summary.err;
    EXPECT_EQ(SummaryOption(summary.out, 1000), c.set);
    const nlohmann::json parsed = nlohmann::json::parse(summary.out);
    EXPECT_THAT(parsed["charset"]["detection"].get<std::string>(), HasSubstr(c.detection));
    EXPECT_THAT(RunCvhost({"import", c.file, "--format", "summary"}).out,
                HasSubstr("\ncharset:          " + std::string(c.detection)));
    // The text is the same as with that set named.
    if (c.chosen) {
      // Only for a set that cvhost chose can its name be given back and the same text be expected
      // by that reasoning. Where it set nothing, c.set is just the reader's default and says
      // little about how the text was read.
      EXPECT_EQ(automatic.out, RunCvhost({"import", c.file, "--charset", c.set}).out);
    }
    const std::vector<nlohmann::json> trace =
        ParseJsonLines(RunCvhost({"import", c.file, "--format", "trace"}).out);
    // trace[0] is read next, so an empty trace has to stop the test here.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].contains("charset"), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(trace[0]["charset"]["name"], c.set);
    }
  }
  // The text the detected set decodes is the text.
  EXPECT_EQ(
      RunCvhost({"import", koi8}).out,
      "\xd0\x9d\xd0\xb5 \xd1\x83\xd0\xb4\xd0\xb0\xd0\xbb\xd0\xbe\xd1\x81\xd1\x8c "
      "\xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b\xd1\x82\xd1\x8c \xd1\x84\xd0\xb0\xd0\xb9"
      "\xd0\xbb \xd0\xb4\xd0\xbb\xd1\x8f \xd1\x87\xd1\x82\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f.\n");
  EXPECT_THAT(RunCvhost({"import", asmo}).out, StartsWith("\xd9\x84\xd8\xa7 "));
  // A set named is read as named, with no detection in the summary or the trace.
  const RunResult named = RunCvhost({"import", koi8, "--charset", "ANSI", "--format", "summary"});
  // The line feed in front limits the search to a row that begins with "charset:". The word itself
  // may occur elsewhere in the summary.
  EXPECT_THAT(named.out, Not(HasSubstr("\ncharset:")));
  EXPECT_FALSE(
      ParseJsonLines(RunCvhost({"import", koi8, "--charset", "koi8-r", "--format", "trace"}).out)[0]
          .contains("charset"));

  // UTF-16 without a mark, which recognition refuses: --force reads it in the byte order its
  // zero bytes show, unless --platform says the other.
  const std::string utf16 = write("utf16le.txt", std::string("\x3f\x04\x40\x04\r\0\n\0", 8));
  // The file holds the units 043F 0440 000D 000A in little-endian order. Its length, 8, is passed
  // explicitly because the zero bytes would otherwise end the string early. The expected text is
  // D0 BF D1 80, the UTF-8 of the two letters, and one line feed, as CR LF becomes LF by default.
  const RunResult forced = RunCvhost({"import", utf16, "--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(forced.out, "\xd0\xbf\xd1\x80\n");
  EXPECT_THAT(forced.err,
              HasSubstr("read as Unicode UTF16 little-endian (detected by its zero bytes)"));
  // An explicit platform wins over the detected byte order: the import still succeeds and only the
  // note on standard error reports the contradiction. MACTEL, in the run after this one, reads
  // little-endian units and so gives the right text, where Macintosh does not.
  const RunResult contradicted = RunCvhost({"import", utf16, "--force", "--platform", "Macintosh"});
  EXPECT_EQ(contradicted.exitStatus, 0) << contradicted.err;
  EXPECT_THAT(contradicted.err, HasSubstr("which --platform Macintosh does not read"));
  EXPECT_EQ(RunCvhost({"import", utf16, "--force", "--platform", "MACTEL"}).out,
            "\xd0\xbf\xd1\x80\n");
}

// The line and the JSON form of `check` must name the same set for the same file. The second JSON
// answer is for a file that is refused as text, and there the charset key has to be absent, not
// null, so a reader of the JSON can test for the key.
TEST(CvhostCheck, NamesTheCharacterSetAlsoInJson) {
  TemporaryDirectory directory;
  const std::string greek = directory.File("greek.txt");
  // "Το αρχείο δεν βρέθηκε." in code page 1253.
  WriteFile(greek,
            "\xd4\xef \xe1\xf1\xf7\xe5\xdf\xef \xe4\xe5\xed \xe2\xf1\xdd\xe8\xe7\xea\xe5.\n");
  RunResult line = RunCvhost({"check", greek, SamplePath("utf8.txt")});
  EXPECT_EQ(line.exitStatus, 0) << line.err;
  EXPECT_THAT(line.out, StartsWith(greek + ": text, Windows Greek (detected, "));
  EXPECT_THAT(line.out, HasSubstr("utf8.txt: text, Unicode UTF8 (well-formed UTF-8)\n"));
  EXPECT_EQ(line.err, "");
  RunResult json = RunCvhost({"check", "--json", greek, SamplePath("figure.eps")});
  const std::vector<nlohmann::json> answers = ParseJsonLines(json.out);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["charset"], "Windows Greek");
  // The confidence is a share between 0 and 1. The test asks for more than one half and does not
  // fix the figure, so that a change in the scoring does not break it while the set stays clearly
  // ahead.
  EXPECT_GT(answers[0]["confidence"].get<double>(), 0.5);
  EXPECT_LE(answers[0]["confidence"].get<double>(), 1.0);
  EXPECT_TRUE(answers[0]["lacking"].is_null());
  EXPECT_TRUE(answers[0]["close"].is_array());
  // A file that is not text has no character set.
  EXPECT_FALSE(answers[1].contains("charset"));
}

// The character set of an import without --charset (auto): a byte-order mark decides, else
// text that is well-formed UTF-8 all through and goes beyond ASCII is read as UTF-8, else the
// reader's default, ANSI; standard error says only what is not obvious, and so do the notes on
// a name that a mark contradicts and on "Unicode". The summary shows the preference set.
TEST(CvhostCharsets, TheDefaultNeverGarblesAndSaysOnlyWhatIsNotObvious) {
  // Holds the inputs that are not among the samples. They are written once and shared by the rows
  // of the table, and each row only reads them.
  TemporaryDirectory directory;
  std::string longUtf8;
  while (longUtf8.size() < 100000)
    longUtf8 += "caf\xc3\xa9 cr\xc3\xa8me\r\n";
  WriteFile(directory.File("long-utf8.txt"), longUtf8);
  WriteFile(directory.File("late-byte.txt"), longUtf8 + "\xff\r\n");  // beyond 64 KiB
  // The text before E2 is 16 bytes long, with é counted as two, so the cut sequence starts at
  // offset 16. The expected message in the table quotes that number. The third byte of the
  // sequence is left off on purpose, so the fault is at the very end of the file.
  WriteFile(directory.File("cut.txt"), "caf\xc3\xa9 and a cut \xe2\x82");
  // The reader drops the form feed before the text is decoded: what is left is UTF-8.
  WriteFile(directory.File("control-inside.txt"), "caf\xc3\x0c\xa9 na\xc3\xafve\n");
  // "пр\r\n": the high bytes 04 are control bytes that recognition refuses.
  WriteFile(directory.File("utf16le-no-mark.txt"), std::string("\x3f\x04\x40\x04\r\0\n\0", 8));
  // Looks among the samples first and in the temporary directory second, so the table can give
  // bare names for both. A file written above must not have the name of a sample, or the sample
  // would be used in its place.
  auto file = [&directory](const char* name) {
    std::string sample = SamplePath(name);
    return std::filesystem::exists(sample) ? sample : directory.File(name);
  };
  // An empty said means that standard error must stay empty. Otherwise the listed parts must all
  // stand in a single line, in whatever order.
  struct Case {
    const char* file;
    std::vector<std::string> options;
    const char* set;                // the text of preference 1000 in the summary
    std::vector<const char*> said;  // what standard error says, or nothing
  };
  // The rows fall into groups: no --charset or auto, where cvhost chooses; a name that agrees with
  // the file; a name that the file contradicts, where the import goes ahead and a note is written;
  // and last the same contradictions with -q, which must change the notes and not the set.
  const std::vector<Case> cases = {
      {"utf8.txt", {}, "Unicode UTF8", {}},
      {"utf8.txt", {"--charset", "auto"}, "Unicode UTF8", {}},
      {"long-utf8.txt", {}, "Unicode UTF8", {}},
      // One byte amiss far in: UTF-8 all the same, detected.
      {"late-byte.txt",
       {},
       "Unicode UTF8",
       {"read as Unicode UTF8 (detected", "ill-formed sequence at byte 100002", "--charset"}},
      {"ansi.txt",
       {"--charset", "AUTO"},
       "ANSI",
       {"read as ANSI", "ill-formed sequence at byte 3"}},
      // Cut short at the end: not well-formed, but the best reading.
      {"cut.txt",
       {},
       "Unicode UTF8",
       {"read as Unicode UTF8 (detected",
        "not well-formed UTF-8 (an ill-formed sequence at byte 16)"}},
      {"crlf.txt", {}, "ANSI", {}},      // ASCII reads alike either way
      {"utf8-bom.txt", {}, "ANSI", {}},  // the mark decides
      {"utf16be-bom.txt", {}, "ANSI", {}},
      {"ansi.txt", {"--charset", "ANSI"}, "ANSI", {}},  // the framework's default, asked for
      {"utf8.txt", {"--charset", "cp1252"}, "ANSI", {"looks like UTF-8", "--charset utf-8"}},
      {"ansi.txt",
       {"--charset", "Unicode"},
       "Unicode",
       {"--charset Unicode matches no catalogue name", "as ANSI", "--charset utf-8"}},
      {"utf16le-bom.txt",
       {"--charset", "utf-16be"},
       "Unicode UTF16",
       {"byte-order mark of UTF-16 little-endian", "reads it as UTF-16 big-endian"}},
      {"utf16le-bom.txt",
       {"--charset", "utf-8"},
       "Unicode UTF8",
       {"byte-order mark of UTF-16 little-endian", "reads it as UTF-8"}},
      {"utf8-bom.txt",
       {"--charset", "utf-16le"},
       "Unicode UTF16",
       {"byte-order mark of UTF-8", "reads it as UTF-16 little-endian"}},
      {"utf8-bom.txt",
       {"--charset", "ShiftJIS"},
       "ShiftJIS",
       {"byte-order mark of UTF-8, which decides over --charset ShiftJIS"}},
      {"utf16le-bom.txt", {"--charset", "utf-16le"}, "Unicode UTF16", {}},
      {"utf8-bom.txt", {"--charset", "utf-8"}, "Unicode UTF8", {}},
      // Notes and hints are silenced by -q.
      {"late-byte.txt", {"-q"}, "Unicode UTF8", {}},
      {"ansi.txt", {"--charset", "Unicode", "--quiet"}, "Unicode", {}},
      {"utf16le-bom.txt", {"--charset", "utf-16be", "-q"}, "Unicode UTF16", {}},
      {"utf8.txt", {"--charset", "ANSI", "-q"}, "ANSI", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + ::testing::PrintToString(c.options));
    // The vector serves two runs. The first gives the text and its messages; then the summary
    // options are added to the same vector for the second. This works because no row has a
    // --format of its own, which cvhost would refuse as given twice.
    std::vector<std::string> arguments = {"import", file(c.file)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult text = RunCvhost(arguments);
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    if (c.said.empty()) {
      EXPECT_EQ(text.err, "");
    } else {
      EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << text.err;
      for (const char* said : c.said)
        EXPECT_THAT(text.err, HasSubstr(said));
    }
    arguments.insert(arguments.end(), {"--format", "summary", "--json"});
    RunResult summary = RunCvhost(arguments);
    ASSERT_EQ(summary.exitStatus, 0) << summary.err;
    EXPECT_EQ(SummaryOption(summary.out, 1000), c.set);
  }
  // What the default chose is what the trace's run says, and the text as --charset utf-8 has it.
  RunResult trace = RunCvhost({"import", file("long-utf8.txt"), "--format", "trace"});
  ASSERT_EQ(trace.exitStatus, 0) << trace.err;
  // These two fields of a run are what the reader reports once preference 1000 is Unicode UTF8, so
  // the choice is seen in the events and not only in the options that cvhost set.
  EXPECT_THAT(trace.out, HasSubstr("\"encoding\":0,\"isUnicode\":1"));
  EXPECT_EQ(RunCvhost({"import", file("long-utf8.txt")}).out,
            RunCvhost({"import", file("long-utf8.txt"), "--charset", "utf-8"}).out);
  // Recognition refuses UTF-16 without a mark whatever --charset says; the message says so, and
  // --force imports it as the option says.
  RunResult refused = RunCvhost({"import", file("utf16le-no-mark.txt"), "--charset", "utf-16le"});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_THAT(refused.err,
              HasSubstr("text in UTF-16 without a byte-order mark is refused by recognition"));
  EXPECT_THAT(refused.err, HasSubstr("--force imports it"));
  // The same command as the refused one with --force added, so the different status comes from
  // that option alone. With little-endian units the bytes give the same two letters as in the
  // detection test.
  RunResult forced =
      RunCvhost({"import", file("utf16le-no-mark.txt"), "--charset", "utf-16le", "--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(forced.out, "\xd0\xbf\xd1\x80\n");
  // -q never silences an error.
  RunResult missing = RunCvhost({"import", directory.File("absent.txt"), "-q"});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_THAT(missing.err, HasSubstr("absent.txt"));
}

// "Unicode" is one of the values the offered character-set list holds; no catalogue name
// matches it, so it imports as entry 0, "ANSI", does.
TEST(CvhostUsage, CharsetUnicodeSelectsTheFirstEntry) {
  // The Shift-JIS sample is used because its bytes read differently as ANSI and as Shift-JIS. The
  // last comparison proves that for this file; without it, equal outputs for Unicode and ANSI
  // would also come from a text that reads alike in every set.
  RunResult unicode = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "Unicode"});
  RunResult ansi = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "ANSI"});
  RunResult shiftJis = RunCvhost({"import", SamplePath("shift-jis.txt"), "--charset", "ShiftJIS"});
  EXPECT_EQ(unicode.exitStatus, 0) << unicode.err;
  EXPECT_EQ(unicode.out, ansi.out);
  EXPECT_NE(unicode.out, shiftJis.out);
}

// The version after a command too, as the manual page says.
TEST(CvhostHelp, EveryCommandTakesTheVersionFlag) {
  // The output of the plain flag is the reference for all the rows. Its beginning is checked
  // first, as otherwise seven empty outputs would agree with an empty reference.
  const std::string version = RunCvhost({"--version"}).out;
  ASSERT_THAT(version, ::testing::StartsWith("cvhost "));
  // `import -V` and `check -V` have no file, which would otherwise be a usage error, and `help -V`
  // and `-V import` put the flag around a command that would do something else. The version has to
  // win in each of them, with status 0.
  for (std::vector<std::string> arguments :
       std::vector<std::vector<std::string>>{{"import", "-V"},
                                             {"import", SamplePath("crlf.txt"), "--version"},
                                             {"check", "-V"},
                                             {"options", "--version"},
                                             {"charsets", "-V"},
                                             {"help", "-V"},
                                             {"-V", "import"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, version);
    EXPECT_EQ(result.err, "");
  }
}

// Checks two freedoms of the command line at once: an option with its value may stand before the
// command, and --format=trace means the same as --format trace. The search for the canRead event
// at the end makes sure that what was compared is a trace and not two equal but wrong outputs.
TEST(CvhostUsage, OptionsMayComeBeforeTheCommandAndTakeEqualsValues) {
  RunResult spaced = RunCvhost({"--format", "trace", "import", SamplePath("crlf.txt")});
  RunResult joined = RunCvhost({"import", "--format=trace", SamplePath("crlf.txt")});
  EXPECT_EQ(spaced.exitStatus, 0) << spaced.err;
  EXPECT_EQ(spaced.out, joined.out);
  EXPECT_THAT(spaced.out, HasSubstr("\"event\":\"canRead\""));
}

// Opening the input is held to one behaviour in the three commands that take a file: status 2,
// with the path in quotes and the system's own reason for the failure.
TEST(CvhostFiles, MissingFileExitsTwoNamingFileAndReason) {
  for (const char* command : {"import", "options", "check"}) {
    SCOPED_TRACE(command);
    RunResult result = RunCvhost({command, "/nonexistent/input.txt"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("'/nonexistent/input.txt'"));
    EXPECT_THAT(result.err, HasSubstr("No such file or directory"));
  }
}

// A directory can be opened on some systems and fails only when it is read. Either way it has to
// be reported as an input that cannot be used, with nothing on standard output.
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
  // Mode 0 takes the read permission from everyone, the owner included. The ASSERT is needed
  // because a chmod that failed would leave a readable file, and the import would then rightly
  // succeed.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  RunOptions options;
  options.unprivileged = true;  // root reads any file
  RunResult result = RunCvhost({"import", path}, options);
  // 126 here means that the child could not give up its privileges, so cvhost was never run as
  // intended. The test is skipped, since as root the file would be readable in spite of its mode.
  if (result.exitStatus == 126) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("Permission denied"));
  EXPECT_EQ(result.out, "");
}

// Puts the file that cannot be opened between two others, so the answer for figure.eps shows that
// the run went on. The status is 2 although the last file is not text, which alone would give 3.
TEST(CvhostFiles, CheckReportsTheOtherFilesAndExitsTwoForAnUnopenableOne) {
  RunResult result =
      RunCvhost({"check", SamplePath("crlf.txt"), "/nonexistent/a.txt", SamplePath("figure.eps")});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, SamplePath("crlf.txt") + ": text, ASCII (only ASCII)\n" +
                            SamplePath("figure.eps") +
                            ": not text (PostScript with a bounding box: '%!PS-Adobe-' at offset "
                            "0, '%%BoundingBox:' at offset 24)\n");
  EXPECT_THAT(result.err, HasSubstr("/nonexistent/a.txt"));
}

TEST(CvhostModule, WrongModulePathsAreOneLineErrors) {
  // environment is the value of CVHOST_MODULE for the run. With nullopt the test adds nothing to
  // the child's environment, and the module comes from the arguments.
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> environment;
    const char* message;
  };
  const std::string text = SamplePath("crlf.txt");
  // The rows go through the stages of loading: a path that does not exist, the same from the
  // environment variable, a file that exists but is no module, and a module that loads but does
  // not export GetReader.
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
    // The first line feed has to be the last byte, which means one line that is properly ended.
    // The check above this one already requires a message, so an empty standard error does not get
    // by.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CvhostModule, ModuleOptionWinsOverTheEnvironment) {
  // The variable points to a module that cannot be loaded, so status 0 is possible only if
  // --module is preferred. The second part turns this round: with no option, a valid path in the
  // variable is enough.
  RunOptions options;
  options.environment["CVHOST_MODULE"] = "/nonexistent/from-env.cvrd";
  RunResult result =
      RunCvhost({"check", SamplePath("crlf.txt"), "--module", CV_MODULE_PATH}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, SamplePath("crlf.txt") + ": text, ASCII (only ASCII)\n");

  options.environment["CVHOST_MODULE"] = CV_MODULE_PATH;
  EXPECT_EQ(RunCvhost({"check", SamplePath("crlf.txt")}, options).exitStatus, 0);
}

// The module loads and has its entry point, so this is no longer a module that cannot be used,
// status 2. It counts as a failure of the reader, status 4.
TEST(CvhostModule, GetReaderWithoutAReaderExitsFour) {
  RunResult result =
      RunCvhost({"import", SamplePath("crlf.txt"), "--module", FakeModule("null_reader")});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_THAT(result.err, HasSubstr("GetReader returned no reader"));
}

// Three kinds of input that recognition refuses: binary data, PostScript and a DXF drawing. The
// refusal has to mention --force, the way to import the file anyway. The forced run uses --raw, so
// its output is the stored bytes and does not depend on how they would be decoded.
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

// A failure in the middle of an import, with output already under way. On standard output the text
// that came before the error stays, unlike with -o, where FailedImportLeavesNoFileAndKeepsAnOldOne
// expects no trace of the run.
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
  // The trace is closed by an end event even when the import fails, and the event carries the
  // reader's code. A program that reads the trace can thus tell a failed import from output that
  // was cut off.
  EXPECT_EQ(events.back(), nlohmann::json::parse(R"({"event":"end","errorCode":4})"));
}

// The summary takes a story's size from its stream and reads no text, so only the text and the
// trace see the failing reads.
TEST(CvhostReaderFailure, AStoryStreamThatFailsToReadIsAReaderFailure) {
  for (const char* format : {"text", "trace"}) {
    SCOPED_TRACE(format);
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "--format", format, "--module",
                                  FakeModule("broken_story")});
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_THAT(result.err, HasSubstr("cvhost: a child story's text stream reported a read error"));
  }
}

TEST(CvhostReaderFailure, OptionsTheReaderDoesNotOfferAreReported) {
  // This module's reader has no preference 1000, which --charset ANSI needs. The import must stop
  // with status 4 and not go on with the option ignored, or the user would get text read in
  // another set than the one asked for.
  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "--charset", "ANSI", "--module",
                                FakeModule("failing_reader")});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_THAT(result.err, HasSubstr("offers no enumeration preference 1000"));
}

// Uses two targets because they can go wrong in different ways: for a new name the file must not
// appear, and for an existing one the earlier content must survive. Each is tried with all three
// formats, since each format writes its output by its own route.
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
  // Lists the whole directory, so a temporary file left beside the target is caught too, which the
  // two checks above would not see.
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"old.txt"});

  // Refused input and a missing input leave nothing either.
  EXPECT_EQ(RunCvhost({"import", SamplePath("binary.bin"), "-o", fresh}).exitStatus, 3);
  EXPECT_EQ(RunCvhost({"import", "/nonexistent", "-o", fresh}).exitStatus, 2);
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"old.txt"});
}

TEST(CvhostOutputFile, SuccessfulImportReplacesTheFileWithTheFullOutput) {
  TemporaryDirectory directory;
  std::string target = directory.File("out.txt");
  // The old content is longer than the new on purpose. If the import wrote over the old file
  // without cutting it short, the end of this line would remain, and the comparison with standard
  // output would fail.
  WriteFile(target, "earlier output that is longer than the new one\n");
  RunResult toStdout = RunCvhost({"import", SamplePath("utf8-bom.txt")});
  RunResult toFile = RunCvhost({"import", SamplePath("utf8-bom.txt"), "-o", target});
  EXPECT_EQ(toFile.exitStatus, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(target), toStdout.out);
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // 0044 is the read permission for group and others. With the common umask 022 the mode is 0644,
  // and 0644 & 0044 is 0044; a file left at 0600 gives 0 and fails. One of the two bits is enough
  // to pass.
  EXPECT_NE(info.st_mode & 0044, 0u) << "the file gets the usual mode, not mkstemp's 0600";
}

// Covers targets that fail at different moments: a directory and a missing parent before any text
// can be written, and a full device only when the output is written out. All of them give status
// 2.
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
  // Asked after the import: /dev/null must still be a character device. Had the output been moved
  // into place by a rename, as suits an ordinary file, a regular file would stand there now.
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  // /dev/full accepts the open and fails each write with ENOSPC. The error therefore shows up only
  // when buffered output is flushed, and cvhost has to notice it there and not report success.
  RunResult full = RunCvhost({"import", SamplePath("crlf.txt"), "-o", "/dev/full"});
  EXPECT_EQ(full.exitStatus, 2);
  EXPECT_THAT(full.err, HasSubstr("No space left on device"));
}

TEST(CvhostCheck, OneLinePerFileAndExitThreeWhenAnyIsNotText) {
  // Each text file with the character set it is in.
  const std::vector<std::pair<std::string, std::string>> text = {
      {"utf8.txt", "Unicode UTF8 (well-formed UTF-8)"},
      {"utf8-bom.txt", "Unicode UTF8 (byte-order mark)"},
      {"utf16le-bom.txt", "Unicode UTF16 little-endian (byte-order mark)"},
      {"utf16be-bom.txt", "Unicode UTF16 big-endian (byte-order mark)"},
      {"ansi.txt", "ANSI (detected, 1.00)"},
      {"shift-jis.txt", "ShiftJis (detected, 1.00)"},
      {"crlf.txt", "ASCII (only ASCII)"},
      {"classic-cr.txt", "ASCII (only ASCII)"},
      {"utf8-crlf.txt", "Unicode UTF8 (byte-order mark)"}};
  std::vector<std::string> notText = {"drawing.dxf", "figure.eps", "binary.bin"};
  // Grows through the three runs: first the text files, then the others, then --json. The order is
  // relied on below, where the position in this vector says which file an answer belongs to.
  std::vector<std::string> arguments = {"check"};
  std::string expected;
  for (const auto& [name, charset] : text) {
    arguments.push_back(SamplePath(name));
    expected += SamplePath(name) + ": text, " + charset + "\n";
  }
  RunResult allText = RunCvhost(arguments);
  EXPECT_EQ(allText.exitStatus, 0) << allText.err;
  EXPECT_EQ(allText.out, expected);

  for (const std::string& name : notText) {
    arguments.push_back(SamplePath(name));
    expected += SamplePath(name) + ": not text (";
  }
  RunResult mixed = RunCvhost(arguments);
  EXPECT_EQ(mixed.exitStatus, 3);
  for (const std::string& name : notText)
    EXPECT_THAT(mixed.out, HasSubstr(SamplePath(name) + ": not text ("));
  EXPECT_EQ(mixed.err, "");

  arguments.push_back("--json");
  RunResult json = RunCvhost(arguments);
  EXPECT_EQ(json.exitStatus, 3);
  std::vector<nlohmann::json> answers = ParseJsonLines(json.out);
  ASSERT_EQ(answers.size(), text.size() + notText.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // arguments[0] is the command, so the file of answer i is at i + 1, and --json at the end does
    // not shift it. The nine text files come before the three others, so text must be true for i
    // from 0 to 8 and false from 9 to 11.
    EXPECT_EQ(answers[i].at("file"), arguments[i + 1]);
    EXPECT_EQ(answers[i].at("text"), i < text.size());
  }
}

// The bar needs both conditions, a large input and a terminal on standard error, so the test takes
// away one at a time. The large file into a pipe and the small file on a terminal must each leave
// standard error empty.
TEST(CvhostProgress, BarOnlyForLargeImportsOnATerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "no terminal to give cvhost on Windows";
#endif
  TemporaryDirectory directory;
  std::string large = directory.File("large.txt");
  std::string line = "a line of text that repeats until the file passes eight mebibytes\r\n";
  std::string bytes;
  // 8u << 20 is 8388608 bytes. The loop runs while the size is equal to that as well, so the file
  // ends up larger than 8 MiB and does not sit on the threshold.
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

TEST(CvhostCheck, SaysWhichRuleRefusedAFileAlsoInJson) {
  // reason serves two forms of the answer: in parentheses in the text line, and as message in the
  // JSON. An empty reason means that the file is text, and jsonReason is then null.
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;         // in the text line; empty for text
    nlohmann::json jsonReason;  // null for text
  };
  // The numbers follow from the bytes. The backspace comes after 7 bytes of the first line and 6
  // of the second, so at 13. "abcdefgh\fijklmnop\f" has 2 controls in 18 bytes, 11.1 %; one in ten
  // is exactly 10 % and passes, so the limit itself is allowed. The two script lines before the
  // PostScript header are 10 bytes each, hence 20, and the header line takes 24 more, hence 44.
  const std::vector<Case> cases = {
      {"empty", "", "it is empty", {{"rule", "empty"}}},
      {"backspace",
       "a line\nand a \b there\n",
       "control byte 0x08 (backspace) at offset 13",
       {{"rule", "control"}, {"byte", 8}, {"name", "backspace"}, {"offset", 13}}},
      {"share",
       "abcdefgh\fijklmnop\f",
       "2 of its first 18 bytes are control bytes (11.1 %, over the limit of 10 %)",
       {{"rule", "control-share"}, {"count", 2}, {"sample", 18}, {"share", 11.111}, {"limit", 10}}},
      {"share at the limit", "abcd\fefghi", "", nullptr},
      {"postscript",
       "#!/bin/sh\ncat <<EOF\n%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\nEOF\n",
       "PostScript with a bounding box: '%!PS-Adobe-' at offset 20, '%%BoundingBox:' at offset 44",
       {{"rule", "postscript"}, {"headerOffset", 20}, {"boundingBoxOffset", 44}}},
      {"header only", "%!PS-Adobe-3.0\nno box\n", "", nullptr},
      {"dxf",
       "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n",
       "a DXF drawing: it starts with the groups 0 SECTION 2 HEADER 9",
       {{"rule", "dxf"}}},
  };
  TemporaryDirectory directory;
  std::vector<std::string> arguments = {"check", "--json"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory.File(c.name);
    WriteFile(path, c.bytes);
    arguments.push_back(path);
    RunResult line = RunCvhost({"check", path});
    EXPECT_EQ(line.exitStatus, c.reason.empty() ? 0 : 3) << line.err;
    EXPECT_EQ(line.out, path + (c.reason.empty() ? ": text, ASCII (only ASCII)\n"
                                                 : ": not text (" + c.reason + ")\n"));
    if (!c.reason.empty()) {
      // import refuses it with the same reason, but an empty file, which is empty text.
      RunResult refused = RunCvhost({"import", path});
      // The one place where the two commands differ: `check` refuses an empty file with status 3,
      // while `import` takes it as an empty text and exits 0. There is no refusal to compare, so
      // the row ends here.
      if (c.bytes.empty()) {
        EXPECT_EQ(refused.exitStatus, 0) << refused.err;
        continue;
      }
      EXPECT_EQ(refused.exitStatus, 3);
      EXPECT_THAT(refused.err, HasSubstr("is not text (" + c.reason + "); not imported"));
    }
  }
  RunResult json = RunCvhost(arguments);
  EXPECT_EQ(json.exitStatus, 3);
  std::vector<nlohmann::json> answers = ParseJsonLines(json.out);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    nlohmann::json reason = answers[i].at("reason");
    EXPECT_EQ(answers[i].at("text"), cases[i].reason.empty());
    if (cases[i].reason.empty()) {
      EXPECT_TRUE(reason.is_null());
      EXPECT_TRUE(answers[i].at("message").is_null());
      continue;
    }
    EXPECT_EQ(answers[i].at("message"), cases[i].reason);
    // Goes through the expected keys, and the size comparison after the loop then makes sure that
    // the answer has no others. Fractions are compared within 0.001, since the expected share
    // 11.111 is a rounded 200/18.
    for (const auto& [key, value] : cases[i].jsonReason.items()) {
      if (value.is_number_float()) {
        EXPECT_NEAR(reason.at(key).get<double>(), value.get<double>(), 0.001) << key;
      } else {
        EXPECT_EQ(reason.at(key), value) << key;
      }
    }
    EXPECT_EQ(reason.size(), cases[i].jsonReason.size()) << reason.dump();
  }
}

// The module's CanRead decides; where the rules say otherwise, no reason is made up.
TEST(CvhostCheck, NoReasonWhereTheModuleAndTheRulesDisagree) {
  // This reader calls everything text, binary data too.
  RunResult result =
      RunCvhost({"check", SamplePath("binary.bin"), "--module", FakeModule("failing_reader")});
  // Status 0 shows that the module's answer is the one that counts. With the usual module the same
  // sample is refused with status 3.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith(SamplePath("binary.bin") + ": text, "));
}

// The markers stand inside a script here, so the header need not be at the beginning of the file
// for the rule to apply. The expected text stops before the offsets, which lets the script be
// edited without a change to the test.
TEST(CvhostCheck, TheProjectsOwnSampleScriptIsRefusedWithItsReason) {
  RunResult result = RunCvhost({"check", SamplePath("make-samples.sh")});
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_THAT(result.out, HasSubstr("not text (PostScript with a bounding box: '%!PS-Adobe-' at"));
}

// The texts of several files, one after the other, as cat writes them.
TEST(CvhostManyFiles, ImportWritesTheTextsInOrder) {
  const std::vector<std::string> samples = {"crlf.txt", "utf8-bom.txt", "utf16be-bom.txt",
                                            "classic-cr.txt"};
  // For text and trace the expected output is put together from one run per file, so the run over
  // all files must add nothing between them, no heading and no blank line. The samples use
  // different encodings and line ends, so state carried over from one file to the next would show.
  for (const char* format : {"text", "trace", "summary"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> arguments = {"import", "--format", format};
    std::string expected;
    for (const std::string& sample : samples) {
      RunResult one = RunCvhost({"import", "--format", format, SamplePath(sample)});
      ASSERT_EQ(one.exitStatus, 0) << one.err;
      expected += one.out;
      arguments.push_back(SamplePath(sample));
    }
    RunResult all = RunCvhost(arguments);
    EXPECT_EQ(all.exitStatus, 0) << all.err;
    if (std::string(format) == "summary") {
      // Times differ from run to run; the files and sizes come in order.
      std::size_t at = 0;
      for (const std::string& sample : samples) {
        // Each search begins where the one before it succeeded, so the names must come in the
        // order given. After a miss at is npos and the later searches fail as well, so the first
        // message is the one to look at.
        at = all.out.find("file:             " + SamplePath(sample), at);
        EXPECT_NE(at, std::string::npos) << sample;
      }
    } else {
      EXPECT_EQ(all.out, expected);
    }
  }
}

TEST(CvhostManyFiles, AFailedFileIsReportedAndTheOthersStillImported) {
  TemporaryDirectory directory;
  const std::string text = SamplePath("crlf.txt");
  const std::string body = RunCvhost({"import", text}).out;
  struct Case {
    std::vector<std::string> files;
    int status;  // of the first file that failed
    int imported;
  };
  // The first two rows have the same files with the two bad ones exchanged. The status changes
  // from 2 to 3 with them, which shows that the first failure decides and not the most serious one
  // or the last.
  const std::vector<Case> cases = {
      {{text, "/nonexistent/a.txt", SamplePath("binary.bin"), text}, 2, 2},
      {{text, SamplePath("binary.bin"), "/nonexistent/a.txt", text}, 3, 2},
      {{SamplePath("figure.eps"), text}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.files));
    std::vector<std::string> arguments = {"import"};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    std::string expected;
    // The good files in the table are all the same sample, so the expected output is its text
    // repeated once for each import that succeeds.
    for (int i = 0; i < c.imported; ++i)
      expected += body;
    EXPECT_EQ(result.out, expected);
    // A file output holds every text or is not written.
    const std::string output = directory.File("all.txt");
    arguments.insert(arguments.end(), {"-o", output});
    EXPECT_EQ(RunCvhost(arguments).exitStatus, c.status);
    EXPECT_FALSE(FileExists(output));
  }
  // The same input twice is allowed when the output is one file, and its text is written twice.
  // With --output-dir it is a usage error, as both texts would go to one name.
  RunResult both = RunCvhost({"import", text, text, "-o", directory.File("two.txt")});
  EXPECT_EQ(both.exitStatus, 0) << both.err;
  EXPECT_EQ(ReadFile(directory.File("two.txt")), body + body);
}

TEST(CvhostManyFiles, OutputDirWritesOneFilePerInputAlsoInProcesses) {
  const std::vector<std::string> samples = {"crlf.txt", "utf8-bom.txt", "utf16le-bom.txt",
                                            "shift-jis.txt", "ansi.txt"};
  // suffix is what the format adds to the input's name in the output directory. The text format
  // adds nothing, so crlf.txt is written as crlf.txt.
  struct Case {
    std::vector<std::string> options;
    const char* suffix;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"-j", "3"}, ""},
      {{"--format", "trace", "--jobs=2"}, ".trace.jsonl"},
      {{"--format", "summary", "--json"}, ".summary.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TemporaryDirectory directory;
    std::vector<std::string> arguments = {"import", "--output-dir", directory.Path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (const std::string& sample : samples)
      arguments.push_back(SamplePath(sample));
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::vector<std::string> entries = directory.Entries();
    // One entry per input, so nothing temporary is left over and nothing is missing.
    EXPECT_EQ(entries.size(), samples.size());
    for (const std::string& sample : samples) {
      const std::string written = ReadFile(directory.File(sample + c.suffix));
      // A summary contains times that differ between runs and cannot be compared as a whole. Two
      // fields show that it belongs to this input and reports success.
      if (std::string(c.suffix) == ".summary.json") {
        nlohmann::json summary = nlohmann::json::parse(written);
        EXPECT_EQ(summary.at("file"), SamplePath(sample));
        EXPECT_TRUE(summary.at("imported").get<bool>());
        continue;
      }
      std::vector<std::string> one = {"import", SamplePath(sample)};
      one.insert(one.end(), c.options.begin(), c.options.end());
      // The reference is a plain import of the one file, so the option for the number of processes
      // has to go. {"-j", "3"} is cut back to the command and the file; {"--format", "trace",
      // "--jobs=2"} leaves four arguments, up to trace. The cuts go by the number of options, so a
      // new row of two or three options must fit them.
      if (c.options.size() == 2 && c.options[0] == "-j") one.resize(2);
      if (c.options.size() == 3) one.resize(4);
      EXPECT_EQ(written, RunCvhost(one).out) << sample;
    }
  }
}

// Imports in several processes still write the texts in the order given, also when many more
// files than processes wait and a slow one holds up the rest.
TEST(CvhostManyFiles, ProcessesWriteTheTextsInTheOrderGiven) {
  // The large file comes first and takes longest, so the others are ready before it and their
  // output has to be held back. It is followed by 8 rounds of 6 samples, 49 files for 3 processes,
  // so most files have to wait for a process.
  TemporaryDirectory directory;
  std::string large;
  while (large.size() < (4u << 20))
    large += "a longer line of text that makes this file take a while to import\r\n";
  WriteFile(directory.File("large.txt"), large);
  const std::vector<std::string> samples = {"crlf.txt",      "utf8-bom.txt", "utf16be-bom.txt",
                                            "shift-jis.txt", "ansi.txt",     "classic-cr.txt"};
  std::vector<std::string> files = {directory.File("large.txt")};
  for (int round = 0; round < 8; ++round) {
    for (const std::string& sample : samples)
      files.push_back(SamplePath(sample));
  }
  for (const char* format : {"text", "trace"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> arguments = {"import", "--format", format};
    arguments.insert(arguments.end(), files.begin(), files.end());
    RunResult inTurn = RunCvhost(arguments);
    ASSERT_EQ(inTurn.exitStatus, 0) << inTurn.err;
    // The options are added to the arguments of the first run, so the runs differ in -j and later
    // in -o and in nothing else. The output of the run without -j is the reference for both.
    arguments.insert(arguments.end(), {"-j", "3"});
    RunResult inProcesses = RunCvhost(arguments);
    EXPECT_EQ(inProcesses.exitStatus, 0) << inProcesses.err;
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print both outputs, several
    // megabytes each, when they differ.
    EXPECT_TRUE(inProcesses.out == inTurn.out) << "the outputs differ";
    arguments.insert(arguments.end(), {"-o", directory.File("all.out")});
    EXPECT_EQ(RunCvhost(arguments).exitStatus, 0);
    EXPECT_TRUE(ReadFile(directory.File("all.out")) == inTurn.out) << "-o differs";
  }
  // A file that fails: the others are written, in order; -o keeps nothing.
  const std::string body = RunCvhost({"import", SamplePath("crlf.txt")}).out;
  RunResult failed =
      RunCvhost({"import", "-j", "2", SamplePath("crlf.txt"), SamplePath("figure.eps"),
                 "/nonexistent/a.txt", SamplePath("crlf.txt")});
  // figure.eps stands before the missing file, so its status 3 is expected and not 2, although the
  // processes may finish in another order.
  EXPECT_EQ(failed.exitStatus, 3);
  EXPECT_EQ(failed.out, body + body);
  EXPECT_EQ(RunCvhost({"import", "-j", "2", "-o", directory.File("none.out"),
                       SamplePath("crlf.txt"), SamplePath("figure.eps")})
                .exitStatus,
            3);
  EXPECT_FALSE(FileExists(directory.File("none.out")));
}

#ifndef _WIN32
TEST(CvhostManyFiles, InProcessesTheStatusIsThatOfTheFirstFileThatFailed) {
  TemporaryDirectory directory;
  // The refused file is the first that fails in the order given, whichever process ends first.
  RunResult refused =
      RunCvhost({"import", "--output-dir", directory.Path(), "-j", "4", SamplePath("crlf.txt"),
                 SamplePath("figure.eps"), SamplePath("utf8.txt"), "/nonexistent/late.txt"});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_THAT(refused.err, HasSubstr("figure.eps' is not text"));
  EXPECT_THAT(refused.err, HasSubstr("/nonexistent/late.txt"));
  std::vector<std::string> entries = directory.Entries();
  // Sorted before the comparison, so the test does not depend on the order in which the directory
  // is listed. The two names that remain also show that neither failed file left an output.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"crlf.txt", "utf8.txt"}));
}
#endif

TEST(CvhostStrict, IllFormedInputFailsWithItsOwnStatus) {
  // status is 0 or 5. For status 0 the message is empty and matches anything; what such a row
  // tests is the status, the file that is left and that cvhost does not say it cannot check.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    int status;
    const char* message;
  };
  // The counts follow from the bytes. E2 82 cut short is one piece, and C0 AF is two, as neither
  // byte can begin or continue a character there: 3 in all. In GB18030 84 31 A4 37 is U+FFFD
  // itself, so two of them beside 81 20 and a final FF still make 2 pieces. Counting the U+FFFD in
  // the output would give 4.
  const std::vector<Case> cases = {
      {"well-formed UTF-8", "caf\xc3\xa9\r\n", {"--charset", "utf-8"}, 0, ""},
      {"a stray continuation byte",
       "caf\xa9\r\n",
       {"--charset", "utf-8"},
       5,
       "holds 1 ill-formed piece"},
      {"a cut sequence and an overlong",
       "\xe2\x82 and \xc0\xaf\r\n",
       {"--charset", "utf-8"},
       5,
       "holds 3 ill-formed pieces"},
      {"a dropped control inside a sequence", "caf\xc3\x07\xa9\r\n", {"--charset", "utf-8"}, 0, ""},
      {"a lone surrogate in UTF-16 LE",
       std::string("\xff\xfe"
                   "a\0\x00\xd8"
                   "b\0",
                   8),
       {},
       5,
       "holds 1 ill-formed piece"},
      {"a pair in UTF-16 BE", std::string("\xfe\xff\xd8\x3d\xde\x00", 6), {}, 0, ""},
      {"ANSI", "caf\xe9\r\n", {}, 0, ""},
      // Multi-byte code pages, counted by the text decoder: a lead byte with a space after it
      // is no character.
      {"well-formed Shift-JIS", "a\x93\xfa\x96\x7b\r\n", {"--charset", "ShiftJIS"}, 0, ""},
      {"ill-formed Shift-JIS",
       "a\x93\x20\x93\xfa\r\n",
       {"--charset", "ShiftJIS"},
       5,
       "holds 1 ill-formed piece"},
      {"well-formed GB2312", "a\xc4\xe3\r\n", {"--charset", "GB2312"}, 0, ""},
      {"ill-formed GB2312", "a\xc4\x20\r\n", {"--charset", "GB2312"}, 5, "holds 1 ill-formed"},
      {"GB18030's own U+FFFD", "a\x84\x31\xa4\x37\xc4\xe3\r\n", {"--charset", "GB18030"}, 0, ""},
      {"ill-formed GB18030 beside its own U+FFFD",
       "\x84\x31\xa4\x37\x81\x20\x84\x31\xa4\x37\xff\r\n",
       {"--charset", "GB18030"},
       5,
       "holds 2 ill-formed pieces"},
      {"GB18030 cut at the end", "a\x84\x31\xa4", {"--charset", "GB18030"}, 5, "holds 1 ill"},
      {"well-formed Big 5", "a\xa4\xa4\r\n", {"--charset", "Chinese Big 5"}, 0, ""},
      {"ill-formed Big 5", "a\xa4\x20\r\n", {"--charset", "Chinese Big 5"}, 5, "holds 1 ill"},
      {"well-formed KSC5601", "a\xb0\xa1\r\n", {"--charset", "KSC5601"}, 0, ""},
      {"ill-formed KSC5601", "a\xb0\x20\r\n", {"--charset", "KSC5601"}, 5, "holds 1 ill"},
      // One piece for a pair that stands for nothing, and none for a four-byte character.
      {"an unassigned KSC5601 pair",
       "line1 \xa2\xe8\r\nline2",
       {"--charset", "KSC5601"},
       5,
       "holds 1 ill-formed piece"},
      {"four bytes of GB18030",
       "a\x82\x35\x90\x37"
       "b\r\n",
       {"--charset", "GB18030"},
       0,
       ""},
  };
  TemporaryDirectory directory;
  const std::string out = directory.File("out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory.File("input.txt");
    WriteFile(path, c.bytes);
    // Every output format checks, and a file output is left only when the check passes.
    for (const char* format : {"text", "summary", "trace"}) {
      SCOPED_TRACE(format);
      // --strict has to stay the third argument: the second run takes it out by position,
      // erase(begin() + 2). --force keeps recognition from refusing the rows with control bytes or
      // zero bytes, so that the status comes from the check on the text.
      std::vector<std::string> arguments = {"import", path,      "--strict", "--format",
                                            format,   "--force", "-o",       out};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      RunResult result = RunCvhost(arguments);
      EXPECT_EQ(result.exitStatus, c.status) << result.err;
      EXPECT_THAT(result.err, HasSubstr(c.message));
      EXPECT_THAT(result.err, Not(HasSubstr("cannot check")));
      // An import that fails the check must leave no file even though the text itself could be
      // written. out is removed after each run, or the file of one run would pass for that of the
      // next.
      EXPECT_EQ(FileExists(out), c.status == 0);
      std::remove(out.c_str());
      // Without --strict the same input imports.
      arguments.erase(arguments.begin() + 2);
      EXPECT_EQ(RunCvhost(arguments).exitStatus, 0);
      std::remove(out.c_str());
    }
    // To standard output too.
    std::vector<std::string> toStandardOutput = {"import", path, "--strict", "--force"};
    toStandardOutput.insert(toStandardOutput.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(RunCvhost(toStandardOutput).exitStatus, c.status);
  }
}

// Counts EF BF BD in the text, stepping over all three bytes after each match. It cannot tell a
// replacement from a U+FFFD that the input itself contained, so it suits only inputs without one.
std::size_t CountReplacements(const std::string& utf8) {
  std::size_t count = 0;
  for (std::size_t at = utf8.find("\xef\xbf\xbd"); at != std::string::npos;
       at = utf8.find("\xef\xbf\xbd", at + 3))
    ++count;
  return count;
}

// --strict says where the first ill-formed piece of each file begins, as a byte offset in the
// file (the mark counted, as iconv counts its position) and its line (LF, CR and CR LF each end
// one), on every way of reading text; and that UTF-16 ends in an odd byte.
TEST(CvhostStrict, NamesTheOffsetAndLineOfTheFirstIllFormedPiece) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    const char* where;
  };
  const std::vector<Case> cases = {
      {"UTF-8",
       "ok\r\nline two \xc3(\r\n\xff",
       {"--charset", "utf-8"},
       "holds 2 ill-formed pieces of text, which the text output writes as U+FFFD, the first at "
       "byte offset 13 (line 2) (--strict)"},
      {"UTF-8 after dropped controls",
       "\x01\x02"
       "a\nb\x80",
       {"--charset", "utf-8"},
       "holds 1 ill-formed piece of text, which the text output writes as U+FFFD, at byte "
       "offset 5 (line 2) (--strict)"},
      {"UTF-8 with a mark, cut by the end",
       "\xef\xbb\xbf"
       "a\n\xe6\x97",
       {},
       "at byte offset 5 (line 2)"},
      {"lone CRs", "a\rb\r\rc\xc3", {"--charset", "utf-8"}, "at byte offset 6 (line 4)"},
      {"UTF-16 LE with a mark",
       std::string("\xff\xfe"
                   "a\0\n\0\x00\xdc",
                   8),
       {},
       "at byte offset 6 (line 2)"},
      {"UTF-16 BE without a mark",
       std::string("\x00"
                   "a\x00\r\x00\n\xd8\x00\x00"
                   "b",
                   10),
       {"--charset", "utf-16be"},
       "at byte offset 6 (line 2)"},
      {"ANSI: a byte Windows-1252 leaves undefined",
       "caf\xe9\r\n\x81",
       {},
       "at byte offset 6 (line 2)"},
      {"Shift-JIS, which its decoder counts",
       "a\r\nb\x93\x20\x93\xfa",
       {"--charset", "ShiftJIS"},
       "holds 1 ill-formed piece of text, which the text output writes as U+FFFD, at byte "
       "offset 4 (line 2)"},
      {"GB18030 after a dropped control inside a character",
       "\xc4\x01\xe3 z\n\xff",
       {"--charset", "GB18030"},
       "at byte offset 6 (line 2)"},
      {"UTF-16's odd final byte",
       std::string("\xff\xfe"
                   "a\0\n\0b",
                   7),
       {},
       "ends in an odd byte, at byte offset 6 (line 2), which is no UTF-16 unit and which the "
       "reader ignores (--strict)"},
  };
  TemporaryDirectory directory;
  const std::string path = directory.File("input.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.bytes);
    // The text is decoded for one format and only counted for the other, so the position is found
    // in two ways that must agree. where leaves out the beginning of the message, and in several
    // rows everything but the position.
    for (const char* format : {"text", "summary"}) {
      std::vector<std::string> arguments = {"import",  path,       "--strict",
                                            "--force", "--format", format};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      RunResult result = RunCvhost(arguments);
      EXPECT_EQ(result.exitStatus, 5) << result.err;
      EXPECT_THAT(result.err, HasSubstr(c.where)) << format;
    }
  }
}

// One answer about one file from everything that judges its text: a control inside a UTF-8
// sequence is no part of the text the reader stores (the text output writes "é" there), so the
// file is well-formed UTF-8 for the hint, --charset auto, --strict and the summary's count; a
// file that is well-formed in its first 64 KiB only is not, for any of them.
TEST(CvhostTextFacts, HintAutoStrictAndSummaryAgreeAboutAFile) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wellFormed;
    bool nonAscii;
  };
  // 5000 rounds of 14 bytes make exactly 70000, past the 65536 bytes of the first 64 KiB. The
  // bytes appended in the table therefore lie in a part that a check of the beginning alone would
  // not reach.
  std::string long64k;
  while (long64k.size() < 70000)
    long64k += "caf\xc3\xa9 cr\xc3\xa8me\r\n";
  const std::vector<Case> cases = {
      {"a control inside a sequence", "caf\xc3\x0c\xa9 na\xc3\xafve\n", true, true},
      {"a control inside a sequence at the end", "caf\xc3\xa9 na\xc3\x01\xaf", true, true},
      {"a piece cut by ASCII", "caf\xc3(\xa9\n", false, true},
      {"well-formed for 64 KiB only", long64k + "\xff\r\n", false, true},
      {"well-formed for 64 KiB and more", long64k + "\xc3\xa9\r\n", true, true},
      {"ASCII with controls", "plain\x01 words\r\n", true, false},
  };
  TemporaryDirectory directory;
  const std::string path = directory.File("input.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.bytes);
    // Read as ANSI because --charset says so: the hint names UTF-8.
    const RunResult plain = RunCvhost({"import", path, "--force", "--charset", "ANSI"});
    EXPECT_EQ(plain.exitStatus, 0) << plain.err;
    // The hint is due only when both flags are true. ASCII text would gain nothing from being read
    // as UTF-8, and text that is not well-formed would be garbled in places.
    EXPECT_EQ(plain.err.find("looks like UTF-8") != std::string::npos, c.wellFormed && c.nonAscii)
        << plain.err;
    // The hint is the same whatever the output: it is judged on the input.
    const RunResult summaryAnsi =
        RunCvhost({"import", path, "--force", "--charset", "ANSI", "--format", "summary"});
    EXPECT_EQ(summaryAnsi.err, plain.err);
    // The default's rule of well-formed UTF-8 takes the same files (ASCII reads alike either way
    // and stays ANSI; the rest is left to the scoring).
    const RunResult automatic =
        RunCvhost({"import", path, "--force", "--format", "summary", "--json"});
    ASSERT_EQ(automatic.exitStatus, 0) << automatic.err;
    const nlohmann::json chosen = nlohmann::json::parse(automatic.out);
    EXPECT_EQ(chosen.at("charset").at("detection") == "Unicode UTF8 (well-formed UTF-8)",
              c.wellFormed && c.nonAscii)
        << automatic.out;
    const RunResult strict =
        RunCvhost({"import", path, "--force", "--charset", "utf-8", "--strict"});
    EXPECT_EQ(strict.exitStatus, c.wellFormed ? 0 : 5) << strict.err;
    const RunResult summary = RunCvhost(
        {"import", path, "--force", "--charset", "utf-8", "--format", "summary", "--json"});
    ASSERT_EQ(summary.exitStatus, 0) << summary.err;
    const nlohmann::json counts = nlohmann::json::parse(summary.out);
    const RunResult text = RunCvhost({"import", path, "--force", "--charset", "utf-8"});
    EXPECT_EQ(counts.at("replacements"), CountReplacements(text.out));
    // Ties the summary to the table as well as to the text: no replacements exactly when the file
    // is well-formed. The comparison before this one alone would also pass if both counted wrongly
    // in the same way.
    EXPECT_EQ(counts.at("replacements") == 0, c.wellFormed);
  }
}

// The summary counts on the input as it is read, the text output writes U+FFFD: the two agree,
// also where the ill-formed pieces and the dropped controls sit at the ends of slices.
TEST(CvhostSummary, CountsDroppedControlsAndReplacementsAsTheTextShowsThem) {
  // dropped is the number of control bytes or units that the reader leaves out. The replacements
  // have no field, as the expected number is counted in the text output of the same input.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    unsigned long long dropped;
  };
  // Slices end at the last return before 512 KiB; these put the pieces next to that return.
  const std::string filler(524288 - 8, 'x');
  const std::vector<Case> cases = {
      {"UTF-8", "a\x01b\xc3(\xff\x1b\xe2\x82\xac\r\n", {"--charset", "utf-8"}, 2},
      {"UTF-8 across a slice end",
       filler + "\xe2\x82\r\xac\x02\xf0\x9f" + filler + "\r\x98\x80",
       {"--charset", "utf-8"},
       1},
      {"UTF-8 with a mark, many slices",
       "\xef\xbb\xbf" + filler + "\xc3\r" + filler + "\x0b\xa9\r" + filler + "\xf4\x90\x80\x80",
       {},
       1},
      {"UTF-16 LE", std::string("\xff\xfe\x01\x00\x00\xd8\x07\x00\x00\xdc\x00\xdc", 12), {}, 2},
      {"UTF-16 BE without a mark",
       std::string("\x00\x61\xdb\xff\x00\x62\x00\x1b\xdc\x00", 10),
       {"--charset", "utf-16be"},
       1},
      // The reader ignores an odd final byte: no unit, so nothing the text output replaces.
      {"UTF-16 LE with an odd final byte",
       std::string("\xff\xfe"
                   "a\0\x01\0b",
                   7),
       {},
       1},
      {"UTF-16 BE with an odd final byte after a lone surrogate",
       std::string("\xfe\xff\xd8\x00\x00"
                   "a"
                   "b",
                   7),
       {},
       0},
      {"ANSI", "a\x01\xe9\x7f\r\n", {}, 1},
      {"ANSI in blocks of 16 bytes and more",
       [] {
         // A round is 19 bytes, not a multiple of 16, so the special bytes land at other places in
         // each block of 16. It has two dropped controls, 01 and 1B, which makes 18 in nine
         // rounds. The literal is broken after each escape because c, d, e and f are hexadecimal
         // digits and would be read as part of it.
         std::string text;
         for (int k = 0; k < 9; ++k)
           text +=
               "ab\x81"
               "c\x01"
               "d\xe9\x8f"
               "e\x1b"
               "fghijk\xfc\r\n";
         return text;
       }(),
       {},
       18},
  };
  TemporaryDirectory directory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory.File("input.txt");
    WriteFile(path, c.bytes);
    std::vector<std::string> summaryArguments = {"import",   path,      "--force",
                                                 "--format", "summary", "--json"};
    summaryArguments.insert(summaryArguments.end(), c.options.begin(), c.options.end());
    RunResult summary = RunCvhost(summaryArguments);
    ASSERT_EQ(summary.exitStatus, 0) << summary.err;
    nlohmann::json counts = nlohmann::json::parse(summary.out);
    std::vector<std::string> textArguments = {"import", path, "--force"};
    textArguments.insert(textArguments.end(), c.options.begin(), c.options.end());
    RunResult text = RunCvhost(textArguments);
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(counts.at("replacements"), CountReplacements(text.out));
    EXPECT_EQ(counts.at("droppedControls"), c.dropped);
    // The stored bytes come from the streams' sizes; --raw writes those bytes.
    std::vector<std::string> rawArguments = textArguments;
    rawArguments.push_back("--raw");
    // The summary takes the number of stored bytes from the sizes of the streams without reading
    // them. --raw writes the same bytes undecoded, so the length of its output is an independent
    // measure.
    EXPECT_EQ(counts.at("bytesStored"), RunCvhost(rawArguments).out.size());
  }
  RunResult shown = RunCvhost({"import", SamplePath("utf8-bom.txt"), "--format", "summary"});
  EXPECT_THAT(shown.out, HasSubstr("\ndropped controls: 0\n"));
  EXPECT_THAT(shown.out,
              HasSubstr("\nreplacements:     0 (ill-formed input, written as U+FFFD)\n"));
}

// Each preference that the option table sets is where the module offers it, with that id and
// kind, and a word option that sets an enumeration takes exactly the texts the module offers.
TEST(CvhostOptions, TheOptionTableSetsWhatTheModuleOffersWhereItOffersIt) {
  RunResult result = RunCvhost({"options", SamplePath("crlf.txt"), "--json"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::map<std::string, nlohmann::json> byPlace;
  // A list of work in place of recursion: a preference is taken from the end, its members, if it
  // has some, are added, and it is filed under its place. The order in which they are visited does
  // not matter, since the map is looked up by place, such as "3" or "3.1".
  std::vector<nlohmann::json> pending = nlohmann::json::parse(result.out)["preferences"];
  while (!pending.empty()) {
    nlohmann::json preference = pending.back();
    pending.pop_back();
    for (const nlohmann::json& member : preference.value("members", nlohmann::json::array()))
      pending.push_back(member);
    byPlace[preference["place"]] = preference;
  }
  const std::map<cvhostside::PreferenceKind, std::string> kinds = {
      {cvhostside::PreferenceKind::kBoolean, "boolean"},
      {cvhostside::PreferenceKind::kInteger, "integer"},
      {cvhostside::PreferenceKind::kEnumeration, "enumeration"}};
  int targets = 0;
  for (const cvhost::OptionRow& row : cvhost::kOptionTable) {
    for (const cvhost::PreferenceTarget& target : row.sets) {
      if (target.value == cvhost::PreferenceValue::kNone) continue;
      ++targets;
      SCOPED_TRACE(std::string(row.flag) + " " + std::to_string(target.id));
      // A negative member means that the preference stands at the top level. Entry 4 gives "4",
      // and entry 3 with member 1 gives "3.1", the same form that the options command prints as
      // place.
      const std::string place = std::to_string(target.entry) +
                                (target.member < 0 ? "" : "." + std::to_string(target.member));
      ASSERT_EQ(byPlace.count(place), 1u) << place;
      const nlohmann::json& offered = byPlace[place];
      EXPECT_EQ(offered["id"], target.id);
      EXPECT_EQ(offered["kind"], kinds.at(target.kind));
      EXPECT_EQ(offered["flag"], row.flag);
      if (row.kind == cvhost::OptionKind::kWord) {
        std::vector<std::string> choices;
        for (const nlohmann::json& choice : offered["choices"])
          choices.push_back(choice["text"]);
        // Compares the lists with their order, so a word that the module does not offer, one that
        // is missing and two that are exchanged all fail.
        EXPECT_EQ(choices, cvhost::SpaceSeparated(row.words));
      }
    }
  }
  // Makes sure that the loops checked something: if the table's targets were all skipped, the
  // checks above would pass without having run. The number has to be raised or lowered with the
  // options that set a preference.
  EXPECT_EQ(targets, 8);
}

TEST(CvhostOptions, GroupsShowTheirPositionAndMembersAndIdThreeThousandIsTwo) {
  RunResult text = RunCvhost({"options", SamplePath("crlf.txt")});
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  // Some of the texts run over a line end, which ties a group's heading to its first member and
  // fixes the indentation between them. They begin with a line feed where the position at the
  // start of a row matters.
  for (const char* line : {
           "\n  [0] Character Set: \"ANSI\"",
           "\n  [3] group 5000, \"Extra Carriage Returns\", 3 members:\n"
           "      [3.0] Remove at End of Every Line: off",
           "\n      [3.2] Use Typographer's Quotes: on",
           "\n  [4] group 6000, \"Extra Spaces\", 2 members:\n      [4.0] Replace: off",
           "\n  [6] group 6700, no name (what the byte-order mark says), 3 members:\n"
           "      [6.0] (no name: a byte-order mark was found): off",
           "(enumeration 3000; id 3000 also at [5]: 2 preferences share it",
           "(integer 3000; cvhost --dictionary; id 3000 also at [2]: 2 preferences share it)",
           "\nId 3000 is two preferences",
       }) {
    EXPECT_THAT(text.out, HasSubstr(line));
  }
  EXPECT_THAT(text.out, Not(HasSubstr("(no name)  (group")));
  RunResult json = RunCvhost({"options", SamplePath("crlf.txt"), "--json"});
  nlohmann::json options = nlohmann::json::parse(json.out);
  const nlohmann::json& preferences = options.at("preferences");
  // Id 3000 stands at [2] and [5], and each of the two must point to the other. A preference whose
  // id is its own has an empty list, not a missing key.
  EXPECT_EQ(preferences.at(2).at("sameIdAt"), nlohmann::json::array({"5"}));
  EXPECT_EQ(preferences.at(5).at("sameIdAt"), nlohmann::json::array({"2"}));
  EXPECT_EQ(preferences.at(3).at("members").at(1).at("place"), "3.1");
  EXPECT_EQ(preferences.at(0).at("sameIdAt"), nlohmann::json::array());
}

#ifndef _WIN32
// What a terminal `columns` wide shows after `output`: printable bytes, carriage returns, line
// feeds and the erase to the end of the line. `wrapsAtOnce` for a terminal that moves to the
// next line as soon as its last column is written; others wrap with the next character.
std::vector<std::string> Screen(const std::string& output, int columns, bool wrapsAtOnce) {
  // The screen starts as one row of spaces and grows downwards as needed; nothing scrolls off or
  // is removed. Each byte takes one cell, so the model fits output in ASCII. An escape sequence
  // other than the erase would appear as characters on the screen.
  std::vector<std::string> rows(1, std::string(static_cast<std::size_t>(columns), ' '));
  std::size_t row = 0;
  int column = 0;
  // Set when the last column has been written on a terminal that wraps late: the cursor still
  // stands on that column. With 3 columns, "abc\r" then leads back to the start of the same row,
  // whereas a terminal that wraps at once is already one row further and leaves "abc" out of reach
  // of a later erase.
  bool pending = false;
  auto next = [&] {
    ++row;
    if (row == rows.size()) rows.emplace_back(static_cast<std::size_t>(columns), ' ');
  };
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      column = 0;
      pending = false;
    } else if (c == '\n') {
      // A line feed moves down and keeps the column, as on a terminal in raw mode. Output that
      // wants the start of the next line has to send a carriage return too.
      next();
      pending = false;
    } else if (c == '\033' && output.compare(i, 3, "\033[K") == 0) {
      // Erases from the cursor to the end of its row and does not move the cursor. The sequence is
      // three bytes long: i advances by two here and by one in the loop.
      for (int k = column; k < columns; ++k)
        rows[row][static_cast<std::size_t>(k)] = ' ';
      i += 2;
    } else {
      if (pending) {
        next();
        column = 0;
        pending = false;
      }
      rows[row][static_cast<std::size_t>(column)] = c;
      if (column < columns - 1) {
        ++column;
      } else if (wrapsAtOnce) {
        next();
        column = 0;
      } else {
        pending = true;
      }
    }
  }
  return rows;
}

// C-c in the middle of a large import: the terminal echoes "^C" behind the bar, and the bar is
// erased whatever the width.
TEST(CvhostProgress, InterruptFromTheTerminalLeavesNoBar) {
  TemporaryDirectory directory;
  const std::string input = directory.File("large.txt");
  std::string bytes;
  while (bytes.size() <= (8u << 20))
    bytes += "a line of text that repeats until the file passes eight mebibytes\r\n";
  WriteFile(input, bytes);
  // The widths are the usual 80, a narrower one and two wider ones. If the bar filled the last
  // column at one of them, a terminal that wraps at once would move on and the erase would miss
  // the row.
  for (int columns : {80, 100, 47, 132}) {
    SCOPED_TRACE(columns);
    RunOptions options;
    options.terminalStderr = true;
    options.terminalColumns = columns;
    options.interruptOnStderr = true;
    RunResult result = RunCvhost(
        {"import", input, "-o", "/dev/null", "--module", FakeModule("stalling_reader")}, options);
    // cvhost must end by the signal itself and not with an exit status of its own, so that the
    // shell that started it sees an interrupt.
    EXPECT_EQ(result.signal, SIGINT) << result.err;
    // Without a bar in the output the check of the screen would pass for nothing, as there would
    // be nothing to erase.
    ASSERT_THAT(result.err, HasSubstr("%")) << "the bar was drawn";
    for (bool wrapsAtOnce : {false, true}) {
      SCOPED_TRACE(wrapsAtOnce ? "wraps at once" : "wraps late");
      for (const std::string& row : Screen(result.err, columns, wrapsAtOnce)) {
        std::string left = row;
        const std::size_t echo = left.find("^C");
        // Takes the terminal's echo out of a copy of the row, as it is not cvhost's to erase. What
        // is left has to be blank; the message on failure shows the row as it was.
        if (echo != std::string::npos) left.erase(echo, 2);
        EXPECT_EQ(left.find_first_not_of(' '), std::string::npos) << "[" << row << "]";
      }
    }
  }
}
#endif

}  // namespace
}  // namespace cvtest
