#include "tools/cvhost/text_decoder.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define CVHOST_X86 1
#else
#define CVHOST_X86 0
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
// Input is converted in pieces of this many bytes, each straight into room reserved for the
// piece's longest possible output in the sink's buffer.
constexpr std::size_t kPiece = 1 << 16;
// Room beyond that for whole-vector and whole-word stores past the last byte written.
constexpr std::size_t kSlack = 96;

// Which loops the decoders run: chosen once from what the processor has, or set by a test.
DecoderLoops& LoopsInUse() {
  static DecoderLoops loops = BestDecoderLoops();
  return loops;
}

// Calls body.operator()<mode, loops>() with the line-end mode and the loops in use as
// template arguments, so that the inner loops are compiled for each and test neither.
template <DecoderLoops kLoops, typename Body>
decltype(auto) WithMode(LineEnds mode, Body& body) {
  if (mode == LineEnds::kCr) return body.template operator()<LineEnds::kCr, kLoops>();
  if (mode == LineEnds::kCrLf) return body.template operator()<LineEnds::kCrLf, kLoops>();
  return body.template operator()<LineEnds::kLf, kLoops>();
}

template <typename Body>
decltype(auto) WithLoops(LineEnds mode, Body&& body) {
#if CVHOST_X86
  if (LoopsInUse() == DecoderLoops::kAvx2) return WithMode<DecoderLoops::kAvx2>(mode, body);
  if (LoopsInUse() == DecoderLoops::kSse2) return WithMode<DecoderLoops::kSse2>(mode, body);
#endif
  return WithMode<DecoderLoops::kScalar>(mode, body);
}

template <LineEnds kMode>
inline char* PutLineEnd(char* out) {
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

// The UTF-8 of `cp` (at most four bytes), a CR as the line end, a surrogate or a value above
// U+10FFFF as U+FFFD. Returns the end of what it wrote.
template <LineEnds kMode>
char* PutCodePoint(std::uint32_t cp, char* out) {
  if (cp == '\r') return PutLineEnd<kMode>(out);
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    *out = static_cast<char>(cp);
    return out + 1;
  }
  if (cp < 0x800) return PutTwo(cp, out);
  if (cp < 0x10000) return PutThree(cp, out);
  return PutFour(cp, out);
}

char* PutCodePoint(std::uint32_t cp, LineEnds mode, char* out) {
  switch (mode) {
    case LineEnds::kCr:
      return PutCodePoint<LineEnds::kCr>(cp, out);
    case LineEnds::kCrLf:
      return PutCodePoint<LineEnds::kCrLf>(cp, out);
    case LineEnds::kLf:
      break;
  }
  return PutCodePoint<LineEnds::kLf>(cp, out);
}

// The kernels below share one shape: a block loop over 16 (SSE2) or 32 (AVX2) units at a time
// while they need nothing but packing and CR conversion (for CR LF, an LF put after each CR),
// and a step function for the unit it stopped at and the ones after it, up to the next unit
// the block loop takes. A block that stops early is still stored whole; only the bytes before
// its first stop count, the rest is overwritten. So a kernel writes up to three blocks' width
// past its output, which kSlack covers. The scalar kernels run the steps alone; they are the
// portable path and the reference for the others.
constexpr std::size_t kNoBlocks = static_cast<std::size_t>(-1);

// --- UTF-8 text: bytes as they are, CRs as the line end.

// Copies one byte; goes on while the rest is shorter than a block (`block`).
template <LineEnds kMode>
[[gnu::always_inline]] inline void CopySteps(const std::uint8_t* src, std::size_t& i,
                                             std::size_t size, char*& out, std::size_t block) {
  do {
    std::uint8_t byte = src[i++];
    if (byte == '\r') {
      out = PutLineEnd<kMode>(out);
    } else {
      *out++ = static_cast<char>(byte);
    }
  } while (i < size && size - i < block);
}

// Copies `size` bytes from `src` to `out`, every CR as the line end. `out` has room for
// 2 * size + kSlack bytes. Returns the end of what it wrote.
template <LineEnds kMode>
char* CopyScalar(const std::uint8_t* src, std::size_t size, char* out) {
  std::size_t i = 0;
  if (size > 0) CopySteps<kMode>(src, i, size, out, kNoBlocks);
  return out;
}

// --- UTF-16 little-endian units to UTF-8.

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
      if (unit == '\r') {
        out = PutLineEnd<kMode>(out);
      } else {
        *out++ = static_cast<char>(unit);
      }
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
        out = PutThree(kReplacement, out);  // the next unit is converted on its own
        ++i;
      }
    } else {
      out = PutThree(kReplacement, out);
      ++i;
    }
  } while (i < count && (count - i < block || UnitAt(src, i) >= 0x80));
  return true;
}

