/*
 * Decides, for one input file, which character set it is read with, and tells the user where that
 * choice is not obvious. CharsetForFile either runs the detection on the bytes or passes on the
 * set named in the settings, after holding it against the byte-order mark. For a long input whose
 * head leaves the detection open, ChoiceCanWait says so; AsciiWatch counts the ASCII bytes that
 * open the data passing through it, and CharsetAfterAscii runs the same detection with such a
 * count. The resulting FileCharset is then turned into settings, JSON or a check against the
 * default reading by the functions near the end.
 */
#include "tools/cvhost/charset_choice.h"

#include <cstdint>

#include "hostside/json.h"
#include "hostside/text_facts/byte_order_mark.h"
#include "hostside/text_facts/text_scan.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

// How the first bytes of the input are read: the mark and the encoding it gives.
using Marked = cvhostside::MarkKind;

// Three bytes are enough: the UTF-8 mark is three bytes long and the UTF-16 marks are two.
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
  // An empty optional compares unequal to both names, so with no charset set the mark is returned
  // unchanged.
  if (charset == "Unicode UTF8") return Marked::kUtf8;
  if (charset == "Unicode UTF16") {
    // A platform that is not set gives little-endian too. With a little-endian mark, "Unicode
    // UTF16" and the platform "Macintosh", the result is big-endian, which the caller reports as a
    // contradiction.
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
    // The charset has a value here: ReadUnder departs from the mark only after matching one of the
    // two Unicode names.
    Note(start + ", but --charset " + *settings.Charset() + " reads it as " + Describe(read) +
         ", as the reader does (the mark is skipped); without --charset the mark decides");
  } else if (settings.Charset() != "Unicode UTF8" && settings.Charset() != "Unicode UTF16") {
    Note(start + ", which decides over --charset " + *settings.Charset() + ": it is read as " +
         Describe(read));
  }
}

DetectionInput InputOf(const InputFile& input) {
  DetectionInput detection;
  detection.size = input.Size();
  detection.name = input.ShownName();
  // The lambda holds a reference to the input, so the DetectionInput must not outlive the
  // InputFile it was made from.
  detection.readAt = [&input](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
    return input.ReadAt(at, buffer, count);
  };
  return detection;
}

// ": it has no byte-order mark and is not well-formed UTF-8 (...)", for a note on text that is
// not read as UTF-8.
std::string WhyNotUtf8(const CharsetDetection& detection) {
  // Tests whether an offset is present, not whether it is zero, so an ill-formed sequence at byte
  // 0 is still reported.
  if (!detection.firstIllFormed) return ": it has no byte-order mark";
  return ": it has no byte-order mark and is not well-formed UTF-8 (an ill-formed sequence at "
         "byte " +
         std::to_string(*detection.firstIllFormed) + ")";
}

