// Which of the catalogue's character sets a file's text is in, for `--charset auto` and
// `cvhost check`: a byte-order mark decides; well-formed UTF-8 is UTF-8; UTF-16 without a mark
// shows in its zero bytes; pure ASCII is ASCII; otherwise the sample is decoded with every
// catalogue decoder (decode/), those with more than 2 % undefined sequences are dropped, and
// each survivor's text is scored with the character-pair model (charset_model.h) and a small
// prior by kind of set and platform. It reads a bounded sample (the first 64 KiB and three
// later windows), so its cost does not grow with the file. Text that is clearly in a set the
// catalogue lacks (EUC-JP, CP866, UTF-32, ...) is named as such. Used by the commands.
#ifndef CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_
#define CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cvhost {

// Windows of the input that detection reads.
struct DetectionSample {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;  // where each window begins in `bytes`; the first is 0
  unsigned long long inputSize = 0;
  bool whole = false;  // the windows are the whole input

  std::size_t Windows() const { return starts.size(); }
  std::span<const std::uint8_t> Window(std::size_t i) const;
};

inline constexpr std::size_t kDetectionWindow = 64 * 1024;
inline constexpr int kDetectionWindows = 4;

// The sample of an input of `size` bytes: the first window and, for a larger input, up to three
// more spread over the rest. `readAt` reads at an offset and returns how many bytes it read.
DetectionSample ReadDetectionSample(
    unsigned long long size,
    const std::function<std::size_t(unsigned long long, std::uint8_t*, std::size_t)>& readAt);

// A sample of bytes held in memory, whole.
DetectionSample SampleOf(std::span<const std::uint8_t> bytes);

enum class DetectionRule {
  kEmpty,          // nothing to go by: ANSI
  kByteOrderMark,  // UTF-8 or UTF-16 with a mark; the module reads the mark itself
  kUtf8,           // well-formed UTF-8 with non-ASCII characters
  kUtf16,          // UTF-16 without a mark, by its zero bytes
  kAscii,          // only ASCII
  kScored,         // the best of the scored candidates, clearly ahead
  kLacking,        // clearly a set the catalogue lacks: read as ANSI
  kUndecided,      // no candidate clearly ahead: ANSI
};

enum class PlatformHint { kPc, kMacintosh };

struct CloseCandidate {
  int index;  // catalogue index
  double confidence;
};

struct CharsetDetection {
  DetectionRule rule = DetectionRule::kEmpty;
  int index = 0;           // the catalogue entry to read the text with
  bool bigEndian = false;  // UTF-16 (mark or not): its byte order
  double confidence = 1;   // that `index` (or `lacking`) is right: 1 for the rules
  std::string lacking;     // kLacking: the set the text looks like ("EUC-JP")
  // Other candidates with other text that came close, best first.
  std::vector<CloseCandidate> close;
  bool whole = false;  // the sample was the whole input
};

CharsetDetection DetectCharset(const DetectionSample& sample, PlatformHint hint);

// The catalogue name of entry `index`.
const char* CatalogueNameOf(int index);

// What was detected, for messages: "Windows Cyrillic (detected, 0.93)", "Unicode UTF8
// (well-formed UTF-8)", "ANSI (looks like EUC-JP, which the reader cannot import)".
std::string DescribeDetection(const CharsetDetection& detection);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_