// Converts `count` little-endian UTF-16 units at `src` into UTF-8 at `out`, which has room
// for 3 * count + kSlack bytes. A high surrogate without its partner and a lone low surrogate
// become U+FFFD each. A high surrogate that is the last unit is left for the next piece;
// `used` says how many units were taken. Returns the end of what it wrote.
template <LineEnds kMode>
char* Utf16Scalar(const std::uint8_t* src, std::size_t count, char* out, std::size_t& used) {
  std::size_t i = 0;
  if (count > 0 && !Utf16Steps<kMode>(src, i, count, out, kNoBlocks)) {
    used = i;
    return out;
  }
  used = count;
  return out;
}

// --- Single-byte code pages, through a table.

// Each byte's UTF-8 (up to eight bytes, for two code points) with CRs already turned into the
// line end.
struct ByteTable {
  std::array<std::uint64_t, 256> utf8;  // the bytes in memory order, the rest zero
  std::array<std::uint8_t, 256> length;
  std::size_t longest;
  bool asciiIdentity;  // bytes below 0x80 stand for themselves
};

// Decodes one byte, and goes on while the rest is shorter than a block or starts with a byte
// from 0x80, which the block loop does not take.
template <LineEnds kMode>
[[gnu::always_inline]] inline void TableSteps(const ByteTable& table, const std::uint8_t* src,
                                              std::size_t& i, std::size_t size, char*& out,
                                              std::size_t block) {
  do {
    std::uint8_t byte = src[i++];
    std::memcpy(out, &table.utf8[byte], 8);
    out += table.length[byte];
  } while (i < size && (size - i < block || src[i] >= 0x80));
}

// Decodes `size` bytes at `src` through `table` into `out`, which has room for
// table.longest * size + kSlack bytes. Returns the end of what it wrote.
template <LineEnds kMode>
char* TableScalar(const ByteTable& table, const std::uint8_t* src, std::size_t size, char* out) {
  std::size_t i = 0;
  if (size > 0) TableSteps<kMode>(table, src, i, size, out, kNoBlocks);
  return out;
}

#if CVHOST_X86

// One block of bytes copied with a whole-vector load and store.
[[gnu::always_inline]] inline void CopyBlock16(char* to, const char* from) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

[[gnu::target("avx2")]] [[gnu::always_inline]] inline void CopyBlock32(char* to, const char* from) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// Writes the kWidth ASCII bytes at `block`, whose CRs are the set bits of `crs`, with an LF
// after each CR, and returns the new end. Each piece between CRs goes out as one whole-block
// copy (`copy`), so it reads up to 2 * kWidth bytes at `block` and writes up to 3 * kWidth at
// `out`.
template <std::size_t kWidth, typename Copy>
[[gnu::always_inline]] inline char* PutBlockWithCrLf(const char* block, unsigned crs, char* out,
                                                     Copy copy) {
  std::size_t from = 0;
  while (crs != 0) {
    std::size_t cr = static_cast<std::size_t>(std::countr_zero(crs));
    crs &= crs - 1;
    copy(out, block + from);
    out += cr + 1 - from;
    *out++ = '\n';
    from = cr + 1;
  }
  copy(out, block + from);
  return out + (kWidth - from);
}

// Where the first CR of a block is, or kWidth when there is none.
template <std::size_t kWidth>
[[gnu::always_inline]] inline std::size_t FirstCr(unsigned crs) {
  return static_cast<std::size_t>(
      std::countr_zero(static_cast<std::uint64_t>(crs) | (std::uint64_t{1} << kWidth)));
}

// As PutBlockWithCrLf, without a branch for a block with at most one CR (lines are longer than
// a block, and a branch on whether a block has a CR would go wrong often): the block, an LF
// after the CR (or past the block), and the bytes after the CR moved up by one. Reads up to
// 2 * kWidth + 1 bytes at `block`.
template <std::size_t kWidth, typename Copy>
[[gnu::always_inline]] inline char* CopyBlockWithCrLf(const char* block, unsigned crs, char* out,
                                                      Copy copy) {
  if ((crs & (crs - 1)) != 0) return PutBlockWithCrLf<kWidth>(block, crs, out, copy);
  std::size_t cr = FirstCr<kWidth>(crs);
  copy(out, block);
  out[cr + 1] = '\n';
  copy(out + cr + 2, block + cr + 1);
  return out + kWidth + (crs != 0);
}

// --- SSE2: sixteen bytes or units a block.

template <LineEnds kMode>
char* CopySse2(const std::uint8_t* src, std::size_t size, char* out) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i crToLf = _mm_set1_epi8('\r' ^ '\n');
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(isCr));
        if (size - i > 32) {
          out =
              CopyBlockWithCrLf<16>(reinterpret_cast<const char*>(src + i), crs, out, CopyBlock16);
          i += 16;
          continue;
        }
        if (crs != 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
          std::size_t before = FirstCr<16>(crs);
          i += before;
          out += before;
          break;
        }
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm_xor_si128(bytes, _mm_and_si128(isCr, crToLf));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      i += 16;
      out += 16;
    }
    if (i == size) break;
    CopySteps<kMode>(src, i, size, out, 16);
  }
  return out;
}

