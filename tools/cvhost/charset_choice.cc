#include "tools/cvhost/charset_choice.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/control_masks.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

// How the first bytes of the input are read: the mark and the encoding it gives.
enum class Marked { kNone, kUtf8, kUtf16Le, kUtf16Be };

Marked MarkOf(const InputFile& input) {
  const std::string head = input.Head(3);
  auto at = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return Marked::kUtf16Le;
  if (head.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return Marked::kUtf16Be;
  if (head.size() == 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return Marked::kUtf8;
  return Marked::kNone;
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

// The input as the reader keeps its text (the control bytes it drops left out, also inside a
// sequence), read as UTF-8 from start to end: whether a byte goes beyond ASCII, and where the
// first ill-formed sequence starts (a sequence that the end cuts is ill-formed too).
struct Utf8Survey {
  bool beyondAscii = false;
  std::optional<unsigned long long> illFormedAt;
};

class Utf8Scan {
 public:
  // Scans `size` bytes from input position `position` on; false once it met an ill-formed one.
  bool Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (needs_ == 0) {
        // Eight ASCII bytes at a time where they come.
        while (i + 8 <= size) {
          std::uint64_t eight;
          std::memcpy(&eight, data + i, 8);
          if ((eight & 0x8080808080808080u) != 0) break;
          i += 8;
        }
        if (i == size) break;
        if (data[i] < 0x80) continue;
      }
      if (!Take(position + i, data[i])) return false;
    }
    return true;
  }
  // The end of the input: a sequence it cuts is ill-formed.
  Utf8Survey Finish() {
    if (needs_ != 0 && !survey_.illFormedAt) survey_.illFormedAt = start_;
    return survey_;
  }

 private:
  bool Take(unsigned long long position, std::uint8_t byte) {
    if (plaintext::IsDroppedControl(byte, plaintext::kTextControlMask)) return true;
    if (byte >= 0x80) survey_.beyondAscii = true;
    if (needs_ > 0) {
      if (byte >= low_ && byte <= high_) {
        --needs_;
        low_ = 0x80;
        high_ = 0xBF;
        return true;
      }
      survey_.illFormedAt = start_;
      return false;
    }
    if (byte < 0x80) return true;
    start_ = position;
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      needs_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needs_ = 2;
      if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
      if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needs_ = 3;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
      survey_.illFormedAt = position;
      return false;
    }
    return true;
  }

  Utf8Survey survey_;
  unsigned needs_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;
  unsigned long long start_ = 0;
};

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

// auto: no byte-order mark, and the whole input is well-formed UTF-8 with a byte from 0x80 on.
std::optional<std::string> ChooseCharset(const InputFile& input) {
  if (MarkOf(input) != Marked::kNone) return std::nullopt;
  Utf8Scan scan;
  std::vector<std::uint8_t> buffer(1 << 20);
  unsigned long long at = 0;
  while (std::size_t got = input.ReadAt(at, buffer.data(), buffer.size())) {
    const bool sound = scan.Bytes(at, buffer.data(), got);
    at += got;
    if (!sound) break;
  }
  const Utf8Survey survey = scan.Finish();
  if (!survey.illFormedAt && at != input.Size()) {
    throw ToolError(kExitFile, "cannot read " + input.ShownName() + " to choose its charset");
  }
  // ASCII reads the same either way: the reader's default stays.
  if (!survey.beyondAscii) return std::nullopt;
  if (!survey.illFormedAt) return std::string("Unicode UTF8");
  Note(input.ShownName() + ": read as ANSI (Windows code page 1252): it has no byte-order mark " +
       "and is not well-formed UTF-8 (an ill-formed sequence at byte " +
       std::to_string(*survey.illFormedAt) + "); --charset names its character set");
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
