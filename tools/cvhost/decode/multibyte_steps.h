// The decoders' per-character step for the multi-byte character sets of decode/multibyte_tables.h,
// and those tables as the step reads them: each byte, pair and sequence as UTF-8 ready to store.
// The scalar loops (decode_scalar.cc) run the step alone; the block kernel (decode_kernel.h)
// takes runs of ASCII a block at a time and runs it for the rest. Internal to decode/.
//
// Ill-formed input, as the WHATWG Encoding Standard recovers from it: a byte that begins no
// character, a lead byte followed by a byte that cannot be its second (then that byte is read
// again on its own) and a pair or four-byte sequence that stands for nothing (then its second
// byte is read again when it is ASCII) each become one U+FFFD, counted. In GB18030 a lead and a
// digit followed by a byte that cannot go on give one U+FFFD, and the bytes after the lead are
// read again. So ASCII, line ends and digits are never taken into a character they do not
// belong to. A character that the end of the input cuts is left to the caller.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_STEPS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_STEPS_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/decode/decode_steps.h"
#include "tools/cvhost/decode/multibyte_tables.h"

namespace cvhost::decode {

// A character's UTF-8 as a word: bytes 0 to 2 (in the order a little-endian store writes them)
// are its UTF-8, the top byte its length (1 to 3). A word for a byte alone may also have bit 31
// set, for a U+FFFD that replaces ill-formed input; its length is then in bits 24 and 25.
using Utf8Word = std::uint32_t;

inline constexpr Utf8Word kWordReplaces = 0x80000000;

// Stores all four bytes of the word: those past its length are overwritten by what follows.
[[gnu::always_inline]] inline void StoreWord(char* out, Utf8Word word) {
  if constexpr (std::endian::native == std::endian::big) {
    word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
  }
  std::memcpy(out, &word, 4);
}

// The UTF-8 of a pair that stands for more than one code point, or for one above U+FFFF.
struct Utf8Sequence {
  std::uint16_t pair;  // lead << 8 | second
  std::uint8_t length;
  char utf8[16];
};

// A table for one line-end mode.
struct MultiByteUtf8 {
  // Every two bytes, by first | second << 8: the word of an ASCII first byte (a CR's is the
  // mode's line end), and of a pair that stands for one character up to U+FFFF; 0 for the rest
  // (a byte from 80 that is no lead, a lead before a byte that cannot follow it or before a
  // digit, a pair that stands for nothing or for a sequence).
  const Utf8Word* words;
  std::array<bool, 256> leads;
  // The lead bytes as two ranges of bytes (the same twice where one holds them all), first and
  // last.
  std::uint8_t leadRanges[2][2];
  std::array<std::uint8_t, 256> trails;  // as MultiByteTable's
  std::array<Utf8Word, 256> singles;     // bytes 80 to FF that are no lead, U+FFFD for none
  const Utf8Sequence* sequences;         // by pair
  unsigned sequenceCount;
  const FourByteRange* ranges;
  unsigned rangeCount;
  // The most bytes of output that one byte of input gives (a CR as CR LF gives two).
  std::size_t longest;
};

[[gnu::always_inline]] inline char* PutReplacementCounted(char* out, unsigned long long& replaced) {
  ++replaced;
  return PutReplacement(out);
}

// Where a step ends: its output's end, and how many bytes of input it took; none for a start
// of a character that the end of the input cuts, when it wrote nothing.
struct StepEnd {
  char* out;
  std::size_t used;
};

// The four bytes at `at` (a lead, then a digit), of which `left` are there.
[[gnu::noinline]] inline StepEnd FourByteStep(const MultiByteUtf8& table, const std::uint8_t* at,
                                              std::size_t left, char* out,
                                              unsigned long long& replaced) {
  if (left < 3) return {out, 0};
  const std::uint8_t third = at[2];
  // Else the digit and the third byte are read again.
  if (third < 0x81 || third > 0xFE) return {PutReplacementCounted(out, replaced), 1};
  if (left < 4) return {out, 0};
  const std::uint8_t fourth = at[3];
  if (fourth < '0' || fourth > '9') return {PutReplacementCounted(out, replaced), 1};
  const std::uint32_t pointer =
      ((at[0] - 0x81u) * 10 + (at[1] - 0x30u)) * 1260 + (third - 0x81u) * 10 + (fourth - 0x30u);
  const FourByteRange* end = table.ranges + table.rangeCount;
  const FourByteRange* range =
      std::upper_bound(table.ranges, end, pointer,
                       [](std::uint32_t p, const FourByteRange& r) { return p < r.pointer; });
  if (range == table.ranges || range[-1].codePoint == 0) {
    return {PutReplacementCounted(out, replaced), 4};
  }
  const std::uint32_t cp = range[-1].codePoint + (pointer - range[-1].pointer);
  return {cp < 0x800 ? PutTwo(cp, out) : cp < 0x10000 ? PutThree(cp, out) : PutFour(cp, out), 4};
}

// Decodes the character at `at`, whose first byte is 80 to FF, of the `left` bytes there.
[[gnu::noinline]] inline StepEnd MultiByteStep(const MultiByteUtf8& table, const std::uint8_t* at,
                                               std::size_t left, char* out,
                                               unsigned long long& replaced) {
  const std::uint8_t byte = at[0];
  if (!table.leads[byte]) {
    const Utf8Word word = table.singles[byte];
    StoreWord(out, word);
    replaced += word >> 31;
    return {out + ((word >> 24) & 3), 1};
  }
  if (left < 2) return {out, 0};
  const std::uint8_t second = at[1];
  const std::uint8_t trail = table.trails[second];
  if (trail == kFourByteDigit) return FourByteStep(table, at, left, out, replaced);
  // The second byte is read again.
  if (trail == kNotTrail) return {PutReplacementCounted(out, replaced), 1};
  const unsigned pair = static_cast<unsigned>(byte) << 8 | second;
  if (const Utf8Word word = table.words[byte | second << 8]; word != 0) {
    StoreWord(out, word);
    return {out + (word >> 24), 2};
  }
  const Utf8Sequence* end = table.sequences + table.sequenceCount;
  const Utf8Sequence* sequence = std::lower_bound(
      table.sequences, end, pair, [](const Utf8Sequence& s, unsigned p) { return s.pair < p; });
  if (sequence != end && sequence->pair == pair) {
    std::memcpy(out, sequence->utf8, sizeof sequence->utf8);
    return {out + sequence->length, 2};
  }
  // An ASCII second byte is read again.
  return {PutReplacementCounted(out, replaced), second < 0x80 ? 1u : 2u};
}

// Whether the eight bytes at `p` are ASCII.
[[gnu::always_inline]] inline bool EightAscii(const std::uint8_t* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, 8);
  return (bytes & 0x8080808080808080) == 0;
}

