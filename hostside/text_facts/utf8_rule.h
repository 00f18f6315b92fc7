// Well-formed UTF-8, the host side's one definition: what a lead byte needs after it (the
// scalar rule), and the tables of the same rule for a check of whole vectors by byte pairs
// (utf8_block_check.h). Used by the text scan (text_scan.h: the summary's counts, --strict,
// --charset auto and the UTF-8 hint), by cvhost's decoders (tools/cvhost/decode/) and by the
// JSON writer (json.h). Header-only.
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_RULE_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_RULE_H_

#include <array>
#include <cstdint>

namespace cvhostside {

// What a byte starts: `needs` continuation bytes, the first of them in `low` to `high` (narrower
// after E0, ED, F0 and F4, which would start an overlong, a surrogate or a value above
// U+10FFFF), the others in 80 to BF. ASCII needs none; a byte that starts no sequence (a
// continuation byte, C0, C1, F5 to FF) is `kStartsNone`.
struct Utf8Lead {
  static constexpr std::uint8_t kStartsNone = 0xFF;
  std::uint8_t needs = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;

  constexpr bool StartsNone() const { return needs == kStartsNone; }
  // Whether `next`, the continuation byte number `k` (1 to needs), fits.
  constexpr bool Fits(unsigned k, std::uint8_t next) const {
    return k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
  }
};

constexpr Utf8Lead Utf8LeadOf(std::uint8_t lead) {
  if (lead < 0x80) return {0, 0x80, 0xBF};
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {2, static_cast<std::uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<std::uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {3, static_cast<std::uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<std::uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return {Utf8Lead::kStartsNone, 0x80, 0xBF};
}

// The same rule by byte pairs, for vectors: each bit names a way in which two bytes in a row can
// be ill-formed and is set in the entry of the first byte's high nibble, its low nibble and the
// second byte's high nibble that the way needs; a pair is ill-formed where all three share a
// bit. A third or fourth byte is checked apart: it must be a continuation, and only there may
// two continuations follow each other (kTwoConts).
namespace utf8_pairs {

constexpr std::uint8_t kTooShort = 1 << 0;      // a lead, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF 80..BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // a continuation, then another
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

alignas(16) constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                                    kCarry | kOverlong2,
                                                    kCarry,
                                                    kCarry,
                                                    kCarry | kTooLarge,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// Whether the pair (first, second) is ill-formed by the tables, for checking them against the
// scalar rule.
constexpr bool PairFlagged(std::uint8_t first, std::uint8_t second) {
  return (kFirstHigh[first >> 4] & kFirstLow[first & 0x0F] & kSecondHigh[second >> 4]) != 0;
}

}  // namespace utf8_pairs

// The largest byte that starts no sequence that a vector's end cuts, by its distance from the
// end (1 the last byte): C0 and above at the last byte, E0 and above one before it, F0 and
// above two before it start a sequence that goes on.
constexpr std::uint8_t Utf8LargestWholeAt(unsigned fromEnd) {
  return fromEnd == 1 ? 0xBF : fromEnd == 2 ? 0xDF : fromEnd == 3 ? 0xEF : 0xFF;
}

// Utf8LargestWholeAt for the 64 bytes before an end, in memory order: a vector of N bytes loads
// the last N.
alignas(64) inline constexpr std::array<std::uint8_t, 64> kUtf8LargestWhole = [] {
  std::array<std::uint8_t, 64> bytes{};
  for (unsigned i = 0; i < 64; ++i)
    bytes[i] = Utf8LargestWholeAt(64 - i);
  return bytes;
}();

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_RULE_H_
