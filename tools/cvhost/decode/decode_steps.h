// The decoders' per-character steps: writing UTF-8 and line ends, and decoding one character of
// UTF-8, UTF-16 little-endian or single-byte code-page text. The scalar loops (decode_scalar.cc)
// run them alone and are the reference; the block kernel (decode_kernel.h) runs them for what
// its blocks do not take. Internal to decode/.
//
// Replacement: every ill-formed piece becomes one U+FFFD and what follows it is decoded on its
// own. In UTF-8 that piece is the longest start of a valid sequence (a lead byte with the
// continuation bytes that still fit it), or a single byte that starts none (a stray
// continuation byte, C0, C1, F5 to FF); so overlongs, surrogates and values above U+10FFFF
// never reach the output. In UTF-16 it is a surrogate without its partner.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_DECODE_STEPS_H_
#define CORVANE_TOOLS_CVHOST_DECODE_DECODE_STEPS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostside/text_facts/utf8_rule.h"
#include "tools/cvhost/command_line.h"

namespace cvhost::decode {

inline constexpr std::uint32_t kReplacement = 0xFFFD;
// Input is converted in pieces of this many bytes, each straight into room reserved for the
// piece's longest possible output in the sink's buffer.
inline constexpr std::size_t kPiece = 1 << 16;
// Room beyond that for whole-vector and whole-word stores past the last byte written: up to
// three blocks of the widest kernel (64 bytes), and a block more.
inline constexpr std::size_t kSlack = 256;
// The block width of the scalar loops: they take every unit one step at a time.
inline constexpr std::size_t kNoBlocks = static_cast<std::size_t>(-1);

template <LineEnds kMode>
[[gnu::always_inline]] inline char* PutLineEnd(char* out) {
  if constexpr (kMode == LineEnds::kLf) {
    *out++ = '\n';
  } else if constexpr (kMode == LineEnds::kCr) {
    *out++ = '\r';
  } else {
    out[0] = '\r';
    out[1] = '\n';
    out += 2;
  }
  return out;
}

// An ASCII byte, a CR as the line end.
template <LineEnds kMode>
[[gnu::always_inline]] inline char* PutAscii(std::uint32_t byte, char* out) {
  if (byte == '\r') return PutLineEnd<kMode>(out);
  *out = static_cast<char>(byte);
  return out + 1;
}

inline char* PutTwo(std::uint32_t cp, char* out) {
  out[0] = static_cast<char>(0xC0 | (cp >> 6));
  out[1] = static_cast<char>(0x80 | (cp & 0x3F));
  return out + 2;
}

inline char* PutThree(std::uint32_t cp, char* out) {
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return out + 3;
}

inline char* PutFour(std::uint32_t cp, char* out) {
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return out + 4;
}

inline char* PutReplacement(char* out) {
  return PutThree(kReplacement, out);
}

// The UTF-8 of `cp` (at most four bytes), a CR as the line end, a surrogate or a value above
// U+10FFFF as U+FFFD. Returns the end of what it wrote.
template <LineEnds kMode>
char* PutCodePoint(std::uint32_t cp, char* out) {
  if (cp < 0x80) return PutAscii<kMode>(cp, out);
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x800) return PutTwo(cp, out);
  if (cp < 0x10000) return PutThree(cp, out);
  return PutFour(cp, out);
}

char* PutCodePoint(std::uint32_t cp, LineEnds mode, char* out);

// --- UTF-8.

// Decodes the character at src[i] (i < size): a valid sequence is copied, an ill-formed piece
// becomes U+FFFD. False, with nothing written and `i` left at it, for a valid start of a
// sequence that the end of the input cuts: the rest may come with the next piece.
template <LineEnds kMode>
[[gnu::always_inline]] inline bool Utf8Step(const std::uint8_t* src, std::size_t& i,
                                            std::size_t size, char*& out) {
  const std::uint8_t lead = src[i];
  if (lead < 0x80) {
    out = PutAscii<kMode>(lead, out);
    ++i;
    return true;
  }
  // The continuation bytes the lead needs, and the range of the first of them: the host side's
  // one rule of well-formed UTF-8.
  const cvhostside::Utf8Lead rule = cvhostside::Utf8LeadOf(lead);
  if (rule.StartsNone()) {
    out = PutReplacement(out);
    ++i;
    return true;
  }
  std::size_t length = 1;
  for (; length <= rule.needs; ++length) {
    if (i + length == size) return false;
    if (!rule.Fits(static_cast<unsigned>(length), src[i + length])) {
      out = PutReplacement(out);
      i += length;
      return true;
    }
  }
  for (std::size_t k = 0; k < length; ++k)
    out[k] = static_cast<char>(src[i + k]);
  out += length;
  i += length;
  return true;
}