// Sixteen units at `src` packed into bytes; exact for ASCII units.
inline __m128i PackSse2(const std::uint8_t* src) {
  return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)));
}

template <LineEnds kMode>
char* Utf16Sse2(const std::uint8_t* src, std::size_t count, char* out, std::size_t& used) {
  const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i crToLf = _mm_set1_epi8('\r' ^ '\n');
  alignas(16) char packed[32] = {};
  std::size_t i = 0;
  while (i < count) {
    while (count - i >= 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
      __m128i bytes = _mm_packus_epi16(a, b);
      __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
      __m128i asciiBoth = _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), highBits), zero);
      if (_mm_movemask_epi8(asciiBoth) != 0xFFFF) {
        // Which units are not ASCII, in order; the block counts up to the first of them (or
        // an earlier CR, for CR LF).
        __m128i asciiA = _mm_cmpeq_epi16(_mm_and_si128(a, highBits), zero);
        __m128i asciiB = _mm_cmpeq_epi16(_mm_and_si128(b, highBits), zero);
        unsigned stop =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(asciiA, asciiB))) & 0xFFFF;
        if constexpr (kMode == LineEnds::kCrLf) {
          stop |= static_cast<unsigned>(_mm_movemask_epi8(isCr));
        } else if constexpr (kMode == LineEnds::kLf) {
          bytes = _mm_xor_si128(bytes, _mm_and_si128(isCr, crToLf));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        unsigned ascii = static_cast<unsigned>(std::countr_zero(stop));
        i += ascii;
        out += ascii;
        break;
      }
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(isCr));
        if (count - i > 32) {
          if ((crs & (crs - 1)) != 0) {
            _mm_store_si128(reinterpret_cast<__m128i*>(packed), bytes);
            out = PutBlockWithCrLf<16>(packed, crs, out, CopyBlock16);
          } else {
            // As CopyBlockWithCrLf, the units after the CR packed again from the input.
            std::size_t at = FirstCr<16>(crs);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            out[at + 1] = '\n';
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 2),
                             PackSse2(src + 2 * (i + at + 1)));
            out += 16 + (crs != 0);
          }
          i += 16;
          continue;
        }
        if (crs != 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
          std::size_t before = FirstCr<16>(crs);
          i += before;
          out += before;
          break;
        }
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm_xor_si128(bytes, _mm_and_si128(isCr, crToLf));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      i += 16;
      out += 16;
    }
    if (i == count) break;
    if (!Utf16Steps<kMode>(src, i, count, out, 16)) {
      used = i;
      return out;
    }
  }
  used = count;
  return out;
}

template <LineEnds kMode>
char* TableSse2(const ByteTable& table, const std::uint8_t* src, std::size_t size, char* out) {
  if (!table.asciiIdentity) return TableScalar<kMode>(table, src, size, out);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i crToLf = _mm_set1_epi8('\r' ^ '\n');
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
      unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(bytes));  // bytes from 0x80
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(isCr));
        if (stop == 0 && size - i > 32) {
          out =
              CopyBlockWithCrLf<16>(reinterpret_cast<const char*>(src + i), crs, out, CopyBlock16);
          i += 16;
          continue;
        }
        stop |= crs;
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm_xor_si128(bytes, _mm_and_si128(isCr, crToLf));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      if (stop == 0) {
        i += 16;
        out += 16;
        continue;
      }
      unsigned ascii = static_cast<unsigned>(std::countr_zero(stop));
      i += ascii;
      out += ascii;
      break;
    }
    if (i == size) break;
    TableSteps<kMode>(table, src, i, size, out, 16);
  }
  return out;
}

// --- AVX2: thirty-two bytes or units a block, for processors that have it.

template <LineEnds kMode>
[[gnu::target("avx2")]] char* CopyAvx2(const std::uint8_t* src, std::size_t size, char* out) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i crToLf = _mm256_set1_epi8('\r' ^ '\n');
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      __m256i isCr = _mm256_cmpeq_epi8(bytes, cr);
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm256_movemask_epi8(isCr));
        if (size - i > 64) {
          out =
              CopyBlockWithCrLf<32>(reinterpret_cast<const char*>(src + i), crs, out, CopyBlock32);
          i += 32;
          continue;
        }
        if (crs != 0) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
          std::size_t before = FirstCr<32>(crs);
          i += before;
          out += before;
          break;
        }
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm256_xor_si256(bytes, _mm256_and_si256(isCr, crToLf));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      i += 32;
      out += 32;
    }
    if (i == size) break;
    CopySteps<kMode>(src, i, size, out, 32);
  }
  return out;
}

