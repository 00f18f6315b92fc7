// The decoders' block kernel, shared by the vector paths (decode_sse2.cc, decode_avx2.cc and
// decode_avx512.cc).
// Each of them defines CV_DECODE_TARGET (its target attribute) and a set of vector operations,
// then instantiates the kernels below with them. Everything here is internal to the including
// file, so the instruction sets never mix.
//
// One loop serves the four conversions. It takes the input a block of Ops::kWidth units at a
// time while a block needs nothing but packing into bytes and CR conversion (for CR LF, an LF
// put after each CR); the unit it stops at, and those after it up to the next unit a block can
// take, go through the per-character steps (decode_steps.h). A block that stops early is still
// stored whole; only the bytes before its first stop count, the rest is overwritten. So a
// kernel writes up to three blocks' width past its output, which kSlack covers.
//
// UTF-8 output is its input but for the CRs, once the input is known to be valid. With
// kChecksUtf8 a block with bytes from 0x80 is checked whole in registers (three table lookups
// on the nibbles of each byte and the one before it, and the lead bytes two and three back),
// with the block before it; a run of blocks starts on a character boundary, so the first is
// checked as if ASCII came before it. A valid block is taken whole, even when its end cuts a
// sequence: the next block's check covers the rest, and where that fails, or the run of blocks
// ends, the cut sequence is taken back (its bytes went out one for one) and left to the steps.
// A block with an error, and on kernels without the check every byte from 0x80, goes to the
// steps, which replace what is ill-formed.
//
// UTF-16 with kWideUtf16: a block with units from 0x80 but no surrogate is converted whole in
// registers, each unit to its one, two or three bytes (a CR to the line end), so mixed-script
// text stays in the block loop; a block with a surrogate goes to the steps as without it.
//
// Code pages: a block with bytes from 0x80 is taken whole too, while two blocks are left. Where
// such bytes (and, but with CR line ends, CRs) are few, as in Western European text, the ASCII
// between them is copied a vector at a time and each of them goes through the table; where they
// are many, every byte of the block goes through the table.
//
// Operations required of Ops (Ops::kWidth bytes per V; bit masks are 64-bit):
//   Load(p), Store(p, v)    unaligned
//   Splat(byte)             every byte set to byte
//   Equal(a, b)             all-ones bytes where a == b
//   Greater(a, b)           all-ones bytes where a > b, as signed bytes
//   And(a, b), Or(a, b), Xor(a, b)
//   Bits(v)                 bit i set when byte i has its top bit set
//   PackUnits(a, b)         the 16-bit units of a, then b, as bytes in order (exact below 0x100)
//   NotAsciiUnits(a, b)     bit i set when unit i of a then b is 0x80 or above
//   AnyNotAscii(a, b)       whether any unit of a or b is 0x80 or above
//   Copy                    the operations (Load, Store, kWidth) that copy the bytes between
//                           those a code-page table changes: Ops itself, or narrower ones
//   kWideTable              whether the kernel has, besides:
//     TableBlock<kMode>(table, src, out)  the kWidth bytes at src through a table whose
//                                  highInThree holds (a CR as the line end), its end; writes up
//                                  to 64 bytes past it
//   kWideUtf16              whether the kernel has, besides:
//     Utf16Block<kMode>(src, out)  the kWidth units at src as UTF-8 at out (writing up to 64
//                                  bytes past the end), its end; null when there is a surrogate
//   kWideMultiByte          whether the kernel has, besides:
//     MultiByteWindows<kMode>(table, src, i, count, out, replaced)  the multi-byte characters
//                                  from i on, as MultiByteInput's windows take them, while a
//                                  window's room is left; true when it stops at ASCII for the
//                                  blocks, false when the rest is left to the steps
//   kChecksUtf8             whether the kernel has, besides:
//     Table(p)                 the 16 bytes at p in every 16-byte lane
//     Lookup(table, v)         byte i of the result: byte v[i] (0 to 15) of table's lane
//     HighNibbles(v)           each byte shifted right by four
//     Prev<k>(v, before)       byte i takes byte i - k, the low k bytes the last of before
//     SubSat(a, b)             a - b per byte, saturating at 0
//     AllZero(v)               whether every byte is 0
#ifndef CORVANE_TOOLS_CVHOST_DECODE_DECODE_KERNEL_H_
#define CORVANE_TOOLS_CVHOST_DECODE_DECODE_KERNEL_H_

