/*
 * Applies the recognition rules to the start of a stream in a fixed order and stops at the first
 * one that decides. A byte-order mark comes first, then the empty sample, refused controls, the
 * share of counted controls, PostScript and DXF; a sample that gets past them all is plain text.
 * The deciding step leaves its evidence, such as an offset or a count, in the Recognition it
 * returns. The naming and describing functions work from that result alone and do not look at the
 * bytes again.
 */
#include "hostside/recognition_explainer.h"

#include "hostside/text_facts/byte_order_mark.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cvhostside {
namespace {

// Control values 1 to 31 but 28, in three classes; 9, 10 and 13 belong to text.
enum class ControlClass { kNeutral, kCounted, kRefused };

// Values that fall to the default are neutral: NUL, 28, tab, LF, CR and everything from 32 up,
// high bytes included. They neither refuse the sample nor add to the count, though they still
// belong to the total that the share is taken of.
ControlClass ClassOf(std::uint8_t v) {
  switch (v) {
    case 3:
    case 6:
    case 7:
    case 11:
    case 12:
    case 14:
    case 15:
    case 17:
    case 19:
    case 20:
    case 21:
    case 23:
    case 26:
    case 27:
    case 29:
    case 31:
      return ControlClass::kCounted;
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
    case 16:
    case 18:
    case 22:
    case 24:
    case 25:
    case 30:
      return ControlClass::kRefused;
    default:
      return ControlClass::kNeutral;
  }
}

// Spaces and line ends part tokens alike, so the padding of DXF group codes and the kind of line
// end make no difference.
bool IsSeparator(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Whether the first five tokens of `text` are those a DXF drawing starts with.
bool StartsAsDxf(std::string_view text) {
  static constexpr std::string_view kTokens[] = {"0", "SECTION", "2", "HEADER", "9"};
  std::size_t at = 0;
  // Tokens are compared whole and in order: "  0", "SECTION", "  2", "HEADER", "  9" on five lines
  // match, while "SECTIONS" in second place does not.
  for (std::string_view expected : kTokens) {
    while (at < text.size() && IsSeparator(text[at]))
      ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsSeparator(text[at]))
      ++at;
    // An empty token means that the text ran out before all five were found.
    if (start == at || text.substr(start, at - start) != expected) return false;
  }
  return true;
}

}  // namespace

Recognition ExplainRecognition(const std::uint8_t* sample, std::size_t size) {
  Recognition r;
  const std::size_t n = std::min(size, kRecognitionSample);
  r.sampleSize = n;
  // The mark has to be read before the control bytes, because half of an ordinary UTF-16 unit can
  // equal a refused value: U+0108 holds the byte 0x01. The call comes before the test for an empty
  // sample, so it is also made with n = 0.
  switch (ReadByteOrderMark(sample, n).kind) {
    case MarkKind::kUtf16Le:
      r.mark = "UTF-16 little-endian";
      break;
    case MarkKind::kUtf16Be:
      r.mark = "UTF-16 big-endian";
      break;
    case MarkKind::kUtf8:
      r.mark = "UTF-8";
      break;
    case MarkKind::kNone:
      break;
  }
  // A non-empty mark doubles as the flag that one was found. The view points at a string literal,
  // so it stays valid after the return.
  if (!r.mark.empty()) {
    r.text = true;
    r.rule = RecognitionRule::kByteOrderMark;
    return r;
  }
  // Must stay ahead of the division by n and of n - 1 below, which would wrap around for an empty
  // sample.
  if (n == 0) {
    r.rule = RecognitionRule::kEmpty;
    return r;
  }
  // This loop covers all n bytes, including the last one and those after a NUL, which the text
  // searches further down leave out. The first refused byte ends it, with the share still 0.
  for (std::size_t i = 0; i < n; ++i) {
    const ControlClass c = ClassOf(sample[i]);
    if (c == ControlClass::kRefused) {
      r.rule = RecognitionRule::kRefusedControl;
      r.controlByte = sample[i];
      r.offset = i;
      return r;
    }
    if (c == ControlClass::kCounted) ++r.countedControls;
  }
  r.share = static_cast<double>(r.countedControls) * 100.0 / static_cast<double>(n);
  // The limit itself passes: 10 counted controls in 100 bytes give 10.0 and go on, 11 give 11.0
  // and are refused.
  if (r.share > kControlShareLimit) {
    r.rule = RecognitionRule::kControlShare;
    return r;
  }
  // The last byte of the sample does not count, and the text ends at the first NUL.
  std::string_view text(reinterpret_cast<const char*>(sample), n - 1);
  // Without a NUL, find gives npos and substr keeps the whole view. A sample of one byte leaves an
  // empty text, which matches neither format and ends as plain text.
  text = text.substr(0, text.find('\0'));
  static constexpr std::string_view kHeader = "%!PS-Adobe-";
  // The header may stand anywhere in the text, not just at its start. Taking the first one is
  // enough, since a box after a later header also comes after the first.
  const std::size_t header = text.find(kHeader);
  if (header != std::string_view::npos) {
    // The search starts behind the header, so a bounding box ahead of it does not count. A header
    // with no box after it goes on to the DXF test.
    const std::size_t box = text.find("%%BoundingBox:", header + kHeader.size());
    if (box != std::string_view::npos) {
      r.rule = RecognitionRule::kPostScript;
      // The text begins at byte 0 of the sample, so positions in it are offsets in the stream's
      // sample too.
      r.headerOffset = header;
      r.boundingBoxOffset = box;
      return r;
    }
  }
  if (StartsAsDxf(text)) {
    r.rule = RecognitionRule::kDxf;
    return r;
  }
  r.text = true;
  r.rule = RecognitionRule::kPlainText;
  return r;
}