// Thirty-two units at `src` packed into bytes in order; exact for ASCII units. The packs work
// within each 128-bit lane; the permutation puts the units in order.
[[gnu::target("avx2")]] inline __m256i PackAvx2(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

[[gnu::target("avx2")]] inline __m256i PackAvx2(const std::uint8_t* src) {
  return PackAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)));
}

template <LineEnds kMode>
[[gnu::target("avx2")]] char* Utf16Avx2(const std::uint8_t* src, std::size_t count, char* out,
                                        std::size_t& used) {
  const __m256i highBits = _mm256_set1_epi16(static_cast<short>(0xFF80));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i crToLf = _mm256_set1_epi8('\r' ^ '\n');
  alignas(32) char packed[64] = {};
  std::size_t i = 0;
  while (i < count) {
    while (count - i >= 32) {
      __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 32));
      __m256i bytes = PackAvx2(a, b);
      __m256i isCr = _mm256_cmpeq_epi8(bytes, cr);
      if (!_mm256_testz_si256(_mm256_or_si256(a, b), highBits)) {
        __m256i asciiA = _mm256_cmpeq_epi16(_mm256_and_si256(a, highBits), zero);
        __m256i asciiB = _mm256_cmpeq_epi16(_mm256_and_si256(b, highBits), zero);
        __m256i ascii = _mm256_permute4x64_epi64(_mm256_packs_epi16(asciiA, asciiB), 0xD8);
        unsigned stop = ~static_cast<unsigned>(_mm256_movemask_epi8(ascii));
        if constexpr (kMode == LineEnds::kCrLf) {
          stop |= static_cast<unsigned>(_mm256_movemask_epi8(isCr));
        } else if constexpr (kMode == LineEnds::kLf) {
          bytes = _mm256_xor_si256(bytes, _mm256_and_si256(isCr, crToLf));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        unsigned before = static_cast<unsigned>(std::countr_zero(stop));
        i += before;
        out += before;
        break;
      }
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm256_movemask_epi8(isCr));
        if (count - i > 64) {
          if ((crs & (crs - 1)) != 0) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(packed), bytes);
            out = PutBlockWithCrLf<32>(packed, crs, out, CopyBlock32);
          } else {
            std::size_t at = FirstCr<32>(crs);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
            out[at + 1] = '\n';
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at + 2),
                                PackAvx2(src + 2 * (i + at + 1)));
            out += 32 + (crs != 0);
          }
          i += 32;
          continue;
        }
        if (crs != 0) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
          std::size_t before = FirstCr<32>(crs);
          i += before;
          out += before;
          break;
        }
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm256_xor_si256(bytes, _mm256_and_si256(isCr, crToLf));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      i += 32;
      out += 32;
    }
    if (i == count) break;
    if (!Utf16Steps<kMode>(src, i, count, out, 32)) {
      used = i;
      return out;
    }
  }
  used = count;
  return out;
}

template <LineEnds kMode>
[[gnu::target("avx2")]] char* TableAvx2(const ByteTable& table, const std::uint8_t* src,
                                        std::size_t size, char* out) {
  if (!table.asciiIdentity) return TableScalar<kMode>(table, src, size, out);
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i crToLf = _mm256_set1_epi8('\r' ^ '\n');
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      __m256i isCr = _mm256_cmpeq_epi8(bytes, cr);
      unsigned stop = static_cast<unsigned>(_mm256_movemask_epi8(bytes));  // bytes from 0x80
      if constexpr (kMode == LineEnds::kCrLf) {
        unsigned crs = static_cast<unsigned>(_mm256_movemask_epi8(isCr));
        if (stop == 0 && size - i > 64) {
          out =
              CopyBlockWithCrLf<32>(reinterpret_cast<const char*>(src + i), crs, out, CopyBlock32);
          i += 32;
          continue;
        }
        stop |= crs;
      } else if constexpr (kMode == LineEnds::kLf) {
        bytes = _mm256_xor_si256(bytes, _mm256_and_si256(isCr, crToLf));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
      if (stop == 0) {
        i += 32;
        out += 32;
        continue;
      }
      unsigned before = static_cast<unsigned>(std::countr_zero(stop));
      i += before;
      out += before;
      break;
    }
    if (i == size) break;
    TableSteps<kMode>(table, src, i, size, out, 32);
  }
  return out;
}

#endif  // CVHOST_X86

// The kernels for `kLoops`.
template <LineEnds kMode, DecoderLoops kLoops>
char* CopyConvertingCr(const std::uint8_t* src, std::size_t size, char* out) {
#if CVHOST_X86
  if constexpr (kLoops == DecoderLoops::kAvx2) return CopyAvx2<kMode>(src, size, out);
  if constexpr (kLoops == DecoderLoops::kSse2) return CopySse2<kMode>(src, size, out);
#endif
  return CopyScalar<kMode>(src, size, out);
}

