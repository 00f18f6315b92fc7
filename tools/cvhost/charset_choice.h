// How the import's character set is chosen for each file, and what cvhost says of the choice:
// the --charset given, or (auto, the default) what the charset detection finds
// (tools/cvhost/detect/charset_detector.h: a byte-order mark decides; UTF-8 for text without
// one that is well-formed UTF-8 all through and goes beyond ASCII; UTF-16 without a mark; the
// reader's own default, ANSI, for ASCII; else the catalogue set that the scoring finds clearly
// ahead, or ANSI). The notes on standard error (Note, which --quiet silences) say only what is
// not obvious: a file read as a set it was detected in, or as ANSI although it has bytes from
// 0x80 on, a name that the byte-order mark contradicts, the name "Unicode". The one place that
// chooses: import in both host programs and `cvhost check` use it. For a file whose head is
// ASCII alone (ChoiceCanWait), cvhost's import starts with the reader's default and makes the
// same choice once the reader has read its first byte from 0x80 (AsciiWatch,
// CharsetAfterAscii), so that an ASCII file is read once.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_

#include <cstddef>
#include <cstdint>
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

// Whether the choice for `input` can wait for its import: auto, and more than a detection window
// whose bytes leave the detection open (HeadLeavesDetectionOpen: ASCII alone, no zero bytes of
// UTF-16). The import then starts with the reader's default and an AsciiWatch on its input.
bool ChoiceCanWait(const PreferenceSettings& settings, const InputFile& input);

// What CharsetForFile chooses and notes for `input` when its bytes before `asciiBefore` are known
// to be ASCII (an AsciiWatch saw them): detection reads only what follows them and its windows.
FileCharset CharsetAfterAscii(const PreferenceSettings& settings, const InputFile& input,
                              unsigned long long asciiBefore);

// Whether an import that reads its text as `chosen` is the one of the reader's default: nothing
// chosen, or the default entry itself (ANSI, detected), with the decoding its code page has.
bool ReadsAsDefault(const FileCharset& chosen);

// A tap on the input of an import whose choice waits: hands every read on to `next` (null: none)
// and watches the bytes, each position once, for the first that is not ASCII.
class AsciiWatch : public InputFile::Tap {
 public:
  explicit AsciiWatch(InputFile::Tap* next) : next_(next) {}
  void Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) override;
  // The bytes before this offset have been read and are ASCII.
  unsigned long long AsciiBefore() const { return asciiBefore_; }
  // Whether the reader has read a byte from 0x80, or skipped bytes the watch did not see.
  bool Due() const { return due_; }

 private:
  InputFile::Tap* next_;
  unsigned long long asciiBefore_ = 0;
  bool due_ = false;
};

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