#ifndef CV_DECODE_TARGET
#error "CV_DECODE_TARGET must name the target attribute of the including file"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/cvhost/decode/decode_paths.h"
#include "tools/cvhost/decode/decode_steps.h"
#define CV_VECTOR_TARGET CV_DECODE_TARGET
#include "hostside/text_facts/utf8_block_check.h"

namespace cvhost::decode {
namespace {

// Where a block stops: bit i of `units` for each unit the block loop does not take, and whether
// the first of them goes to the steps (else the next block starts there). With `back`, the
// block is not taken, and the steps start that many units before it: at the start of a
// sequence that the block before it cut and that turns out ill-formed.
struct Stop {
  std::uint64_t units;
  bool steps;
  unsigned back = 0;
};

// A bit for each unit of a block.
template <typename Ops>
inline constexpr std::uint64_t kBlockBits = Ops::kWidth == 64
                                                ? ~std::uint64_t{0}
                                                : (std::uint64_t{1} << Ops::kWidth) - 1;

template <typename Ops>
CV_DECODE_TARGET [[gnu::always_inline]] inline unsigned FirstStop(std::uint64_t units) {
  // A block of 64 stops at 64 when no bit is set, which countr_zero gives.
  if constexpr (Ops::kWidth == 64) {
    return static_cast<unsigned>(std::countr_zero(units));
  } else {
    return static_cast<unsigned>(std::countr_zero(units | (std::uint64_t{1} << Ops::kWidth)));
  }
}

// --- UTF-8 checks in registers, by the host side's one check (utf8_block_check.h).

// Whether the block, after the block `before`, is ill-formed anywhere but in a sequence that its
// end cuts.
template <typename Ops>
CV_DECODE_TARGET [[gnu::always_inline]] inline bool Utf8Errors(typename Ops::V input,
                                                               typename Ops::V before) {
  return !Ops::AllZero(cvhostside::Utf8BlockErrors<Ops>(input, before));
}

// The bytes at the end of a block that belong to a sequence its end cuts, if it is valid.
template <typename Ops>
CV_DECODE_TARGET [[gnu::always_inline]] inline unsigned CutAtEnd(typename Ops::V input) {
  const typename Ops::V over = cvhostside::Utf8OpenAtEnd<Ops>(input);
  const std::uint64_t starts = ~Ops::Bits(Ops::Equal(over, Ops::Splat(0))) & kBlockBits<Ops>;
  return Ops::kWidth - FirstStop<Ops>(starts);
}

// --- The three inputs. Each gives a block's units as bytes (exact for ASCII) with where it
// stops, the units from any index as bytes, the block as bytes in memory (readable up to two
// blocks' width), the steps, and what to take back when a run of blocks ends (Start begins
// one).

template <typename Ops, LineEnds kMode>
struct Utf8Input {
  using V = typename Ops::V;
  static constexpr bool kWide = false;
  const std::uint8_t* src;
  V before = Ops::Splat(0);      // the block before, as far as the check is concerned
  std::uint64_t beforeHigh = 0;  // its bytes from 0x80

  CV_DECODE_TARGET [[gnu::always_inline]] void Start() {
    before = Ops::Splat(0);
    beforeHigh = 0;
  }
  CV_DECODE_TARGET [[gnu::always_inline]] Stop Block(std::size_t i, V& bytes) {
    bytes = Ops::Load(src + i);
    const std::uint64_t high = Ops::Bits(bytes);
    if constexpr (Ops::kChecksUtf8) {
      // ASCII after ASCII needs no check.
      if ((high | beforeHigh) == 0 || !Utf8Errors<Ops>(bytes, before)) {
        before = bytes;
        beforeHigh = high;
        return {0, true};
      }
      return {high, true, CutAtEnd<Ops>(before)};
    }
    return {high, true};
  }
  CV_DECODE_TARGET [[gnu::always_inline]] unsigned Unfinished() const {
    if constexpr (Ops::kChecksUtf8) return CutAtEnd<Ops>(before);
    return 0;
  }
  CV_DECODE_TARGET [[gnu::always_inline]] V Bytes(std::size_t j) const {
    return Ops::Load(src + j);
  }
  CV_DECODE_TARGET [[gnu::always_inline]] const char* InMemory(std::size_t i, V, char*) const {
    return reinterpret_cast<const char*>(src + i);
  }
  [[gnu::always_inline]] bool Steps(std::size_t& i, std::size_t count, char*& out) const {
    return Utf8Steps<kMode, true>(src, i, count, out, Ops::kWidth);
  }
};

template <typename Ops, LineEnds kMode>
struct Utf16Input {
  using V = typename Ops::V;
  // Whether a block with units from 0x80 can be converted whole in registers.
  static constexpr bool kWide = Ops::kWideUtf16;
  const std::uint8_t* src;