template <LineEnds kMode, DecoderLoops kLoops>
char* Utf16ToUtf8(const std::uint8_t* src, std::size_t count, char* out, std::size_t& used) {
#if CVHOST_X86
  if constexpr (kLoops == DecoderLoops::kAvx2) return Utf16Avx2<kMode>(src, count, out, used);
  if constexpr (kLoops == DecoderLoops::kSse2) return Utf16Sse2<kMode>(src, count, out, used);
#endif
  return Utf16Scalar<kMode>(src, count, out, used);
}

template <LineEnds kMode, DecoderLoops kLoops>
char* DecodeBytes(const ByteTable& table, const std::uint8_t* src, std::size_t size, char* out) {
#if CVHOST_X86
  if constexpr (kLoops == DecoderLoops::kAvx2) return TableAvx2<kMode>(table, src, size, out);
  if constexpr (kLoops == DecoderLoops::kSse2) return TableSse2<kMode>(table, src, size, out);
#endif
  return TableScalar<kMode>(table, src, size, out);
}

// UTF-16 code units to UTF-8, holding a high surrogate until its partner comes.
class Utf16Converter {
 public:
  // `count` little-endian units at `bytes`.
  void Units(const std::uint8_t* bytes, std::size_t count, Utf8Output& out) {
    std::size_t i = 0;
    while (i < count) {
      if (high_ != 0) {
        Unit(UnitAt(bytes, i++), out);
        continue;
      }
      std::size_t piece = std::min(count - i, kPiece / 2);
      const std::uint8_t* from = bytes + 2 * i;
      char* start = out.Reserve(3 * piece + kSlack);
      std::size_t used = 0;
      char* end = WithLoops(out.lineEnds(), [&]<LineEnds kMode, DecoderLoops kLoops>() {
        return Utf16ToUtf8<kMode, kLoops>(from, piece, start, used);
      });
      out.Commit(static_cast<std::size_t>(end - start));
      i += used;
      if (used < piece) high_ = static_cast<std::uint16_t>(UnitAt(bytes, i++));
    }
  }

  // One unit, for the few that arrive apart from a block.
  void Unit(std::uint32_t unit, Utf8Output& out) {
    if (high_ != 0) {
      std::uint32_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out.CodePoint(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        return;
      }
      out.CodePoint(kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = static_cast<std::uint16_t>(unit);
    } else {
      out.CodePoint(unit);  // a lone low surrogate becomes U+FFFD there
    }
  }

  void Finish(Utf8Output& out) {
    if (high_ != 0) out.CodePoint(kReplacement);
    high_ = 0;
  }

 private:
  std::uint16_t high_ = 0;
};

class Utf8Decoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    out.Text(data, size);
  }
  void Finish(Utf8Output&) override {}
};

class Utf16LeDecoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    std::size_t i = 0;
    if (hasOdd_ && size > 0) {
      units_.Unit(static_cast<std::uint32_t>(odd_ | (data[0] << 8)), out);
      hasOdd_ = false;
      i = 1;
    }
    std::size_t count = (size - i) / 2;
    units_.Units(data + i, count, out);
    i += 2 * count;
    if (i < size) {
      odd_ = data[i];
      hasOdd_ = true;
    }
  }
  void Finish(Utf8Output& out) override {
    units_.Finish(out);
    if (hasOdd_) out.CodePoint(kReplacement);
    hasOdd_ = false;
  }

 private:
  Utf16Converter units_;
  std::uint8_t odd_ = 0;
  bool hasOdd_ = false;
};

// A single-byte code page, decoded through a table built once from a converter.
class ByteTableDecoder : public TextDecoder {
 public:
  struct Entry {
    std::uint32_t codePoints[2];
    int count;
  };

  explicit ByteTableDecoder(const std::vector<Entry>& entries) : entries_(entries) {}

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    const ByteTable& table = TableFor(out.lineEnds());
    while (size > 0) {
      std::size_t piece = std::min(size, kPiece);
      char* start = out.Reserve(table.longest * piece + kSlack);
      char* end = WithLoops(out.lineEnds(), [&]<LineEnds kMode, DecoderLoops kLoops>() {
        return DecodeBytes<kMode, kLoops>(table, data, piece, start);
      });
      out.Commit(static_cast<std::size_t>(end - start));
      data += piece;
      size -= piece;
    }
  }
  void Finish(Utf8Output&) override {}

 private:
  // The UTF-8 table for `mode`, made on first use.
  const ByteTable& TableFor(LineEnds mode) {
    if (tableMode_ == mode) return table_;
    table_.longest = 1;
    table_.asciiIdentity = true;
    for (unsigned b = 0; b < 256; ++b) {
      const Entry& entry = entries_[b];
      char bytes[8] = {};
      char* end = bytes;
      for (int k = 0; k < entry.count; ++k)
        end = PutCodePoint(entry.codePoints[k], mode, end);
      std::memcpy(&table_.utf8[b], bytes, 8);
      table_.length[b] = static_cast<std::uint8_t>(end - bytes);
      table_.longest = std::max<std::size_t>(table_.longest, table_.length[b]);
      if (b < 0x80 && (entry.count != 1 || entry.codePoints[0] != b)) {
        table_.asciiIdentity = false;
      }
    }
    tableMode_ = mode;
    return table_;
  }

  std::vector<Entry> entries_;
  ByteTable table_{};
  std::optional<LineEnds> tableMode_;
};

