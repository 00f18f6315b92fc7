// The options of cvhost's commands as one table: each option's flag and short form, the commands
// that take it, the value it takes (its kind, its range or its words and how they are matched),
// its default and its help line, whether the trace build (cvhost.exe) takes it, and the
// preferences of the offered list that it sets (id and position, and the value set there).
// cvhost's command line, the preference settings, cvhost.exe's parser, the bash completion (made
// from it when cvhost is built) and the test of the manual page all read it. Header-only
// standard C++, so that both host programs and the completion's generator include it.
#ifndef CORVANE_TOOLS_CVHOST_OPTION_TABLE_H_
#define CORVANE_TOOLS_CVHOST_OPTION_TABLE_H_

#include <climits>
#include <cstddef>
#include <string_view>

#include "hostside/preference_access.h"
#include "options/offered_list.h"

namespace cvhost {

// The commands that take options, as bits of OptionRow::commands.
enum CommandBit : unsigned {
  kCheckCommand = 1u << 0,
  kOptionsCommand = 1u << 1,
  kImportCommand = 1u << 2,
  kCharsetsCommand = 1u << 3,
};

struct CommandName {
  const char* name;
  unsigned bit;  // 0: help, which takes no option
};

inline constexpr CommandName kCommandNames[] = {{"check", kCheckCommand},
                                                {"options", kOptionsCommand},
                                                {"import", kImportCommand},
                                                {"charsets", kCharsetsCommand},
                                                {"help", 0}};

enum class OptionKind {
  kSwitch,   // no value
  kNumber,   // a whole number from `least` to `most`
  kWord,     // one of `words`
  kCharset,  // a character-set name (tools/cvhost/charset_names.h) or one of `words`
  kPath,     // a file or directory name, not empty
};

// How a value is compared with the row's words.
enum class Folding {
  kExact,
  kAnyCase,  // ASCII letters without regard to case; the value becomes the word as written
};

// What an option sets on a preference of the offered list.
enum class PreferenceValue {
  kNone,   // this slot of the row is unused
  kTrue,   // the Boolean true
  kFalse,  // the Boolean false
  kGiven,  // the option's value: the integer, or the enumeration's text
};

struct PreferenceTarget {
  PreferenceValue value = PreferenceValue::kNone;
  cvhostside::PreferenceKind kind = cvhostside::PreferenceKind::kAny;
  unsigned id = 0;
  int entry = -1;   // its position in the offered list
  int member = -1;  // its position in the group at `entry`, or -1 at the top level
};

// The rows, in the order of the table.
enum class OptionId {
  kModule,
  kCheckJson,
  kOptionsJson,
  kCharsetsJson,
  kCharset,
  kPlatform,
  kRemoveLineEndReturns,
  kRemoveParagraphReturns,
  kNoTypographersQuotes,
  kSpacesToTab,
  kDictionary,
  kNoOptions,
  kPositions,
  kForce,
  kStrict,
  kQuiet,
  kFormat,
  kImportJson,
  kLineEnds,
  kRaw,
  kOutput,
  kOutputDir,
  kInPlace,
  kJobs,
  kCount
};

inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::kCount);

struct OptionRow {
  OptionId id;
  const char* flag;            // "--charset"
  const char* shortFlag = "";  // "-o", or ""
  unsigned commands = 0;       // CommandBit values
  OptionKind kind = OptionKind::kSwitch;
  const char* valueName = "";  // "NAME" as the help shows the value; "" for a switch
  // kWord: the words, separated by spaces; kCharset: the words it takes besides the names.
  const char* words = "";
  Folding folding = Folding::kExact;
  int least = 0, most = 0;  // kNumber
  // As the help says it after "Default: ", or "" when the help says nothing of a default.
  const char* defaultText = "";
  const char* help = "";    // the help line, without the default and the preferences
  const char* group = "";   // the heading of the help under which it stands, or "" for none
  bool traceBuild = false;  // cvhost.exe takes it
  PreferenceTarget sets[2] = {};
};

inline constexpr const char* kPreferenceGroup =
    "Import options (set on the offered preference list before Init)";
inline constexpr const char* kOutputGroup = "Output";