// Decodes from `i` on, at least one character: pairs that stand for a character up to U+FFFF
// straight from the table, ASCII between them, and the rest a step at a time, until the end,
// or, where at least a block (`block`) is left, until eight bytes of ASCII, which the block
// loop takes faster. False as MultiByteStep.
template <LineEnds kMode>
[[gnu::always_inline]] inline bool MultiByteSteps(const MultiByteUtf8& table,
                                                  const std::uint8_t* src, std::size_t& i,
                                                  std::size_t size, char*& out,
                                                  unsigned long long& replaced, std::size_t block) {
  const Utf8Word* const words = table.words;
  std::size_t at = i;
  char* to = out;
  bool whole = true;
  while (at < size) {
    const std::uint8_t byte = src[at];
    if (byte < 0x80) {
      // The block loop stops at a CR near the end in CR LF mode: that one is taken here.
      if (at != i && size - at >= block && EightAscii(src + at)) break;
      to = PutAscii<kMode>(byte, to);
      ++at;
      continue;
    }
    if (size - at >= 2) {
      const Utf8Word word = words[byte | static_cast<unsigned>(src[at + 1]) << 8];
      if (word != 0) [[likely]] {
        StoreWord(to, word);
        to += word >> 24;
        at += 2;
        continue;
      }
    }
    const StepEnd end = MultiByteStep(table, src + at, size - at, to, replaced);
    if (end.used == 0) {
      whole = false;
      break;
    }
    to = end.out;
    at += end.used;
  }
  i = at;
  out = to;
  return whole;
}

}  // namespace cvhost::decode

#endif  // CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_STEPS_H_