// Fills `entry` with what `units` (UTF-16) hold; false when they are not one or two code
// points.
template <typename Unit>
bool EntryFromUtf16(const Unit* units, int count, ByteTableDecoder::Entry& entry) {
  entry.count = 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    if (entry.count == 2) return false;
    entry.codePoints[entry.count++] = cp;
  }
  return entry.count > 0;
}

#ifdef _WIN32

// The bytes of the character that starts at `bytes`: 1, 2 or 4; 0 when the `available` bytes
// end before it does.
std::size_t CharacterLength(UINT codePage, const std::uint8_t* bytes, std::size_t available) {
  const std::uint8_t lead = bytes[0];
  if (codePage == 54936) {
    // GB18030 (54936): one byte below 80, else a lead 81..FE with one more byte, or four bytes when
    // the second is a digit 30..39.
    if (lead < 0x80 || lead == 0x80 || lead == 0xFF) return 1;
    if (available < 2) return 0;
    if (bytes[1] < 0x30 || bytes[1] > 0x39) return 2;
    return available < 4 ? 0 : 4;
  }
  if (!IsDBCSLeadByteEx(codePage, lead)) return 1;
  return available < 2 ? 0 : 2;
}

// A multi-byte code page through the system's converter, which keeps no state between calls:
// a character split between two calls waits in `carry_` until its last byte comes. Systems
// without GB18030 (Wine) decode it with GBK, its one- and two-byte part: each four-byte
// character then becomes U+FFFD.
class WindowsStreamDecoder : public TextDecoder {
 public:
  WindowsStreamDecoder(UINT codePage, UINT converter)
      : codePage_(codePage), converter_(converter) {}

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    while (!carry_.empty() && size > 0) {
      carry_.push_back(*data++);
      --size;
      if (CharacterLength(codePage_, carry_.data(), carry_.size()) != 0) {
        Convert(carry_.data(), carry_.size(), out);
        carry_.clear();
      }
    }
    if (!carry_.empty()) return;  // all of `data` went to a character still incomplete
    std::size_t whole = 0;
    while (whole < size) {
      const std::size_t length = CharacterLength(codePage_, data + whole, size - whole);
      if (length == 0) break;
      whole += length;
    }
    for (std::size_t done = 0; done < whole;) {
      // Pieces end on character boundaries.
      std::size_t end = done;
      while (end < whole && end - done < kPiece)
        end += CharacterLength(codePage_, data + end, whole - end);
      Convert(data + done, end - done, out);
      done = end;
    }
    carry_.assign(data + whole, data + size);
  }
  void Finish(Utf8Output& out) override {
    if (!carry_.empty()) out.CodePoint(kReplacement);
    carry_.clear();
    units_.Finish(out);
  }

 private:
  void Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (converter_ != codePage_) {
      // Runs of characters the converter knows, and U+FFFD for each four-byte one.
      std::size_t start = 0;
      for (std::size_t at = 0; at < size;) {
        const std::size_t length = CharacterLength(codePage_, data + at, size - at);
        if (length == 4) {
          ConvertRun(data + start, at - start, out);
          units_.Unit(kReplacement, out);
          start = at + length;
        }
        at += length;
      }
      ConvertRun(data + start, size - start, out);
      return;
    }
    ConvertRun(data, size, out);
  }

  void ConvertRun(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (size == 0) return;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    // A byte gives at most two units (a character outside the BMP takes four bytes).
    unitBuffer_.resize(2 * size);
    const int units = MultiByteToWideChar(converter_, 0, bytes, count, unitBuffer_.data(),
                                          static_cast<int>(unitBuffer_.size()));
    if (units == 0) {
      throw ToolError(kExitReaderFailure, "code-page conversion failed: system error " +
                                              std::to_string(GetLastError()));
    }
    units_.Units(reinterpret_cast<const std::uint8_t*>(unitBuffer_.data()),
                 static_cast<std::size_t>(units), out);
  }

  UINT codePage_;   // how the bytes form characters
  UINT converter_;  // the system's converter that decodes them
  std::vector<std::uint8_t> carry_;
  std::vector<wchar_t> unitBuffer_;
  Utf16Converter units_;
};