const char* RuleName(RecognitionRule rule) {
  switch (rule) {
    case RecognitionRule::kByteOrderMark:
      return "byte-order-mark";
    case RecognitionRule::kPlainText:
      return "plain-text";
    case RecognitionRule::kEmpty:
      return "empty";
    case RecognitionRule::kRefusedControl:
      return "control";
    case RecognitionRule::kControlShare:
      return "control-share";
    case RecognitionRule::kPostScript:
      return "postscript";
    case RecognitionRule::kDxf:
      return "dxf";
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above.
  return "unknown";
}

const char* ControlName(std::uint8_t value) {
  static const char* const kNames[32] = {"NUL",
                                         "start of heading",
                                         "start of text",
                                         "end of text",
                                         "end of transmission",
                                         "enquiry",
                                         "acknowledge",
                                         "bell",
                                         "backspace",
                                         "tab",
                                         "line feed",
                                         "vertical tab",
                                         "form feed",
                                         "carriage return",
                                         "shift out",
                                         "shift in",
                                         "data link escape",
                                         "device control 1",
                                         "device control 2",
                                         "device control 3",
                                         "device control 4",
                                         "negative acknowledge",
                                         "synchronous idle",
                                         "end of block",
                                         "cancel",
                                         "end of medium",
                                         "substitute",
                                         "escape",
                                         "file separator",
                                         "group separator",
                                         "record separator",
                                         "unit separator"};
  // The table is indexed by the value itself, so its 32 entries must keep their order; the test
  // guards the index.
  return value < 32 ? kNames[value] : "not a control";
}

std::string DescribeRecognition(const Recognition& r) {
  // snprintf cuts a sentence that is too long for the buffer and still terminates it. Returning
  // the buffer builds a std::string, so the text outlives it.
  char line[256];
  switch (r.rule) {
    case RecognitionRule::kByteOrderMark:
      // A string_view carries no promise of a closing NUL, so its length is passed as the
      // precision, which has to be an int.
      std::snprintf(line, sizeof line, "it starts with a %.*s byte-order mark",
                    static_cast<int>(r.mark.size()), r.mark.data());
      return line;
    case RecognitionRule::kPlainText:
      std::snprintf(line, sizeof line,
                    "no control byte that text never holds, %zu rarer control bytes (%.1f %%, "
                    "at most %.0f %%), no PostScript or DXF in the first %zu bytes",
                    r.countedControls, r.share, kControlShareLimit, r.sampleSize);
      return line;
    case RecognitionRule::kEmpty:
      return "it is empty";
    case RecognitionRule::kRefusedControl:
      std::snprintf(line, sizeof line, "control byte 0x%02X (%s) at offset %zu", r.controlByte,
                    ControlName(r.controlByte), r.offset);
      return line;
    case RecognitionRule::kControlShare:
      std::snprintf(line, sizeof line,
                    "%zu of its first %zu bytes are control bytes (%.1f %%, over the limit of "
                    "%.0f %%)",
                    r.countedControls, r.sampleSize, r.share, kControlShareLimit);
      return line;
    case RecognitionRule::kPostScript:
      // Each doubled percent sign prints as one, so four of them give the two that start the
      // bounding-box comment.
      std::snprintf(line, sizeof line,
                    "PostScript with a bounding box: '%%!PS-Adobe-' at offset %zu, "
                    "'%%%%BoundingBox:' at offset %zu",
                    r.headerOffset, r.boundingBoxOffset);
      return line;
    case RecognitionRule::kDxf:
      return "a DXF drawing: it starts with the groups 0 SECTION 2 HEADER 9";
  }
  return "unknown";
}

}  // namespace cvhostside