// auto: what the detection finds, and the notes on what is not obvious.
FileCharset ChooseCharset(const PreferenceSettings& settings, const InputFile& input,
                          unsigned long long asciiBefore) {
  FileCharset chosen;
  chosen.detection = DetectCharset(InputOf(input), HintOf(settings), asciiBefore);
  const CharsetDetection& detection = *chosen.detection;
  const std::string& name = input.ShownName();
  const std::string names = "; --charset names its character set";
  // May still be withdrawn below, when the platform given contradicts the byte order found.
  bool reads = detection.Chooses();
  switch (detection.rule) {
    case DetectionRule::kEmpty:
    case DetectionRule::kByteOrderMark:
    case DetectionRule::kUtf8:
    case DetectionRule::kAscii:
      break;
    case DetectionRule::kUtf16: {
      // Its byte order is the platform's: one given that contradicts it leaves the text to the
      // reader's default.
      const std::optional<std::string>& platform = settings.Value(OptionId::kPlatform);
      // Any platform other than "Macintosh" stands for little-endian: big-endian text under "PC"
      // compares false with true and is a contradiction, while under "Macintosh" both sides are
      // true and it is read.
      if (platform && (*platform == "Macintosh") != detection.bigEndian) {
        Note(name + ": read as ANSI (Windows code page 1252): it looks like " +
             DescribeDetection(detection) + ", which --platform " + *platform + " does not read" +
             names);
        // Leaves charset, conversion and code page unset although the detection stays filled in,
        // so ReadsAsDefault gives true and ChosenJson an empty string.
        reads = false;
      } else {
        // Set only when the user gave no platform; WithChosenPlatform later carries it into the
        // settings, as the charset name alone does not tell the byte order.
        if (!platform) chosen.platform = detection.bigEndian ? "Macintosh" : "PC";
        Note(name + ": read as " + DescribeDetection(detection) + WhyNotUtf8(detection) + names);
      }
      break;
    }
    case DetectionRule::kScored:
      Note(name + ": read as " + DescribeDetection(detection) + WhyNotUtf8(detection) + names);
      break;
    case DetectionRule::kLacking:
      Note(name + ": looks like " + detection.lacking +
           ", which the reader cannot import; read as ANSI (Windows code page 1252)" +
           WhyNotUtf8(detection) + names);
      break;
    case DetectionRule::kUndecided: {
      std::string close;
      for (const CloseCandidate& one : detection.close) {
        close += (close.empty() ? "; close: " : ", ") + std::string(CatalogueNameOf(one.index)) +
                 " " + FormatConfidence(one.confidence);
      }
      Note(name + ": read as ANSI (Windows code page 1252), as no character set is clearly ahead" +
           close + WhyNotUtf8(detection) + names);
      break;
    }
  }
  if (reads) {
    const int index = detection.index;
    chosen.charset = CatalogueNameOf(index);
    // Points into the catalogue itself and not at a copy, because ReadsAsDefault compares
    // conversions by address.
    chosen.conversion = &plaintext::kCatalogue[index].conversion;
    chosen.codePage = plaintext::kCatalogue[index].codePage;
  }
  return chosen;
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

FileCharset CharsetForFile(const PreferenceSettings& settings, const InputFile& input) {
  // Nothing has been passed over as ASCII yet, so the count is 0.
  if (settings.ChoosesCharset()) return ChooseCharset(settings, input, 0);
  NoteMarkAgainstName(settings, input);
  FileCharset named;
  named.charset = settings.Charset();
  if (const std::optional<CharsetChoice>& chosen = settings.CharsetChosen()) {
    named.conversion = chosen->conversion;
    named.codePage = plaintext::ScriptAndCodePageForCharacterSet(chosen->index).codePage;
  }
  return named;
}

bool ChoiceCanWait(const PreferenceSettings& settings, const InputFile& input) {
  // An input no longer than the window gains nothing by waiting, as its head is already all of it.
  if (!settings.ChoosesCharset() || input.Size() <= kDetectionWindow) return false;
  const std::string head = input.Head(static_cast<unsigned>(kDetectionWindow));
  // A head that comes back shorter than the window is not judged, and the choice is then made at
  // once.
  return head.size() == kDetectionWindow &&
         HeadLeavesDetectionOpen({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
}

FileCharset CharsetAfterAscii(const PreferenceSettings& settings, const InputFile& input,
                              unsigned long long asciiBefore) {
  return ChooseCharset(settings, input, asciiBefore);
}

bool ReadsAsDefault(const FileCharset& chosen) {
  if (!chosen.charset) return true;
  if (chosen.platform || *chosen.charset != CatalogueNameOf(plaintext::kCharacterSetAnsi)) {
    return false;
  }
  if (chosen.conversion == nullptr) return true;
  // The text output decodes a code page as its first catalogue entry does.
  for (const plaintext::CatalogueRow& row : plaintext::kCatalogue) {
    // Returns at the first row with this code page, whatever the answer: if two rows share a code
    // page, the conversion of the second does not count as the default.
    if (row.codePage == chosen.codePage) return &row.conversion == chosen.conversion;
  }
  return false;
}

// Advances the count of leading ASCII bytes and sets due_ at the first byte that ends them. With
// 100 counted, a block of 50 at position 80 has 20 bytes already seen; if 10 of the other 30 are
// ASCII, the count becomes 110 and due_ is set, while 30 would make it 130 and leave due_ clear.
void AsciiWatch::Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) {
  // Passed on before the early returns, so the next receiver gets every block, also after due_ is
  // set.
  if (next_ != nullptr) next_->Bytes(position, data, size);
  const unsigned long long end = position + size;
  if (due_ || end <= asciiBefore_) return;
  if (position > asciiBefore_) {
    due_ = true;  // bytes skipped: not known to be ASCII
    return;
  }
  // Cannot wrap, since position is at most asciiBefore_ here, and stays below size because the
  // block ends after it.
  const std::size_t seen = static_cast<std::size_t>(asciiBefore_ - position);
  const std::size_t ascii = cvhostside::AsciiLength(data + seen, size - seen);
  asciiBefore_ += ascii;
  due_ = seen + ascii < size;
}

PreferenceSettings WithChosenPlatform(const PreferenceSettings& settings,
                                      const FileCharset& chosen) {
  // Works on a copy, so a platform found for one file does not leak into the caller's settings.
  PreferenceSettings with = settings;
  if (chosen.platform) with.Take(Row(OptionId::kPlatform), *chosen.platform);
  return with;
}

PlatformHint HintOf(const PreferenceSettings& settings) {
  const std::optional<std::string>& platform = settings.Value(OptionId::kPlatform);
  // No platform given counts as PC, and any value other than "PC" as Macintosh.
  return platform && *platform != "PC" ? PlatformHint::kMacintosh : PlatformHint::kPc;
}

CharsetDetection DetectFileCharset(const InputFile& input, PlatformHint hint) {
  return DetectCharset(InputOf(input), hint);
}

std::string DetectionJson(const CharsetDetection& detection) {
  std::string out = "{\"name\":";
  cvhostside::AppendJsonString(out, CatalogueNameOf(detection.index));
  out += ",\"detection\":";
  cvhostside::AppendJsonString(out, DescribeDetection(detection));
  // The confidence goes in without quotes, so its formatted text must be a JSON value by itself.
  out += ",\"confidence\":" + FormatConfidence(detection.confidence) + "}";
  return out;
}

std::string ChosenJson(const FileCharset& chosen) {
  // Empty when the charset was named and not detected, or when the detection ended in no charset
  // to read with.
  return chosen.detection && chosen.charset ? DetectionJson(*chosen.detection) : std::string();
}

std::string NotTextMessage(const PreferenceSettings& settings, const InputFile& input,
                           const std::string& reason) {
  std::string message =
      input.ShownName() + " is not text" + (reason.empty() ? "" : " (" + reason + ")");
  const Marked marked = MarkOf(input);
  const bool utf16Mark = marked == Marked::kUtf16Le || marked == Marked::kUtf16Be;
  // A UTF-8 mark counts as having no UTF-16 mark, so such a file gets this longer message too.
  if (settings.Charset() == "Unicode UTF16" && !utf16Mark) {
    return message +
           "; text in UTF-16 without a byte-order mark is refused by recognition, whatever "
           "--charset says; --force imports it";
  }
  return message + "; not imported (--force imports it anyway)";
}

}  // namespace cvhost