bool BuildTableWithWindows(UINT codePage, std::vector<ByteTableDecoder::Entry>& table) {
  if (!IsValidCodePage(codePage)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t units[8];
    const int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, units, 8);
    ByteTableDecoder::Entry& entry = table[b];
    // The system's ASCII maps bytes above 7F to letters without their high bit; they are no
    // ASCII, as for the other converters.
    const bool notAscii = codePage == 20127 && b >= 0x80;
    if (count <= 0 || notAscii || !EntryFromUtf16(units, count, entry)) {
      entry = {{kReplacement, 0}, 1};
    }
  }
  return true;
}

#else

bool BuildTableWithIcu(const char* name, std::vector<ByteTableDecoder::Entry>& table) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &error);
  if (U_FAILURE(error) || converter == nullptr) return false;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    UChar units[8];
    error = U_ZERO_ERROR;
    int count = ucnv_toUChars(converter, units, 8, &byte, 1, &error);
    ByteTableDecoder::Entry& entry = table[b];
    if (U_FAILURE(error) || !EntryFromUtf16(units, count, entry)) {
      entry = {{kReplacement, 0}, 1};
    }
  }
  ucnv_close(converter);
  return true;
}

bool BuildTableWithIconv(const char* name, std::vector<ByteTableDecoder::Entry>& table) {
  iconv_t descriptor = iconv_open("UTF-32LE", name);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    char* in = &byte;
    std::size_t inLeft = 1;
    std::uint32_t result[4];
    char* outPointer = reinterpret_cast<char*>(result);
    std::size_t outLeft = sizeof result;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::size_t status = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
    int count = static_cast<int>((sizeof result - outLeft) / 4);
    ByteTableDecoder::Entry& entry = table[b];
    if (status == static_cast<std::size_t>(-1) || count < 1 || count > 2) {
      entry = {{kReplacement, 0}, 1};
    } else {
      entry.count = count;
      entry.codePoints[0] = result[0];
      entry.codePoints[1] = count == 2 ? result[1] : 0;
    }
  }
  iconv_close(descriptor);
  return true;
}

// Every illegal or unassigned sequence becomes one U+FFFD.
extern "C" void SubstituteReplacement(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kUnit = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kUnit, 1, 0, error);
}

class IcuStreamDecoder : public TextDecoder {
 public:
  explicit IcuStreamDecoder(UConverter* converter) : converter_(converter) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter_, SubstituteReplacement, nullptr, nullptr, nullptr, &error);
  }
  ~IcuStreamDecoder() override { ucnv_close(converter_); }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    Convert(reinterpret_cast<const char*>(data), size, false, out);
  }
  void Finish(Utf8Output& out) override {
    Convert("", 0, true, out);
    units_.Finish(out);
  }

 private:
  // Converts into a block of UTF-16 units at a time, and each block on to UTF-8.
  void Convert(const char* source, std::size_t size, bool flush, Utf8Output& out) {
    const char* limit = source + size;
    for (;;) {
      UChar* target = buffer_;
      UErrorCode error = U_ZERO_ERROR;
      ucnv_toUnicode(converter_, &target, buffer_ + kUnits, &source, limit, nullptr, flush, &error);
      std::size_t count = static_cast<std::size_t>(target - buffer_);
      if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t k = 0; k < count; ++k)
          buffer_[k] = static_cast<UChar>((buffer_[k] >> 8) | (buffer_[k] << 8));
      }
      units_.Units(reinterpret_cast<const std::uint8_t*>(buffer_), count, out);
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(error)) {
        throw ToolError(kExitReaderFailure,
                        std::string("code-page conversion failed: ") + u_errorName(error));
      }
      return;
    }
  }

  static constexpr int kUnits = 16384;
  UConverter* converter_;
  UChar buffer_[kUnits];
  Utf16Converter units_;
};

class IconvStreamDecoder : public TextDecoder {
 public:
  explicit IconvStreamDecoder(iconv_t descriptor) : descriptor_(descriptor), output_(kPiece) {}
  ~IconvStreamDecoder() override { iconv_close(descriptor_); }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    // Bytes of a character that the previous piece left incomplete come first.
    while (!carry_.empty() && size > 0) {
      carry_.push_back(*data++);
      --size;
      std::size_t used = Convert(carry_.data(), carry_.size(), out);
      if (used == carry_.size()) {
        carry_.clear();
      } else if (used > 0) {
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(used));
      }
    }
    std::size_t used = Convert(data, size, out);
    carry_.assign(data + used, data + size);
  }
  void Finish(Utf8Output& out) override {
    if (!carry_.empty()) out.CodePoint(kReplacement);
    carry_.clear();
  }

 private:
  // Converts what it can and returns how many bytes it used; the rest is an incomplete
  // character.
  std::size_t Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t inLeft = size;
    while (inLeft > 0) {
      char* outPointer = output_.data();
      std::size_t outLeft = output_.size();
      std::size_t status = iconv(descriptor_, &in, &inLeft, &outPointer, &outLeft);
      int error = errno;
      out.Text(reinterpret_cast<const std::uint8_t*>(output_.data()), output_.size() - outLeft);
      if (status != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      if (error == EINVAL) break;
      out.CodePoint(kReplacement);  // EILSEQ: skip one byte
      ++in;
      --inLeft;
    }
    return size - inLeft;
  }

  iconv_t descriptor_;
  std::vector<char> output_;
  std::vector<std::uint8_t> carry_;
};