  void Start() {}
  unsigned Unfinished() const { return 0; }

  CV_DECODE_TARGET [[gnu::always_inline]] Stop Block(std::size_t i, V& bytes) const {
    const V a = Ops::Load(src + 2 * i);
    const V b = Ops::Load(src + 2 * i + Ops::kWidth);
    bytes = Ops::PackUnits(a, b);
    if (!Ops::AnyNotAscii(a, b)) return {0, true};
    return {Ops::NotAsciiUnits(a, b), true};
  }
  CV_DECODE_TARGET [[gnu::always_inline]] V Bytes(std::size_t j) const {
    return Ops::PackUnits(Ops::Load(src + 2 * j), Ops::Load(src + 2 * j + Ops::kWidth));
  }
  CV_DECODE_TARGET [[gnu::always_inline]] const char* InMemory(std::size_t, V bytes,
                                                               char* packed) const {
    Ops::Store(packed, bytes);
    return packed;
  }
  [[gnu::always_inline]] bool Steps(std::size_t& i, std::size_t count, char*& out) const {
    return Utf16Steps<kMode>(src, i, count, out, Ops::kWidth);
  }
  // The block at unit i converted whole, its end; null (nothing written) when it has a
  // surrogate.
  CV_DECODE_TARGET [[gnu::always_inline]] char* Wide(std::size_t i, std::size_t, char* out) const {
    if constexpr (kWide) {
      return Ops::template Utf16Block<kMode>(src + 2 * i, out);
    } else {
      return nullptr;
    }
  }
};

// Code-page text read a byte at a time as it lies in memory: a block's bytes from 0x80 are the
// ones its steps look at, and no run of blocks carries anything over.
template <typename Ops>
struct CodePageBytes {
  using V = typename Ops::V;
  const std::uint8_t* src;

  void Start() {}
  unsigned Unfinished() const { return 0; }

  CV_DECODE_TARGET [[gnu::always_inline]] Stop Block(std::size_t i, V& bytes) const {
    bytes = Ops::Load(src + i);
    return {Ops::Bits(bytes), true};
  }
  CV_DECODE_TARGET [[gnu::always_inline]] V Bytes(std::size_t j) const {
    return Ops::Load(src + j);
  }
  CV_DECODE_TARGET [[gnu::always_inline]] const char* InMemory(std::size_t i, V, char*) const {
    return reinterpret_cast<const char*>(src + i);
  }
};

// A table whose bytes below 0x80 stand for themselves.
template <typename Ops, LineEnds kMode>
struct TableInput : CodePageBytes<Ops> {
  using V = typename Ops::V;
  using CodePageBytes<Ops>::src;
  static constexpr bool kWide = true;
  const ByteTable* table;

  [[gnu::always_inline]] bool Steps(std::size_t& i, std::size_t count, char*& out) const {
    TableSteps(*table, src, i, count, out, Ops::kWidth);
    return true;
  }
  // The block at i (which has bytes from 0x80) through the table, its end; null (nothing
  // written) when fewer than two blocks are left, for the copies read up to a block past it.
  CV_DECODE_TARGET [[gnu::always_inline]] char* Wide(std::size_t i, std::size_t count,
                                                     char* out) const {
    constexpr unsigned kWidth = Ops::kWidth;
    const std::uint8_t* block = src + i;
    if constexpr (Ops::kWideTable) {
      if (table->highInThree) return Ops::template TableBlock<kMode>(*table, block, out);
    }
    if (count - i < 2 * kWidth) return nullptr;
    const V bytes = Ops::Load(block);
    // The bytes the table changes: from 0x80, and CRs unless they stay.
    std::uint64_t special = Ops::Bits(bytes);
    if constexpr (kMode != LineEnds::kCr) special |= Ops::Bits(Ops::Equal(bytes, Ops::Splat('\r')));
    if (static_cast<unsigned>(std::popcount(special)) > kWidth / 4) return nullptr;
    // In pieces of Ops::Copy, each with the bytes the table changes in it.
    using Piece = typename Ops::Copy;
    constexpr unsigned kPiece = Piece::kWidth;
    static_assert(kWidth % kPiece == 0);
    for (unsigned base = 0; base < kWidth; base += kPiece) {
      const std::uint8_t* piece = block + base;
      std::uint64_t changed = special >> base;
      if constexpr (kPiece < 64) changed &= (std::uint64_t{1} << kPiece) - 1;
      unsigned from = 0;
      while (changed != 0) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(changed));
        changed &= changed - 1;
        Piece::Store(out, Piece::Load(piece + from));
        out += at - from;
        const std::uint8_t byte = piece[at];
        std::memcpy(out, &table->utf8[byte], 8);
        out += table->length[byte];
        from = at + 1;
      }
      Piece::Store(out, Piece::Load(piece + from));
      out += kPiece - from;
    }
    return out;
  }
};

