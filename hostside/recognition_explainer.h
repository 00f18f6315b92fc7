// Why a stream is or is not plain text, worked out on the host side from the recognition rules
// (byte-order marks, control classes, their share, PostScript with a bounding box, DXF) for
// messages: which rule decided, and where. It never decides anything: cvhost asks the module's
// CanRead, and shows the reason only when this verdict agrees with that answer. Independent of
// the test reference in hostside/reference/, which it does not link. Used by cvhost's check and
// import commands and by the tests.
#ifndef CORVANE_HOSTSIDE_RECOGNITION_EXPLAINER_H_
#define CORVANE_HOSTSIDE_RECOGNITION_EXPLAINER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvhostside {

// The bytes of a stream that recognition looks at: the first 64 KiB.
inline constexpr std::size_t kRecognitionSample = 65536;
// A share of counted controls above this many percent refuses the sample.
inline constexpr double kControlShareLimit = 10.0;

enum class RecognitionRule {
  kByteOrderMark,   // text: the sample starts with a byte-order mark
  kPlainText,       // text: no rule refused it
  kEmpty,           // not text: no byte at all
  kRefusedControl,  // not text: a control byte that never occurs in text
  kControlShare,    // not text: too many of the rarer control bytes
  kPostScript,      // not text: a PostScript header followed by a bounding box
  kDxf,             // not text: starts as a DXF drawing does
};

struct Recognition {
  bool text = false;
  RecognitionRule rule = RecognitionRule::kPlainText;
  std::size_t sampleSize = 0;
  // kByteOrderMark: "UTF-8", "UTF-16 little-endian" or "UTF-16 big-endian".
  std::string_view mark;
  // kRefusedControl: the first refused byte and where it is.
  std::uint8_t controlByte = 0;
  std::size_t offset = 0;
  // kControlShare (and kPlainText): the counted controls, and their share in percent.
  std::size_t countedControls = 0;
  double share = 0;
  // kPostScript: where the header and the bounding-box comment after it start.
  std::size_t headerOffset = 0;
  std::size_t boundingBoxOffset = 0;
};

// The verdict and its reason for `sample`, the first bytes of a stream (only the first
// kRecognitionSample count).
Recognition ExplainRecognition(const std::uint8_t* sample, std::size_t size);

// Short machine names of the rules, for JSON: "byte-order-mark", "plain-text", "empty",
// "control", "control-share", "postscript", "dxf".
const char* RuleName(RecognitionRule rule);

// One sentence for people, such as "control byte 0x08 (backspace) at offset 17".
std::string DescribeRecognition(const Recognition& recognition);

// The name of a control value (1 to 31), such as "backspace" or "form feed".
const char* ControlName(std::uint8_t value);

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_RECOGNITION_EXPLAINER_H_
