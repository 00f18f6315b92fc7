// Plain-text recognition: byte-order marks, control statistics, and the two text formats that
// are not imported as plain text (PostScript with a bounding box, DXF drawings).
#include "text/recognition.h"

#include <cstring>
#include <string_view>

namespace plaintext {
namespace {

constexpr std::uint64_t kEveryByte = ~std::uint64_t{0} / 255;  // 0x0101...01

// Nonzero exactly when some byte of `word` is below 32 (the values that can be controls).
constexpr std::uint64_t HasByteBelow32(std::uint64_t word) {
  return (word - kEveryByte * 32) & ~word & (kEveryByte * 128);
}

// Checks the control values of sample[0, n). False at the first refused value; otherwise
// true with the number of counted values in `count`. Text holds a byte below 32 only every
// few dozen bytes (line ends), so whole 8-byte words without one are skipped.
bool PassesControlStatistics(const std::uint8_t* sample, std::size_t n, std::uint32_t counted,
                             std::uint32_t refused, std::size_t& count) {
  std::size_t counter = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, sample + i, sizeof word);
    if (HasByteBelow32(word) == 0) continue;
    std::uint32_t hit = 0;
    for (std::size_t k = i; k < i + 8; ++k) {
      const std::uint32_t b = sample[k];
      if (b < 32) {
        hit |= (refused >> b) & 1u;
        counter += (counted >> b) & 1u;
      }
    }
    if (hit != 0) return false;
  }
  for (; i < n; ++i) {
    const std::uint32_t b = sample[i];
    if (b < 32) {
      if (((refused >> b) & 1u) != 0) return false;
      counter += (counted >> b) & 1u;
    }
  }
  count = counter;
  return true;
}

// The fixed start of a PostScript DSC header line: "%!PS-", the conventions' five-letter
// keyword, "-".
constexpr char kDscHeaderPrefix[] = {'%',    '!',    'P',    'S',    '-', '\x41',
                                     '\x64', '\x6f', '\x62', '\x65', '-'};
constexpr std::string_view kDscHeader(kDscHeaderPrefix, sizeof kDscHeaderPrefix);
constexpr std::string_view kBoundingBox = "%%BoundingBox:";

bool IsPostScriptWithBoundingBox(std::string_view text) {
  const std::size_t header = text.find(kDscHeader);
  if (header == std::string_view::npos) return false;
  return text.find(kBoundingBox, header + kDscHeader.size()) != std::string_view::npos;
}

constexpr bool IsTokenSeparator(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// True when the first five tokens are the group codes and names that open a DXF header
// section.
bool IsDxfDrawing(std::string_view text) {
  static constexpr std::string_view kOpening[] = {"0", "SECTION", "2", "HEADER", "9"};
  std::size_t pos = 0;
  for (const std::string_view expected : kOpening) {
    while (pos < text.size() && IsTokenSeparator(text[pos]))
      ++pos;
    if (pos == text.size()) return false;
    std::size_t end = pos;
    while (end < text.size() && !IsTokenSeparator(text[end]))
      ++end;
    if (text.substr(pos, end - pos) != expected) return false;
    pos = end;
  }
  return true;
}

}  // namespace

bool IsPlainTextSample(std::uint8_t* sample, std::size_t n, std::uint32_t textControlMask,
                       std::uint32_t toleratedControlMask) noexcept {
  if (n >= 2 &&
      ((sample[0] == 0xff && sample[1] == 0xfe) || (sample[0] == 0xfe && sample[1] == 0xff))) {
    return true;
  }
  if (n >= 3 && sample[0] == 0xef && sample[1] == 0xbb && sample[2] == 0xbf) return true;
  if (n == 0) return false;

  const std::uint32_t classified = kControlValueMask & ~textControlMask;
  std::size_t count = 0;
  if (!PassesControlStatistics(sample, n, classified & toleratedControlMask,
                               classified & ~toleratedControlMask, count)) {
    return false;
  }
  if (static_cast<double>(count) * 100.0 / static_cast<double>(n) > 10.0) return false;

  sample[n - 1] = 0;
  const auto* begin = reinterpret_cast<const char*>(sample);
  const auto* nul = static_cast<const char*>(std::memchr(begin, 0, n));
  const std::string_view text(begin, static_cast<std::size_t>(nul - begin));
  if (IsPostScriptWithBoundingBox(text)) return false;
  return !IsDxfDrawing(text);
}

}  // namespace plaintext