// A multi-byte character set: ASCII a block at a time (a block starts on a character boundary,
// where every ASCII byte is a character of its own), the rest in windows of 64 bytes. In a
// window the lead bytes give every character's start at once: a lead at a start takes the
// byte after it, whatever that is, so within a run of leads that follows a start the starts
// are every other byte, and the byte after a run of odd length is the run's last second byte.
// Each start's word then comes from the table of pairs, ASCII and pairs alike, with no branch
// on which it is (a CR's word is its line end). A start whose word the table does not hold (a
// byte alone from 80, a pair that stands for nothing or for a sequence, a byte that cannot
// follow its lead, four bytes) ends the window there for the steps; ASCII at a window's start
// ends the windows for the blocks.
template <typename Ops>
CV_DECODE_TARGET [[gnu::always_inline]] inline void WindowMasks(const std::uint8_t* p,
                                                                const MultiByteUtf8& table,
                                                                std::uint64_t& high,
                                                                std::uint64_t& leads) {
  using V = typename Ops::V;
  constexpr std::uint64_t kAll =
      Ops::kWidth == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Ops::kWidth) - 1;
  const V sign = Ops::Splat(0x80);
  high = 0;
  leads = 0;
  for (unsigned k = 0; k < 64; k += Ops::kWidth) {
    const V bytes = Ops::Load(p + k);
    // Unsigned ranges as signed ones.
    const V flipped = Ops::Xor(bytes, sign);
    const V outside1 = Ops::Or(Ops::Greater(Ops::Splat(table.leadRanges[0][0] ^ 0x80u), flipped),
                               Ops::Greater(flipped, Ops::Splat(table.leadRanges[0][1] ^ 0x80u)));
    const V outside2 = Ops::Or(Ops::Greater(Ops::Splat(table.leadRanges[1][0] ^ 0x80u), flipped),
                               Ops::Greater(flipped, Ops::Splat(table.leadRanges[1][1] ^ 0x80u)));
    high |= Ops::Bits(bytes) << k;
    leads |= (~Ops::Bits(Ops::And(outside1, outside2)) & kAll) << k;
  }
}

// The second bytes among 64 whose first is a start, `leads` marking the lead bytes; with
// `carry` (1), the first is the second byte of a pair from before, and leads nothing. In a run
// of leads that follows a start the second bytes are every other byte from the run's second,
// and the byte after a run of odd length: subtracting the run from its copy one up, with every
// odd bit set, leaves exactly those bits flipped against the odd bits (the borrow runs through
// the run from its first byte), and the leads themselves flip back.
[[gnu::always_inline]] inline std::uint64_t SecondBytes(std::uint64_t leads,
                                                        std::uint64_t carry = 0) {
  constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAA;
  const std::uint64_t starting = leads & ~carry;
  const std::uint64_t code = (((starting << 1) | kOdd) - starting) ^ kOdd;
  return code ^ (leads | carry);
}

// What a multi-byte window reads (65 bytes) and a step at its last start (four), with more than
// two of the widest blocks, so that the blocks take some of any ASCII that ends the windows.
inline constexpr std::size_t kMultiByteWindowRoom = 129;

template <typename Ops, LineEnds kMode>
struct MultiByteInput : CodePageBytes<Ops> {
  using V = typename Ops::V;
  using CodePageBytes<Ops>::src;
  static constexpr bool kWide = false;
  const MultiByteUtf8* table;
  unsigned long long* replaced;