// Decodes from unit `i` on while the rest is shorter than a block (`block`), or, with
// `untilAscii`, also while it starts with a byte that is not ASCII. False as Utf8Step.
template <LineEnds kMode, bool kUntilAscii>
[[gnu::always_inline]] inline bool Utf8Steps(const std::uint8_t* src, std::size_t& i,
                                             std::size_t size, char*& out, std::size_t block) {
  do {
    if (!Utf8Step<kMode>(src, i, size, out)) return false;
  } while (i < size && (size - i < block || (kUntilAscii && src[i] >= 0x80)));
  return true;
}

// --- UTF-16 little-endian.

inline std::uint32_t UnitAt(const std::uint8_t* bytes, std::size_t i) {
  return static_cast<std::uint32_t>(bytes[2 * i]) | static_cast<std::uint32_t>(bytes[2 * i + 1])
                                                        << 8;
}

// Converts unit `i` (with its partner, for a surrogate pair) and goes on while the rest is
// shorter than a block or starts with a unit that is not ASCII. False, with `i` left at it,
// for a high surrogate that is the last unit: its partner may come with the next piece.
template <LineEnds kMode>
[[gnu::always_inline]] inline bool Utf16Steps(const std::uint8_t* src, std::size_t& i,
                                              std::size_t count, char*& out, std::size_t block) {
  do {
    std::uint32_t unit = UnitAt(src, i);
    if (unit < 0x80) {
      out = PutAscii<kMode>(unit, out);
      ++i;
    } else if (unit < 0x800) {
      out = PutTwo(unit, out);
      ++i;
    } else if (unit - 0xD800 >= 0x800) {
      out = PutThree(unit, out);
      ++i;
    } else if (unit < 0xDC00) {
      if (i + 1 == count) return false;
      std::uint32_t next = UnitAt(src, i + 1);
      if (next - 0xDC00 < 0x400) {
        out = PutFour(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
        i += 2;
      } else {
        out = PutReplacement(out);  // the next unit is converted on its own
        ++i;
      }
    } else {
      out = PutReplacement(out);
      ++i;
    }
  } while (i < count && (count - i < block || UnitAt(src, i) >= 0x80));
  return true;
}

// --- Single-byte code pages, through a table.

// Each byte's UTF-8 (up to eight bytes, for two code points) with CRs already turned into the
// line end.
struct ByteTable {
  std::array<std::uint64_t, 256> utf8;  // the bytes in memory order, the rest zero
  std::array<std::uint8_t, 256> length;
  std::size_t longest;
  bool asciiIdentity;  // bytes below 0x80 stand for themselves
  // Byte k (0 to 2) of the UTF-8 of each byte from 0x80, for the lookups of a vector kernel,
  // and whether those bytes say all: each is one to three bytes long, and none of its bytes
  // after the first is zero (so zero bytes mark where each ends).
  alignas(64) std::array<std::array<std::uint8_t, 128>, 3> high;
  bool highInThree;
};

// Decodes one byte, and goes on while the rest is shorter than a block or starts with a byte
// from 0x80, which the block loop does not take.
[[gnu::always_inline]] inline void TableSteps(const ByteTable& table, const std::uint8_t* src,
                                              std::size_t& i, std::size_t size, char*& out,
                                              std::size_t block) {
  do {
    std::uint8_t byte = src[i++];
    std::memcpy(out, &table.utf8[byte], 8);
    out += table.length[byte];
  } while (i < size && (size - i < block || src[i] >= 0x80));
}

}  // namespace cvhost::decode

#endif  // CORVANE_TOOLS_CVHOST_DECODE_DECODE_STEPS_H_
