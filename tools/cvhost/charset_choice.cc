#include "tools/cvhost/charset_choice.h"

#include <cstdint>
#include <vector>

#include "hostside/text_facts/byte_order_mark.h"
#include "hostside/text_facts/text_scan.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

// How the first bytes of the input are read: the mark and the encoding it gives.
using Marked = cvhostside::MarkKind;

Marked MarkOf(const InputFile& input) {
  return cvhostside::ReadByteOrderMark(input.Head(3)).kind;
}

const char* Describe(Marked encoding) {
  switch (encoding) {
    case Marked::kUtf8:
      return "UTF-8";
    case Marked::kUtf16Le:
      return "UTF-16 little-endian";
    case Marked::kUtf16Be:
      return "UTF-16 big-endian";
    case Marked::kNone:
      break;
  }
  return "code-page text";
}

// How the reader reads text with a byte-order mark under the --charset given: the catalogue's
// two Unicode entries override the mark, any other entry leaves it to decide.
Marked ReadUnder(const PreferenceSettings& settings, Marked marked) {
  const std::optional<std::string> charset = settings.Charset();
  if (charset == "Unicode UTF8") return Marked::kUtf8;
  if (charset == "Unicode UTF16") {
    return settings.Value(OptionId::kPlatform) == "Macintosh" ? Marked::kUtf16Be : Marked::kUtf16Le;
  }
  return marked;
}

// A byte-order mark that the --charset given contradicts.
void NoteMarkAgainstName(const PreferenceSettings& settings, const InputFile& input) {
  const Marked marked = MarkOf(input);
  if (marked == Marked::kNone) return;
  const Marked read = ReadUnder(settings, marked);
  const std::string start =
      input.ShownName() + " starts with the byte-order mark of " + Describe(marked);
  if (read != marked) {
    Note(start + ", but --charset " + *settings.Charset() + " reads it as " + Describe(read) +
         ", as the reader does (the mark is skipped); without --charset the mark decides");
  } else if (settings.Charset() != "Unicode UTF8" && settings.Charset() != "Unicode UTF16") {
    Note(start + ", which decides over --charset " + *settings.Charset() + ": it is read as " +
         Describe(read));
  }
}

// auto: no byte-order mark, and the whole input is well-formed UTF-8 with a byte from 0x80 on,
// judged as the reader keeps the text (the controls it drops left out, also inside a sequence).
std::optional<std::string> ChooseCharset(const InputFile& input) {
  if (MarkOf(input) != Marked::kNone) return std::nullopt;
  cvhostside::TextScan scan(cvhostside::ScanForm::kUtf8, nullptr, cvhostside::ScanGoal::kVerdict);
  std::vector<std::uint8_t> buffer(1 << 20);
  unsigned long long at = 0;
  while (std::size_t got = input.ReadAt(at, buffer.data(), buffer.size())) {
    scan.Add(buffer.data(), got);
    at += got;
    if (!scan.WellFormed()) break;
  }
  if (scan.WellFormed() && at != input.Size()) {
    throw ToolError(kExitFile, "cannot read " + input.ShownName() + " to choose its charset");
  }
  scan.Finish();
  if (scan.WellFormed()) {
    // ASCII reads the same either way: the reader's default stays.
    if (!scan.NonAscii()) return std::nullopt;
    return std::string("Unicode UTF8");
  }
  Note(input.ShownName() + ": read as ANSI (Windows code page 1252): it has no byte-order mark " +
       "and is not well-formed UTF-8 (an ill-formed sequence at byte " +
       std::to_string(scan.FirstIllFormed().value_or(0)) + "); --charset names its character set");
  return std::nullopt;
}

}  // namespace

void NoteCharsetName(const PreferenceSettings& settings) {
  const std::optional<CharsetChoice>& chosen = settings.CharsetChosen();
  if (!chosen || !chosen->matchesNoName) return;
  Note(
      "--charset Unicode matches no catalogue name, so the reader takes the catalogue's first "
      "entry and reads the text as ANSI (Windows code page 1252); --charset utf-8 reads UTF-8, "
      "utf-16le or utf-16be UTF-16");
}

std::optional<std::string> CharsetForFile(const PreferenceSettings& settings,
                                          const InputFile& input) {
  if (settings.ChoosesCharset()) return ChooseCharset(input);
  NoteMarkAgainstName(settings, input);
  return settings.Charset();
}

std::string NotTextMessage(const PreferenceSettings& settings, const InputFile& input,
                           const std::string& reason) {
  std::string message =
      input.ShownName() + " is not text" + (reason.empty() ? "" : " (" + reason + ")");
  const Marked marked = MarkOf(input);
  const bool utf16Mark = marked == Marked::kUtf16Le || marked == Marked::kUtf16Be;
  if (settings.Charset() == "Unicode UTF16" && !utf16Mark) {
    return message +
           "; text in UTF-16 without a byte-order mark is refused by recognition, whatever "
           "--charset says; --force imports it";
  }
  return message + "; not imported (--force imports it anyway)";
}

}  // namespace cvhost
