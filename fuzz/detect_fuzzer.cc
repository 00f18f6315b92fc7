// cvhost's charset detection on any input, whole and repeated to a large input, whose windows
// it reads apart:
// it always answers, with a catalogue entry that decodes (or, for a set the catalogue lacks,
// ANSI with that set's name), a confidence from 0 to 1, close candidates other than the one
// chosen, and the same answer twice, also when the ASCII at its start is known as such.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "options/catalogue_names.h"
#include "tools/cvhost/detect/charset_detector.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "detection fault: %s\n", what);
  std::abort();
}

void Check(const cvhost::DetectionInput& input) {
  const cvhost::CharsetDetection detection =
      cvhost::DetectCharset(input, cvhost::PlatformHint::kPc);
  Require(detection.index >= 0 && detection.index < plaintext::kCharacterSetCount,
          "a catalogue entry");
  Require(detection.confidence >= 0 && detection.confidence <= 1, "a confidence of 0 to 1");
  Require(detection.index != 32, "no entry without a decoding");
  Require((detection.rule == cvhost::DetectionRule::kLacking) == !detection.lacking.empty(),
          "a set the catalogue lacks named exactly when it is the answer");
  if (detection.rule == cvhost::DetectionRule::kLacking ||
      detection.rule == cvhost::DetectionRule::kUndecided) {
    Require(detection.index == plaintext::kCharacterSetAnsi, "ANSI when none is chosen");
  }
  for (const cvhost::CloseCandidate& close : detection.close) {
    Require(close.index >= 0 && close.index < plaintext::kCharacterSetCount, "close entries");
    Require(close.confidence >= 0 && close.confidence <= 1, "close confidences");
    if (detection.rule == cvhost::DetectionRule::kScored)
      Require(close.index != detection.index, "close ones other than the chosen");
  }
  Require(!cvhost::DescribeDetection(detection).empty(), "a description");
  const cvhost::CharsetDetection again = cvhost::DetectCharset(input, cvhost::PlatformHint::kPc);
  Require(again.index == detection.index && again.rule == detection.rule &&
              again.confidence == detection.confidence,
          "the same answer twice");
  // With the ASCII at the start known as such, as an import that has read it knows it.
  std::uint8_t byte = 0;
  unsigned long long ascii = 0;
  while (ascii < std::min<unsigned long long>(input.size, 1 << 16) &&
         input.readAt(ascii, &byte, 1) == 1 && byte < 0x80) {
    ++ascii;
  }
  if (ascii == 0) return;
  const cvhost::CharsetDetection after =
      cvhost::DetectCharset(input, cvhost::PlatformHint::kPc, ascii);
  Require(after.index == detection.index && after.rule == detection.rule &&
              after.confidence == detection.confidence &&
              after.firstIllFormed == detection.firstIllFormed &&
              cvhost::DescribeDetection(after) == cvhost::DescribeDetection(detection),
          "the same answer after known ASCII");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cvhost::DetectionInput whole;
  whole.size = size;
  whole.readAt = [data, size](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
    const std::size_t n = at >= size ? 0 : std::min<std::size_t>(count, size - at);
    std::copy(data + at, data + at + n, buffer);
    return n;
  };
  Check(whole);
  // The same bytes over and over, as a large input whose windows are read apart.
  if (size == 0) return 0;
  cvhost::DetectionInput large;
  large.size = 1ull << 20;
  large.readAt = [data, size](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count;) {
      const std::size_t from = static_cast<std::size_t>((at + i) % size);
      const std::size_t n = std::min(count - i, size - from);
      std::copy(data + from, data + from + n, buffer + i);
      i += n;
    }
    return count;
  };
  Check(large);
  return 0;
}