// The preference targets of the rows.
constexpr PreferenceTarget GivenText(plaintext::OfferedPreference at) {
  return {PreferenceValue::kGiven, cvhostside::PreferenceKind::kEnumeration, at.id, at.position};
}
constexpr PreferenceTarget GivenInteger(plaintext::OfferedPreference at) {
  return {PreferenceValue::kGiven, cvhostside::PreferenceKind::kInteger, at.id, at.position};
}
constexpr PreferenceTarget GivenMemberInteger(plaintext::OfferedPreference group,
                                              plaintext::OfferedPreference member) {
  return {PreferenceValue::kGiven, cvhostside::PreferenceKind::kInteger, member.id, group.position,
          member.position};
}
constexpr PreferenceTarget MemberBoolean(bool on, plaintext::OfferedPreference group,
                                         plaintext::OfferedPreference member) {
  return {on ? PreferenceValue::kTrue : PreferenceValue::kFalse,
          cvhostside::PreferenceKind::kBoolean, member.id, group.position, member.position};
}

inline constexpr unsigned kModuleCommands = kCheckCommand | kOptionsCommand | kImportCommand;

// "@NAMES@" and "@SETS@" in a help line stand for the catalogue's counts of names and of
// character sets.
inline constexpr OptionRow kOptionTable[] = {
    {.id = OptionId::kModule,
     .flag = "--module",
     .commands = kModuleCommands,
     .kind = OptionKind::kPath,
     .valueName = "PATH",
     .help = "Load the reader module at PATH.",
     .traceBuild = true},
    {.id = OptionId::kCheckJson,
     .flag = "--json",
     .commands = kCheckCommand,
     .help = "One JSON object per file: {\"file\": ..., \"text\": true|false, \"reason\": "
             "{\"rule\": ..., ...} or null, \"message\": ...}."},
    {.id = OptionId::kOptionsJson,
     .flag = "--json",
     .commands = kOptionsCommand,
     .help = "Print the options as one JSON object."},
    {.id = OptionId::kCharsetsJson,
     .flag = "--json",
     .commands = kCharsetsCommand,
     .help = "One JSON object per character set."},
    {.id = OptionId::kCharset,
     .flag = "--charset",
     .commands = kImportCommand,
     .kind = OptionKind::kCharset,
     .valueName = "NAME",
     .words = "auto",
     .folding = Folding::kAnyCase,
     .defaultText = "auto",
     .help = "Character set of text without a byte-order mark: any of the @NAMES@ names of the "
             "@SETS@ character sets of the catalogue, or a usual name such as utf-8, utf-16le, "
             "utf-16be (which set the platform that gives their byte order), cp1252, shift_jis, "
             "big5 or gbk, in any case; 'cvhost charsets' lists them with the converter of "
             "each. ANSI (Windows code page 1252) is the reader's own default. auto: a "
             "byte-order mark decides; else text that is well-formed UTF-8 all through, with "
             "characters beyond ASCII, is read as UTF-8, UTF-16 without a mark by its zero "
             "bytes, ASCII as ANSI, and any other in the catalogue's set that the detection "
             "finds clearly ahead, else as ANSI (said on standard error where the text has "
             "bytes from 0x80 on). \"Unicode\", one of the "
             "values the offered list holds, matches no catalogue name and so reads the text "
             "as ANSI.",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {GivenText(plaintext::kCharacterSetEntry)}},
    {.id = OptionId::kPlatform,
     .flag = "--platform",
     .commands = kImportCommand,
     .kind = OptionKind::kWord,
     .valueName = "P",
     .words = "PC Macintosh MACTEL",
     .folding = Folding::kAnyCase,
     .defaultText = "PC",
     .help = "Platform the file comes from: PC, Macintosh or MACTEL, in any case.",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {GivenText(plaintext::kPlatformEntry)}},
    {.id = OptionId::kRemoveLineEndReturns,
     .flag = "--remove-line-end-returns",
     .commands = kImportCommand,
     .defaultText = "off",
     .help = "A single return becomes a space.",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {MemberBoolean(true, plaintext::kReturnsGroupEntry,
                            plaintext::kLineEndReturnsMember)}},
    {.id = OptionId::kRemoveParagraphReturns,
     .flag = "--remove-paragraph-returns",
     .commands = kImportCommand,
     .defaultText = "off",
     .help = "Two or more returns become one.",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {MemberBoolean(true, plaintext::kReturnsGroupEntry,
                            plaintext::kParagraphReturnsMember)}},
    {.id = OptionId::kNoTypographersQuotes,
     .flag = "--no-typographers-quotes",
     .commands = kImportCommand,
     .defaultText = "on",
     .help = "Turn typographer's quotes off.",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {MemberBoolean(false, plaintext::kReturnsGroupEntry,
                            plaintext::kTypographersQuotesMember)}},
    {.id = OptionId::kSpacesToTab,
     .flag = "--spaces-to-tab",
     .commands = kImportCommand,
     .kind = OptionKind::kNumber,
     .valueName = "N",
     .least = 1,
     .most = INT_MAX,
     .defaultText = "off; when on, the reader's count is 3",
     .help = "Replace each run of N or more spaces by a tab (N at least 1).",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {MemberBoolean(true, plaintext::kSpacesGroupEntry, plaintext::kSpacesToTabMember),
              GivenMemberInteger(plaintext::kSpacesGroupEntry,
                                 plaintext::kSpacesToTabCountMember)}},
    {.id = OptionId::kDictionary,
     .flag = "--dictionary",
     .commands = kImportCommand,
     .kind = OptionKind::kNumber,
     .valueName = "N",
     .least = 0,
     .most = INT_MAX,
     .defaultText = "the reader's",
     .help = "Dictionary-language option N (0 or more; 0 to 57 name languages).",
     .group = kPreferenceGroup,
     .traceBuild = true,
     .sets = {GivenInteger(plaintext::kDictionaryLanguageEntry)}},
    {.id = OptionId::kNoOptions,
     .flag = "--no-options",
     .commands = kImportCommand,
     .help = "Call Init with no preference list at all (cannot be combined with the import "
             "options).",
     .group = kPreferenceGroup,
     .traceBuild = true},
    {.id = OptionId::kPositions,
     .flag = "--positions",
     .commands = kImportCommand,
     .kind = OptionKind::kWord,
     .valueName = "WHAT",
     .words = "bytes units",
     .defaultText = "bytes",
     .help = "bytes or units: units calls SetPositionsInBytes(false) after Init, so that "
             "positions in UTF-16 text count 16-bit units.",
     .traceBuild = true},
    {.id = OptionId::kForce,
     .flag = "--force",
     .commands = kImportCommand,
     .help = "Import even when CanRead says the file is not text.",
     .traceBuild = true},
    {.id = OptionId::kStrict,
     .flag = "--strict",
     .commands = kImportCommand,
     .help = "Fail (status 5) when the input holds ill-formed text (UTF-8 or UTF-16 that is "
             "not well formed, bytes a single-byte code page does not define), which the text "
             "output writes as U+FFFD; -o and --output-dir then keep no file."},
    {.id = OptionId::kQuiet,
     .flag = "--quiet",
     .shortFlag = "-q",
     .commands = kImportCommand,
     .help = "Say nothing on standard error but errors and warnings: no notes on the "
             "character set chosen or named, no hints, no progress bar.",
     .traceBuild = true},
    {.id = OptionId::kFormat,
     .flag = "--format",
     .commands = kImportCommand,
     .kind = OptionKind::kWord,
     .valueName = "FORMAT",
     .words = "text trace summary",
     .defaultText = "text",
     .help = "text: the imported text as UTF-8, decoded from each child story's bytes by its "
             "run's encoding and code page. trace: JSON Lines, one event per line, exactly what "
             "the host saw (canRead, getPublication, element, beginChunk, endChunk, end). "
             "summary: a short report (file, size, CanRead's answer, encoding, options in "
             "force, stories, bytes, time, throughput).",
     .group = kOutputGroup,
     .traceBuild = true},
    {.id = OptionId::kImportJson,
     .flag = "--json",
     .commands = kImportCommand,
     .help = "With --format summary: the summary as one JSON object.",
     .group = kOutputGroup},
    {.id = OptionId::kLineEnds,
     .flag = "--line-ends",
     .commands = kImportCommand,
     .kind = OptionKind::kWord,
     .valueName = "E",
     .words = "lf cr crlf",
     .defaultText = "lf",
     .help = "lf, cr or crlf: how the stored returns are written in text output.",
     .group = kOutputGroup},
    {.id = OptionId::kRaw,
     .flag = "--raw",
     .commands = kImportCommand,
     .help = "Write the stored bytes unchanged, without decoding (text output only; for code "
             "pages without a converter).",
     .group = kOutputGroup},
    {.id = OptionId::kOutput,
     .flag = "--output",
     .shortFlag = "-o",
     .commands = kImportCommand,
     .kind = OptionKind::kPath,
     .valueName = "FILE",
     .help = "Write the output to FILE; - is standard output (the default). A regular file is "
             "written only if you may write it, and replaced atomically at the end keeping its "
             "permissions and owner (or, where it cannot be replaced, written in place at the "
             "end); a failed or interrupted import leaves it as it was. A symbolic link is "
             "followed and its target written; /dev/fd/N, a device, a pipe or standard output "
             "itself is written as it is. The input itself is refused. With several inputs FILE "
             "gets all of them, and only when every one was imported.",
     .group = kOutputGroup,
     .traceBuild = true},
    {.id = OptionId::kOutputDir,
     .flag = "--output-dir",
     .commands = kImportCommand,
     .kind = OptionKind::kPath,
     .valueName = "DIR",
     .help = "Write one file per input into the directory DIR, named as the input (for "
             "--format trace with .trace.jsonl added, for summary .summary or, with --json, "
             ".summary.json), each written as -o writes its file. Not with -o or standard "
             "input.",
     .group = kOutputGroup},
    {.id = OptionId::kInPlace,
     .flag = "--in-place",
     .shortFlag = "-i",
     .commands = kImportCommand,
     .help = "Convert each FILE in place: its text replaces it, written as -o writes a file "
             "(keeping its permissions, owner and group where you may), and only when its import "
             "succeeds. Regular files only; not with -o, --output-dir or standard input, and "
             "--format text only.",
     .group = kOutputGroup},
    {.id = OptionId::kJobs,
     .flag = "--jobs",
     .shortFlag = "-j",
     .commands = kImportCommand,
     .kind = OptionKind::kNumber,
     .valueName = "N",
     .least = 1,
     .most = INT_MAX,
     .defaultText = "1",
     .help = "Run N imports at once, each in a process of its own (the reader imports one file "
             "at a time in a process); the outputs still come in the order given.",
     .group = kOutputGroup},
};

