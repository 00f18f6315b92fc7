// Which of the catalogue's character sets a file's text is in, for cvhost's default character set
// (auto) and `cvhost check`, the same in both host programs. In order: a byte-order mark decides;
// text that is well-formed UTF-8 all through with a byte from 0x80 on is UTF-8 (the host side's
// text facts judge both, hostside/text_facts/); UTF-16 without a mark shows in its zero bytes;
// text of ASCII alone keeps the reader's default; otherwise a bounded sample (the first 64 KiB
// and three later windows) is decoded with every candidate's table, those with more than 2 %
// undefined sequences are dropped, and each survivor's text is scored with the character-pair
// model (charset_model.h) and a small prior by kind of set and platform. The best is used when
// it is clearly ahead, else the reader's default, ANSI. Text that is clearly in a set the
// catalogue lacks (EUC-JP, CP866, UTF-32, ...) is named as such. Candidates are decoded with the
// tables of cvhost_tables (tools/cvhost/decode/single_byte_tables.h and multibyte_tables.h),
// which the text output decodes with too, and nothing is opened. Used by charset_choice.h.
#ifndef CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_
#define CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvhost {

// The input that detection reads: its size, and a read at an offset that returns how many bytes
// it read (0 at the end, or when it cannot read).
struct DetectionInput {
  unsigned long long size = 0;
  std::function<std::size_t(unsigned long long at, std::uint8_t* buffer, std::size_t count)> readAt;
  std::string name;  // for messages
};

inline constexpr std::size_t kDetectionWindow = 64 * 1024;
inline constexpr int kDetectionWindows = 4;

enum class DetectionRule {
  kEmpty,          // nothing to go by: the reader's default
  kByteOrderMark,  // UTF-8 or UTF-16 with a mark; the reader reads the mark itself
  kUtf8,           // well-formed UTF-8 with a byte from 0x80 on, all through
  kUtf16,          // UTF-16 without a mark, by its zero bytes
  kAscii,          // only ASCII: the reader's default
  kScored,         // the best of the scored candidates, clearly ahead
  kLacking,        // clearly a set the catalogue lacks: the reader's default
  kUndecided,      // no candidate clearly ahead: the reader's default
};

enum class PlatformHint { kPc, kMacintosh };

struct CloseCandidate {
  int index;  // catalogue index
  double confidence;
};

struct CharsetDetection {
  DetectionRule rule = DetectionRule::kEmpty;
  int index = 0;           // the catalogue entry the text is in (ANSI where none is chosen)
  bool bigEndian = false;  // UTF-16 (mark or not): its byte order
  double confidence = 1;   // that `index` (or `lacking`) is right, in hundredths: 1 for the rules
  std::string lacking;     // kLacking: the set the text looks like ("EUC-JP")
  // Other candidates with other text that came close, best first.
  std::vector<CloseCandidate> close;
  // Not UTF-8: where its first ill-formed sequence begins.
  std::optional<unsigned long long> firstIllFormed;
  // Whether the catalogue entry `index` is chosen for the text, which the reader would not
  // otherwise read it as: UTF-8, UTF-16 without a mark, a scored set.
  bool Chooses() const {
    return rule == DetectionRule::kUtf8 || rule == DetectionRule::kUtf16 ||
           rule == DetectionRule::kScored;
  }
};

// Detects the character set of `input`: reads its start, all of it while it is well-formed
// UTF-8, and the sample's windows. Throws ToolError (kExitFile) when it cannot read them.
// `asciiBefore`: the bytes before this offset are known to be ASCII (an import has read them),
// so that the UTF-8 scan starts there; the answer is the one of the whole input.
CharsetDetection DetectCharset(const DetectionInput& input, PlatformHint hint,
                               unsigned long long asciiBefore = 0);

// Whether an input whose first kDetectionWindow bytes are `head`, with more after them, leaves
// its detection to what follows: the head is ASCII alone, so there is no byte-order mark, and
// shows no zero bytes of UTF-16 or UTF-32. Every set detection can then choose reads the head
// (and any ASCII after it) as the reader's default does, so an import may start with that
// default and leave the choice to its first byte from 0x80 (DetectCharset's `asciiBefore`).
bool HeadLeavesDetectionOpen(std::span<const std::uint8_t> head);
// The same for bytes in memory.
CharsetDetection DetectCharset(std::span<const std::uint8_t> bytes, PlatformHint hint);

// The catalogue name of entry `index`.
const char* CatalogueNameOf(int index);

// A confidence as the outputs write it, with two decimals ("0.93"), the same in every build.
std::string FormatConfidence(double confidence);

// What was detected, for messages: "Windows Cyrillic (detected, 0.93)", "Unicode UTF8
// (well-formed UTF-8)", "ANSI (looks like EUC-JP, which the reader cannot import)".
std::string DescribeDetection(const CharsetDetection& detection);

// For tests: the catalogue entries and the sets the catalogue lacks that detection chooses
// among, by name, and whether each has its table in this build.
struct DetectionCandidate {
  std::string name;
  bool decodable;
};
std::vector<DetectionCandidate> DetectionCandidates();

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DETECT_CHARSET_DETECTOR_H_
