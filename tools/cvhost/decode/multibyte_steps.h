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
// are its UTF-8, bits 24 and 25 its length (1 to 3, or 0 for what the word does not hold), bit
// 31 set for a U+FFFD that replaces ill-formed input, bit 30 set for a pair whose UTF-8 is in
// `sequences` (at the index in bits 0 to 23).
using Utf8Word = std::uint32_t;

inline constexpr Utf8Word kWordReplaces = 0x80000000;
inline constexpr Utf8Word kWordSequence = 0x40000000;

[[gnu::always_inline]] inline unsigned WordLength(Utf8Word word) {
  return (word >> 24) & 3;
}

// Stores all four bytes of the word: those past its length are overwritten by what follows.
[[gnu::always_inline]] inline void StoreWord(char* out, Utf8Word word) {
  if constexpr (std::endian::native == std::endian::big) {
    word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
  }
  std::memcpy(out, &word, 4);
}

// The UTF-8 of a pair that stands for more than one code point, or for one above U+FFFF.
struct Utf8Sequence {
  char utf8[16];
  std::uint8_t length;
};

struct MultiByteUtf8 {
  std::array<std::uint8_t, 256> leads;  // as MultiByteTable's, kNotLead for 00 to 7F too
  std::array<std::uint8_t, 256> trails;
  std::array<Utf8Word, 256> singles;  // bytes 80 to FF that are no lead, U+FFFD for none
  unsigned trailCount;
  const Utf8Word* pairs;  // by lead index, then trail index; 0 for a pair that stands for nothing
  const Utf8Sequence* sequences;
  const FourByteRange* ranges;
  unsigned rangeCount;
  // The most bytes of output that one byte of input gives (a CR as CR LF gives two).
  std::size_t longest;
};

[[gnu::always_inline]] inline char* PutReplacementCounted(char* out, unsigned long long& replaced) {
  ++replaced;
  return PutReplacement(out);
}

// The four bytes at src[i] (a lead, then a digit); false, with nothing written, when the end of
// the input cuts them.
[[gnu::noinline]] inline bool FourByteStep(const MultiByteUtf8& table, const std::uint8_t* src,
                                           std::size_t& i, std::size_t size, char*& out,
                                           unsigned long long& replaced) {
  if (size - i < 3) return false;
  const std::uint8_t third = src[i + 2];
  if (third < 0x81 || third > 0xFE) {
    out = PutReplacementCounted(out, replaced);
    ++i;  // the digit and the third byte are read again
    return true;
  }
  if (size - i < 4) return false;
  const std::uint8_t fourth = src[i + 3];
  if (fourth < '0' || fourth > '9') {
    out = PutReplacementCounted(out, replaced);
    ++i;
    return true;
  }
  const std::uint32_t pointer = ((src[i] - 0x81u) * 10 + (src[i + 1] - 0x30u)) * 1260 +
                                (third - 0x81u) * 10 + (fourth - 0x30u);
  i += 4;
  const FourByteRange* end = table.ranges + table.rangeCount;
  const FourByteRange* range =
      std::upper_bound(table.ranges, end, pointer,
                       [](std::uint32_t p, const FourByteRange& r) { return p < r.pointer; });
  if (range == table.ranges || range[-1].codePoint == 0) {
    out = PutReplacementCounted(out, replaced);
    return true;
  }
  const std::uint32_t cp = range[-1].codePoint + (pointer - range[-1].pointer);
  out = cp < 0x800 ? PutTwo(cp, out) : cp < 0x10000 ? PutThree(cp, out) : PutFour(cp, out);
  return true;
}

// A pair whose word holds no UTF-8: a sequence, or one that stands for nothing.
[[gnu::noinline]] inline void UnusualPair(const MultiByteUtf8& table, Utf8Word word,
                                          std::uint8_t second, std::size_t& i, char*& out,
                                          unsigned long long& replaced) {
  if ((word & kWordSequence) != 0) {
    const Utf8Sequence& sequence = table.sequences[word & 0xFFFFFF];
    std::memcpy(out, sequence.utf8, sizeof sequence.utf8);
    out += sequence.length;
    i += 2;
    return;
  }
  out = PutReplacementCounted(out, replaced);
  i += second < 0x80 ? 1 : 2;
}

// Decodes the character at src[i] (i < size). False, with nothing written and `i` left at it,
// for a start of a character that the end of the input cuts: the rest may come with the next
// piece.
template <LineEnds kMode>
[[gnu::always_inline]] inline bool MultiByteStep(const MultiByteUtf8& table,
                                                 const std::uint8_t* src, std::size_t& i,
                                                 std::size_t size, char*& out,
                                                 unsigned long long& replaced) {
  const std::uint8_t byte = src[i];
  if (byte < 0x80) {
    out = PutAscii<kMode>(byte, out);
    ++i;
    return true;
  }
  const unsigned lead = table.leads[byte];
  if (lead == kNotLead) {
    const Utf8Word word = table.singles[byte];
    StoreWord(out, word);
    out += WordLength(word);
    replaced += word >> 31;
    ++i;
    return true;
  }
  if (size - i < 2) return false;
  const std::uint8_t second = src[i + 1];
  const unsigned trail = table.trails[second];
  if (trail < table.trailCount) {
    const Utf8Word word = table.pairs[lead * table.trailCount + trail];
    if (WordLength(word) != 0) [[likely]] {
      StoreWord(out, word);
      out += WordLength(word);
      i += 2;
      return true;
    }
    UnusualPair(table, word, second, i, out, replaced);
    return true;
  }
  if (trail == kFourByteDigit) return FourByteStep(table, src, i, size, out, replaced);
  out = PutReplacementCounted(out, replaced);
  ++i;  // the second byte is read again
  return true;
}

// Decodes from `i` on while the rest is shorter than a block (`block`) or starts with a byte
// from 0x80, which the block loop does not take. False as MultiByteStep.
template <LineEnds kMode>
[[gnu::always_inline]] inline bool MultiByteSteps(const MultiByteUtf8& table,
                                                  const std::uint8_t* src, std::size_t& i,
                                                  std::size_t size, char*& out,
                                                  unsigned long long& replaced,
                                                  std::size_t block) {
  do {
    if (!MultiByteStep<kMode>(table, src, i, size, out, replaced)) return false;
  } while (i < size && (size - i < block || src[i] >= 0x80));
  return true;
}

}  // namespace cvhost::decode

#endif  // CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_STEPS_H_
