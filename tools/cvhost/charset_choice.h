// How the import's character set is chosen for each file, and what cvhost says of the choice:
// the --charset given, or (auto, the default) what the charset detection finds
// (tools/cvhost/detect/charset_detector.h: a byte-order mark decides; UTF-8 for text without
// one that is well-formed UTF-8 all through and goes beyond ASCII; UTF-16 without a mark; the
// reader's own default, ANSI, for ASCII; else the catalogue set that the scoring finds clearly
// ahead, or ANSI). The notes on standard error (Note, which --quiet silences) say only what is
// not obvious: a file read as a set it was detected in, or as ANSI although it has bytes from
// 0x80 on, a name that the byte-order mark contradicts, the name "Unicode". The one place that
// chooses: import in both host programs and `cvhost check` use it.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_

#include <optional>
#include <string>

#include "options/catalogue_names.h"
#include "tools/cvhost/detect/charset_detector.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/option_values.h"

namespace cvhost {

// Notes on the --charset name itself, once for a command line.
void NoteCharsetName(const PreferenceSettings& settings);

// What the import of one file reads its text as.
struct FileCharset {
  // The text of preference 1000: the catalogue name --charset gave or cvhost chose (none: the
  // reader's default stays).
  std::optional<std::string> charset;
  // The platform chosen with it, which gives the byte order of UTF-16 without a mark (none: as
  // the options say).
  std::optional<std::string> platform;
  // How the text output decodes code-page text of code page `codePage`: as the chosen entry
  // says (null, or another code page: as the code page's first entry says).
  const plaintext::TextConversion* conversion = nullptr;
  int codePage = -1;
  // What the detection found, when cvhost chose (auto).
  std::optional<CharsetDetection> detection;
};

// The character set of the import of `input`. Notes what is not obvious. Throws ToolError
// (kExitFile) when the input cannot be read for the choice.
FileCharset CharsetForFile(const PreferenceSettings& settings, const InputFile& input);

// `settings` with the platform that `chosen` gives, where it gives one: what the import sets.
PreferenceSettings WithChosenPlatform(const PreferenceSettings& settings,
                                      const FileCharset& chosen);

// The platform the options give the detection as a hint.
PlatformHint HintOf(const PreferenceSettings& settings);

// What the detection finds in `input`, as the import's choice makes it, for `cvhost check`.
CharsetDetection DetectFileCharset(const InputFile& input, PlatformHint hint);

// The choice as the trace's first line and the summary write it: {"name":"Windows
// Cyrillic","detection":"Windows Cyrillic (detected, 0.93)","confidence":0.93}.
std::string DetectionJson(const CharsetDetection& detection);

// The same for the trace's first line of an import: the choice when cvhost chose a set for the
// file, else empty (the reader's default, or the --charset given).
std::string ChosenJson(const FileCharset& chosen);

// The message of an import that CanRead refused: the file, the `reason` (may be empty) and what
// --force does.
std::string NotTextMessage(const PreferenceSettings& settings, const InputFile& input,
                           const std::string& reason);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_