  CV_DECODE_TARGET [[gnu::always_inline]] bool Steps(std::size_t& i, std::size_t count,
                                                     char*& out) const {
    if constexpr (Ops::kWideMultiByte) {
      if (Ops::template MultiByteWindows<kMode>(*table, src, i, count, out, *replaced)) return true;
      return MultiByteSteps<kMode>(*table, src, i, count, out, *replaced, Ops::kWidth);
    }
    const Utf8Word* const words = table->words;
    std::size_t at = i;
    char* to = out;
    // Windows 64 bytes apart, so that where the next starts waits for nothing in this one; a
    // pair that the end of a window cuts is carried into the next (SecondBytes).
    std::uint64_t carry = 0;
    while (count - at >= kMultiByteWindowRoom) {
      std::uint64_t high, leads;
      WindowMasks<Ops>(src + at, *table, high, leads);
      if ((high & 0xFFFF) == 0 && at != i) break;  // ASCII: the blocks take it
      std::uint64_t starts = ~SecondBytes(leads, carry);
      carry = (starts & leads) >> 63;
      const std::uint8_t* const window = src + at;
      bool stopped = false;
      while (starts != 0) {
        const std::size_t p = static_cast<std::size_t>(std::countr_zero(starts));
        starts &= starts - 1;
        std::uint16_t pair;
        std::memcpy(&pair, window + p, 2);
        if constexpr (std::endian::native == std::endian::big) {
          pair = static_cast<std::uint16_t>(pair >> 8 | pair << 8);
        }
        // A CR's word is its line end.
        const Utf8Word word = words[pair];
        if (word == 0) [[unlikely]] {
          const StepEnd end = MultiByteStep(*table, window + p, count - at - p, to, *replaced);
          to = end.out;
          at += p + end.used;
          carry = 0;
          stopped = true;
          break;
        }
        StoreWord(to, word);
        to += word >> 24;
      }
      if (!stopped) at += 64;
    }
    i = at + carry;
    out = to;
    if (count - i >= kMultiByteWindowRoom) return true;
    return MultiByteSteps<kMode>(*table, src, i, count, out, *replaced, Ops::kWidth);
  }
};

// --- The loop.

// Writes the first `take` bytes of the block at unit i, whose CRs among them are the set bits
// of `crs`, with an LF after each CR, and returns the new end. Reads up to 2 * kWidth + 1 units
// from i and writes up to 3 * kWidth bytes at `out`. A block with at most one CR goes without a
// branch on where it is (lines are longer than a block, and a branch on whether a block has a
// CR would go wrong often): the block, an LF after the CR (or past the block), and the units
// after the CR moved up by one.
template <typename Ops, typename Input>
CV_DECODE_TARGET [[gnu::always_inline]] inline char* PutWithCrLf(const Input& in, std::size_t i,
                                                                 typename Ops::V bytes,
                                                                 std::uint64_t crs, unsigned take,
                                                                 char* out, char* packed) {
  if ((crs & (crs - 1)) != 0) {
    const char* block = in.InMemory(i, bytes, packed);
    unsigned from = 0;
    while (crs != 0) {
      const unsigned cr = static_cast<unsigned>(std::countr_zero(crs));
      crs &= crs - 1;
      Ops::Store(out, Ops::Load(block + from));
      out += cr + 1 - from;
      *out++ = '\n';
      from = cr + 1;
    }
    Ops::Store(out, Ops::Load(block + from));
    return out + (take - from);
  }
  const unsigned cr = FirstStop<Ops>(crs);
  Ops::Store(out, bytes);
  out[cr + 1] = '\n';
  Ops::Store(out + cr + 2, in.Bytes(i + cr + 1));
  return out + take + (crs != 0);
}