static_assert(std::size(kOptionTable) == kOptionCount, "a row for every OptionId");

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (static_cast<std::size_t>(kOptionTable[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "the rows in the order of OptionId");

constexpr const OptionRow& Row(OptionId id) {
  return kOptionTable[static_cast<std::size_t>(id)];
}

// The number of words in a list separated by spaces.
constexpr std::size_t WordCount(std::string_view words) {
  std::size_t count = 0;
  bool inWord = false;
  for (char c : words) {
    if (c != ' ' && !inWord) ++count;
    inWord = c != ' ';
  }
  return count;
}

// Whether the row sets a preference.
constexpr bool SetsPreference(const OptionRow& row) {
  return row.sets[0].value != PreferenceValue::kNone;
}

// The row of `word` ("--charset", "-o") among the options of `command`; null when it has none.
constexpr const OptionRow* FindOption(std::string_view word, unsigned command) {
  for (const OptionRow& row : kOptionTable) {
    if ((row.commands & command) == 0) continue;
    if (word == row.flag || (row.shortFlag[0] != '\0' && word == row.shortFlag)) return &row;
  }
  return nullptr;
}

// The flag that sets the preference `id` of the given kind, or null when no option does.
constexpr const char* FlagForPreference(unsigned id, cvhostside::PreferenceKind kind) {
  for (const OptionRow& row : kOptionTable) {
    for (const PreferenceTarget& target : row.sets) {
      if (target.value != PreferenceValue::kNone && target.id == id && target.kind == kind) {
        return row.flag;
      }
    }
  }
  return nullptr;
}

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OPTION_TABLE_H_
