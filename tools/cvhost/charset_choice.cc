#include "tools/cvhost/charset_choice.h"

#include <cstdint>
#include <vector>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/import_counts.h"

namespace cvhost {
namespace {

const char* Describe(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::kUtf8:
      return "UTF-8";
    case InputEncoding::kUtf16Le:
      return "UTF-16 little-endian";
    case InputEncoding::kUtf16Be:
      return "UTF-16 big-endian";
    case InputEncoding::kCodePage:
      break;
  }
  return "code-page text";
}

// How the reader reads text with a byte-order mark under the --charset given: the catalogue's
// two Unicode entries override the mark, any other entry leaves it to decide.
InputEncoding ReadUnder(const PreferenceSettings& settings, InputEncoding marked) {
  const std::optional<std::string> charset = settings.Charset();
  if (charset == "Unicode UTF8") return InputEncoding::kUtf8;
  if (charset == "Unicode UTF16") {
    return settings.Value(OptionId::kPlatform) == "Macintosh" ? InputEncoding::kUtf16Be
                                                              : InputEncoding::kUtf16Le;
  }
  return marked;
}

// A byte-order mark that the --charset given contradicts.
void NoteMarkAgainstName(const PreferenceSettings& settings, const InputFile& input) {
  const ExpectedEncoding marked = ExpectEncoding(input.Head(3), nullptr);
  if (marked.markLength == 0) return;
  const InputEncoding read = ReadUnder(settings, marked.encoding);
  const std::string start =
      input.ShownName() + " starts with the byte-order mark of " + Describe(marked.encoding);
  if (read != marked.encoding) {
    Note(start + ", but --charset " + *settings.Charset() + " reads it as " + Describe(read) +
         ", as the reader does (the mark is skipped); without --charset the mark decides");
  } else if (settings.Charset() != "Unicode UTF8" && settings.Charset() != "Unicode UTF16") {
    Note(start + ", which decides over --charset " + *settings.Charset() + ": it is read as " +
         Describe(read));
  }
}

// auto: no byte-order mark, and the whole input is well-formed UTF-8 with a byte from 0x80 on.
std::optional<std::string> ChooseCharset(const InputFile& input) {
  const ExpectedEncoding marked = ExpectEncoding(input.Head(3), nullptr);
  if (marked.markLength > 0) return std::nullopt;
  ImportCounts counts(ExpectedEncoding{InputEncoding::kUtf8, 0});
  std::vector<std::uint8_t> buffer(1 << 20);
  unsigned long long at = 0;
  bool beyondAscii = false;
  while (std::size_t got = input.ReadAt(at, buffer.data(), buffer.size())) {
    counts.Bytes(at, buffer.data(), got);
    for (std::size_t i = 0; i < got && !beyondAscii; ++i)
      beyondAscii = buffer[i] >= 0x80;
    at += got;
  }
  if (at != input.Size()) {
    throw ToolError(kExitFile, "cannot read " + input.ShownName() + " to choose its charset");
  }
  counts.Finish();
  // ASCII reads the same either way: the reader's default stays.
  if (!beyondAscii) return std::nullopt;
  const unsigned long long ill = counts.Replacements(nullptr).value_or(1);
  if (ill == 0) return std::string("Unicode UTF8");
  Note(input.ShownName() + ": read as ANSI (Windows code page 1252): it has no byte-order mark " +
       "and is not well-formed UTF-8 (" + std::to_string(ill) + " ill-formed piece" +
       (ill == 1 ? "" : "s") + "); --charset names its character set");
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
  const ExpectedEncoding marked = ExpectEncoding(input.Head(3), nullptr);
  const bool utf16Mark =
      marked.encoding == InputEncoding::kUtf16Le || marked.encoding == InputEncoding::kUtf16Be;
  if (settings.Charset() == "Unicode UTF16" && !utf16Mark) {
    return message +
           "; text in UTF-16 without a byte-order mark is refused by recognition, whatever "
           "--charset says; --force imports it";
  }
  return message + "; not imported (--force imports it anyway)";
}

}  // namespace cvhost