// Blocks from unit i while at least one whole block is left, until one stops for the steps.
template <typename Ops, LineEnds kMode, typename Input>
CV_DECODE_TARGET [[gnu::always_inline]] inline void Blocks(Input& in, std::size_t& i,
                                                           std::size_t count, char*& out) {
  using V = typename Ops::V;
  constexpr unsigned kWidth = Ops::kWidth;
  const V cr = Ops::Splat('\r');
  const V crToLf = Ops::Splat('\r' ^ '\n');
  alignas(64) char packed[2 * kWidth];
  in.Start();
  while (count - i >= kWidth) {
    V bytes;
    Stop stop = in.Block(i, bytes);
    if (stop.back != 0) {
      i -= stop.back;
      out -= stop.back;
      return;
    }
    if constexpr (Input::kWide) {
      if (stop.units != 0) {
        if (char* end = in.Wide(i, count, out)) {
          out = end;
          i += kWidth;
          continue;
        }
      }
    }
    const V isCr = Ops::Equal(bytes, cr);
    if constexpr (kMode == LineEnds::kCrLf) {
      const std::uint64_t crs = Ops::Bits(isCr);
      if (count - i > 2 * kWidth) {
        if (stop.units == 0) {
          out = PutWithCrLf<Ops>(in, i, bytes, crs, kWidth, out, packed);
          i += kWidth;
          continue;
        }
        const unsigned take = FirstStop<Ops>(stop.units);
        out = PutWithCrLf<Ops>(in, i, bytes, crs & ((std::uint64_t{1} << take) - 1), take, out,
                               packed);
        i += take;
        if (take < kWidth && stop.steps) return;
        continue;
      }
      // Near the end the steps take each CR.
      if (crs != 0) stop = {stop.units | crs, true};
    } else if constexpr (kMode == LineEnds::kLf) {
      bytes = Ops::Xor(bytes, Ops::And(isCr, crToLf));
    }
    Ops::Store(out, bytes);
    if (stop.units == 0) {
      // The common case apart, so that the next block need not wait for where this one stops.
      i += kWidth;
      out += kWidth;
      continue;
    }
    const unsigned take = FirstStop<Ops>(stop.units);
    i += take;
    out += take;
    if (take < kWidth && stop.steps) return;
  }
  const unsigned back = in.Unfinished();
  i -= back;
  out -= back;
}

// Blocks and steps over the whole input. Returns the end of the output; `used` says how many
// units were taken (fewer than `count` when the steps leave a character the end cuts).
template <typename Ops, LineEnds kMode, typename Input>
CV_DECODE_TARGET [[gnu::always_inline]] inline char* Sweep(Input in, std::size_t count, char* out,
                                                           std::size_t& used) {
  std::size_t i = 0;
  while (i < count) {
    Blocks<Ops, kMode>(in, i, count, out);
    if (i == count) break;
    if (!in.Steps(i, count, out)) {
      used = i;
      return out;
    }
  }
  used = count;
  return out;
}

template <typename Ops, LineEnds kMode>
CV_DECODE_TARGET char* KernelUtf8(const std::uint8_t* src, std::size_t size, char* out,
                                  std::size_t& used) {
  return Sweep<Ops, kMode>(Utf8Input<Ops, kMode>{src}, size, out, used);
}

template <typename Ops, LineEnds kMode>
CV_DECODE_TARGET char* KernelUtf16(const std::uint8_t* src, std::size_t count, char* out,
                                   std::size_t& used) {
  return Sweep<Ops, kMode>(Utf16Input<Ops, kMode>{src}, count, out, used);
}

template <typename Ops, LineEnds kMode>
CV_DECODE_TARGET char* KernelTable(const ByteTable& table, const std::uint8_t* src,
                                   std::size_t size, char* out) {
  std::size_t used = 0;
  if (!table.asciiIdentity) {
    if (size > 0) TableSteps(table, src, used, size, out, kNoBlocks);
    return out;
  }
  return Sweep<Ops, kMode>(TableInput<Ops, kMode>{{src}, &table}, size, out, used);
}

template <typename Ops, LineEnds kMode>
CV_DECODE_TARGET char* KernelMultiByte(const MultiByteUtf8& table, const std::uint8_t* src,
                                       std::size_t size, char* out, std::size_t& used,
                                       unsigned long long& replaced) {
  return Sweep<Ops, kMode>(MultiByteInput<Ops, kMode>{{src}, &table, &replaced}, size, out, used);
}

template <typename Ops, LineEnds kMode>
constexpr Kernels kKernels = {KernelUtf8<Ops, kMode>, KernelUtf16<Ops, kMode>,
                              KernelTable<Ops, kMode>, KernelMultiByte<Ops, kMode>};

// The kernels of Ops for `mode`.
template <typename Ops>
const Kernels& KernelsOf(LineEnds mode) {
  if (mode == LineEnds::kCr) return kKernels<Ops, LineEnds::kCr>;
  if (mode == LineEnds::kCrLf) return kKernels<Ops, LineEnds::kCrLf>;
  return kKernels<Ops, LineEnds::kLf>;
}

}  // namespace
}  // namespace cvhost::decode

#endif  // CORVANE_TOOLS_CVHOST_DECODE_DECODE_KERNEL_H_