#endif

[[noreturn]] void NoConverter(int codePage) {
  throw ToolError(kExitUsage, "no converter for code page " + DescribeCodePage(codePage) +
                                  "; --raw writes the stored bytes unchanged");
}

std::unique_ptr<TextDecoder> MakeCodePageDecoder(int codePage) {
  if (codePage == kCodePageUnicode) return std::make_unique<Utf8Decoder>();
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) NoConverter(codePage);
#ifdef _WIN32
  const UINT system = static_cast<UINT>(page->windowsCodePage);
  if (system == 0) NoConverter(codePage);
  if (page->multiByte) {
    if (IsValidCodePage(system)) return std::make_unique<WindowsStreamDecoder>(system, system);
    constexpr UINT kGb18030 = 54936;
    constexpr UINT kGbk = 936;
    if (system == kGb18030 && IsValidCodePage(kGbk)) {
      return std::make_unique<WindowsStreamDecoder>(kGb18030, kGbk);
    }
    NoConverter(codePage);
  }
  std::vector<ByteTableDecoder::Entry> table(256);
  if (BuildTableWithWindows(system, table)) return std::make_unique<ByteTableDecoder>(table);
  NoConverter(codePage);
#else
  if (page->multiByte) {
    if (page->icuName != nullptr) {
      UErrorCode error = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(page->icuName, &error);
      if (U_SUCCESS(error) && converter != nullptr) {
        return std::make_unique<IcuStreamDecoder>(converter);
      }
    }
    if (page->iconvName != nullptr) {
      iconv_t descriptor = iconv_open("UTF-8", page->iconvName);
      if (descriptor != reinterpret_cast<iconv_t>(-1)) {
        return std::make_unique<IconvStreamDecoder>(descriptor);
      }
    }
    NoConverter(codePage);
  }
  std::vector<ByteTableDecoder::Entry> table(256);
  if ((page->icuName != nullptr && BuildTableWithIcu(page->icuName, table)) ||
      (page->iconvName != nullptr && BuildTableWithIconv(page->iconvName, table))) {
    return std::make_unique<ByteTableDecoder>(table);
  }
  NoConverter(codePage);
#endif
}

}  // namespace

void Utf8Output::Text(const std::uint8_t* data, std::size_t size) {
  if (lineEnds_ == LineEnds::kCr) {
    sink_.Write(data, size);
    return;
  }
  while (size > 0) {
    std::size_t piece = std::min(size, kPiece);
    char* start = sink_.Reserve(2 * piece + kSlack);
    char* end = WithLoops(lineEnds_, [&]<LineEnds kMode, DecoderLoops kLoops>() {
      return CopyConvertingCr<kMode, kLoops>(data, piece, start);
    });
    sink_.Commit(static_cast<std::size_t>(end - start));
    data += piece;
    size -= piece;
  }
}

void Utf8Output::CodePoint(std::uint32_t cp) {
  char* start = sink_.Reserve(4);
  sink_.Commit(static_cast<std::size_t>(PutCodePoint(cp, lineEnds_, start) - start));
}

std::unique_ptr<TextDecoder> MakeTextDecoder(int encoding, int codePage) {
  switch (encoding) {
    case 0:
      return std::make_unique<Utf8Decoder>();
    case 1:
      return std::make_unique<Utf16LeDecoder>();
    case 2:
      return MakeCodePageDecoder(codePage);
    default:
      throw ToolError(kExitReaderFailure,
                      "a run gives text encoding " + std::to_string(encoding) +
                          ", which the host does not know (0 UTF-8, 1 UTF-16, 2 code page)");
  }
}

DecoderLoops BestDecoderLoops() {
#if CVHOST_X86
  return __builtin_cpu_supports("avx2") ? DecoderLoops::kAvx2 : DecoderLoops::kSse2;
#else
  return DecoderLoops::kScalar;
#endif
}

void UseDecoderLoops(DecoderLoops loops) {
  LoopsInUse() = std::min(loops, BestDecoderLoops());
}

}  // namespace cvhost
