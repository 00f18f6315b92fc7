// The normaliser's block kernel, shared by the vector paths (text/normalize_sse2.cc and
// text/normalize_avx2.cc). Each of them defines CV_NORMALIZE_TARGET (its target attribute)
// and a set of vector operations for each unit size, then instantiates KernelNormalize with
// them. Everything here is internal to the including file, so the instruction sets never mix.
//
// With the default options one sweep runs passes 1 and 2; with either return option or spaces
// to tab a second sweep then runs passes 3 and 4 on that result, which has no LF, separator or
// dropped control left. Each sweep takes the text in 64-byte windows where it can (the line-end
// window for the first, the clean-up window for the second), without branches that depend on
// the text in the common cases. A window that meets what it does not handle is refused, and
// the text goes on a register-sized block at a time through FastBlock, which cleans a block in
// registers when it needs only moderate work; any other block goes through the scalar machine
// (text/normalize_machine.h). All three share the machine's state, so they alternate freely.
// Every store lands at the write index, which never passes the start of what is being read, and
// covers at most the units already loaded.
//
// Operations required of Ops (all on the unit size Ops::Unit, Ops::kUnits units per V):
//   Mask                    the unsigned type of bit masks: one bit per byte of V or more (the
//                           line-end window wants exactly one per byte); the windows' masks
//                           are 64-bit
//   Load(p), Store(p, v)    unaligned
//   Splat(value)            every unit set to value
//   Equal(a, b)             all-ones units where a == b
//   Controls(v)             all-ones units where the unit is 31 or less
//   Or(a, b), And(a, b)     a | b, a & b
//   AndNot(a, b)            ~a & b
//   Blend(a, b, mask)       b where mask is set, else a
//   Down(v)                 unit i takes unit i + 1, the top unit gets 0
//   Bits(mask)              bit i set when unit i of mask is set
//   PairBits(a, b)          Bits(a), then Bits(b) in the next kUnits bits
//   ByteBits(mask)          bit i set when byte i of mask is set (a unit of 2 bytes sets 2 bits)
//   kBitInstructions        whether TZCNT, POPCNT and BMI2 may be used
//   kSwapsLoads             false; Swapped<Ops> below sets it, and its Load swaps the bytes of
//                           each unit (which needs, for 16-bit units, SwapUnits(v))
//   kCompaction             whether the kernel has, besides:
//     Expand(bits)                 all-ones units where bit i of bits is set
//     StoreCompacted(p, v, drop)   stores the units of v whose bits in drop are clear at p, in
//                                  order, writing a whole vector; returns how many
#ifndef CORVANE_TEXT_NORMALIZE_KERNEL_H_
#define CORVANE_TEXT_NORMALIZE_KERNEL_H_

#ifndef CV_NORMALIZE_TARGET
#error "CV_NORMALIZE_TARGET must name the target attribute of the including file"
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "text/normalize_machine.h"

namespace plaintext::normalize_detail {
namespace {

// Position masks are loaded from these at an offset (whole units of 0 or all-ones, so a
// swapping Load gives the same masks) (kMaskBytes - p bytes in): a load from the
// ramp sets the bytes from p up, one from a spot the one (or two) bytes at p. kMaskBytes is
// the widest vector's size in bytes.
constexpr unsigned kMaskBytes = 64;
alignas(64) constexpr auto kRamp = [] {
  std::array<std::uint8_t, 2 * kMaskBytes> ramp{};
  for (unsigned i = kMaskBytes; i < 2 * kMaskBytes; ++i)
    ramp[i] = 0xFF;
  return ramp;
}();
alignas(64) constexpr auto kSpot = [] {
  std::array<std::array<std::uint8_t, 2 * kMaskBytes>, 2> spot{};
  spot[0][kMaskBytes] = 0xFF;
  spot[1][kMaskBytes] = spot[1][kMaskBytes + 1] = 0xFF;
  return spot;
}();

// The mask type of the operation set: one bit per byte (or unit) of a vector.
template <typename Ops>
using Mask = typename Ops::Mask;

// The bits a mask type has, and the index of the highest set bit of a nonzero mask.
template <typename M>
inline constexpr unsigned kMaskBits = std::numeric_limits<M>::digits;
template <typename M>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline unsigned HighestBit(M bits) {
  return kMaskBits<M> - 1 - static_cast<unsigned>(std::countl_zero(bits));
}

// All-ones units at indices p and above.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline typename Ops::V From(unsigned p) {
  return Ops::Load(kRamp.data() + kMaskBytes - p * sizeof(typename Ops::Unit));
}

// All-ones unit at index p.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline typename Ops::V At(unsigned p) {
  constexpr std::size_t kSize = sizeof(typename Ops::Unit);
  return Ops::Load(kSpot[kSize - 1].data() + kMaskBytes - p * kSize);
}

// All-ones bytes at byte offsets p and above; none for p = the vector's size.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline typename Ops::V FromByte(unsigned p) {
  return Ops::Load(kRamp.data() + kMaskBytes - p);
}

// Bits 0 to n - 1 (n up to the mask's width).
template <typename M>
CV_NORMALIZE_TARGET constexpr M LowBits(unsigned n) {
  return n >= kMaskBits<M> ? static_cast<M>(~M{0}) : static_cast<M>((M{1} << n) - 1);
}

// What the fast path reads of the options, held in locals so that the compiler keeps it in
// registers (stores into the text may alias anything the sweep can reach through a pointer).
struct FastSettings {
  std::uint32_t dropMask;
  bool dropsOtherControls;  // the mask keeps tab, LF and CR and drops every other control
  bool lineEndReturns;
  bool paragraphReturns;
  bool shiftJisSpaces;
  std::size_t threshold;
  // For a threshold up to 64: the shifts that turn a bit mask of spaces into one of the units
  // that end threshold spaces in a row (run &= run << shift, doubling the length covered).
  unsigned runSteps;
  unsigned runShifts[6];
};

CV_NORMALIZE_TARGET inline FastSettings MakeFastSettings(const Settings& settings) {
  FastSettings fast{};
  fast.dropMask = settings.dropMask;
  fast.dropsOtherControls =
      (settings.dropMask | (1u << kTab) | (1u << kLf) | (1u << kCr)) == kControlValueMask;
  fast.lineEndReturns = settings.lineEndReturns;
  fast.paragraphReturns = settings.paragraphReturns;
  fast.shiftJisSpaces = settings.shiftJisSpaces;
  fast.threshold = settings.threshold;
  for (std::size_t have = 1; have < settings.threshold && settings.threshold <= 64;) {
    const std::size_t shift = have < settings.threshold - have ? have : settings.threshold - have;
    fast.runShifts[fast.runSteps++] = static_cast<unsigned>(shift);
    have += shift;
  }
  return fast;
}

// The machine's state while blocks take the fast path (no CR run or lead byte open).
struct FastState {
  std::size_t written;
  bool previousCr;
  std::size_t spaceCount;
  std::size_t runLength;
};

// Hands the space run on at the end of a block or window: a run that closed at its start
// becomes one tab where the run began (it lies wholly in what is already written), and the run
// still open at its end is carried.
template <typename Unit>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline void CloseSpaceRun(
    Unit* text, FastState& state, bool tabBefore, std::size_t spaceCount, std::size_t runLength) {
  if (tabBefore) {
    state.written -= state.runLength;
    text[state.written++] = static_cast<Unit>(kTab);
  }
  state.spaceCount = spaceCount;
  state.runLength = runLength;
}

// Whether unit u passes passes 1 to 3 unchanged and closes a CR run: no CR, LF, separator or
// dropped control.
template <typename Unit>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool Plain(const FastSettings& settings,
                                                                     unsigned u) {
  if (u < 32) return u != kLf && u != kCr && ((settings.dropMask >> u) & 1u) == 0;
  if constexpr (sizeof(Unit) == 2) return u != kLineSeparator && u != kParagraphSeparator;
  return true;
}

// Whether a CR run that ends a block, which ends at text[next), ends there: the text ends, or
// the next unit closes the run, or it is an LF that pass 2 drops (previousCr) and the unit
// after it closes the run or ends the text.
template <typename Unit>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool RunEndsAt(
    const FastSettings& settings, const Unit* text, std::size_t next, std::size_t count,
    bool previousCr) {
  if (next == count) return true;
  if (Plain<Unit>(settings, text[next])) return true;
  if (text[next] != kLf || !previousCr) return false;
  return next + 1 == count || Plain<Unit>(settings, text[next + 1]);
}

// Whether a lead byte that ends a block, which ends at text[next), is an ordinary unit: it is
// the last unit, or the next one reaches pass 4 unchanged and is no trail byte.
template <typename Unit>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool LeadEndsAt(
    const FastSettings& settings, const Unit* text, std::size_t next, std::size_t count) {
  if (next == count) return true;
  return Plain<Unit>(settings, text[next]) && text[next] != kWideTrail;
}

// Removes the units whose bits are set, the rest moving down; length drops by one for each.
// Gives up (false) once budget removals have been spent on the block, where the scalar
// machine is as quick.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool Compact(typename Ops::V& v,
                                                                       Mask<Ops> bits,
                                                                       unsigned& length,
                                                                       int& budget) {
  while (bits != 0) {
    if (budget-- == 0) return false;
    // From the highest, so that the lower positions still hold.
    const unsigned p = HighestBit(bits);
    v = Ops::Blend(v, Ops::Down(v), From<Ops>(p));
    bits &= static_cast<Mask<Ops>>(~(Mask<Ops>{1} << p));
    --length;
  }
  return true;
}

// Cleans the block at text[read, read + kUnits) in registers and stores it at the write index,
// updating the state; false, with nothing changed, when the block needs the scalar machine.
template <typename Ops, bool kReturns, bool kTabs>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool FastBlock(
    const FastSettings& settings, typename Ops::Unit* text, std::size_t count, FastState& state,
    std::size_t read) {
  using Unit = typename Ops::Unit;
  using V = typename Ops::V;
  constexpr unsigned kUnits = Ops::kUnits;
  const V u = Ops::Load(text + read);
  V v = u;
  unsigned length = kUnits;
  int budget = 8;
  bool changed = false;
  bool previousCr = false;  // the block's last unit after pass 1 is a CR

  // Passes 1 and 2.
  using M = Mask<Ops>;
  const M low = Ops::Bits(Ops::Controls(u));
  M separators = 0;
  if constexpr (sizeof(Unit) == 2) {
    separators = Ops::Bits(Ops::Or(Ops::Equal(u, Ops::Splat(kLineSeparator)),
                                   Ops::Equal(u, Ops::Splat(kParagraphSeparator))));
  }
  if ((low | separators) != 0) {
    V crs = Ops::Equal(u, Ops::Splat(kCr));
    V lfs = Ops::Equal(u, Ops::Splat(kLf));
    const M others = low & ~Ops::Bits(Ops::Or(crs, lfs));
    if (others != 0) {
      const V kept = Ops::Or(Ops::Equal(u, Ops::Splat(kTab)),
                             Ops::Or(Ops::Equal(u, Ops::Splat(0)), Ops::Equal(u, Ops::Splat(28))));
      const M dropped = others & ~Ops::Bits(kept);
      if (dropped != 0) {
        if (!settings.dropsOtherControls || !Compact<Ops>(v, dropped, length, budget)) return false;
        changed = true;
        crs = Ops::Equal(v, Ops::Splat(kCr));
        lfs = Ops::Equal(v, Ops::Splat(kLf));
      }
    }
    if constexpr (sizeof(Unit) == 2) {
      if (separators != 0) {
        crs = Ops::Or(crs, Ops::Equal(v, Ops::Splat(kParagraphSeparator)));
        lfs = Ops::Or(lfs, Ops::Equal(v, Ops::Splat(kLineSeparator)));
      }
    }
    const M all = LowBits<M>(length);
    const M cr = Ops::Bits(crs) & all;
    const M lf = Ops::Bits(lfs) & all;
    // An LF right after a CR of pass 1's result is dropped; every other LF becomes a CR.
    const M dropped = lf & static_cast<M>((cr << 1) | (state.previousCr ? 1u : 0u));
    // With every unit dropped, the last unit kept is still the one before the block.
    previousCr = length != 0 ? ((cr >> (length - 1)) & 1u) != 0 : state.previousCr;
    if ((lf | separators) != 0) {
      v = Ops::Blend(v, Ops::Splat(kCr), Ops::Or(lfs, crs));
      changed = true;
    }
    if (dropped != 0) {
      if (!Compact<Ops>(v, dropped, length, budget)) return false;
      changed = true;
    }
  }

  // Pass 3: runs of CRs that begin and end inside the block. No run is open when a block
  // starts (the unit before it was no CR, or RunEndsAt saw its run end), so a CR at its start
  // begins a run.
  if constexpr (kReturns) {
    const V crs = Ops::Equal(v, Ops::Splat(kCr));
    const M cr = Ops::Bits(crs) & LowBits<M>(length);
    if (cr != 0) {
      // A run at the end of the block is complete only if the text behind the block
      // shows that it ends there.
      if (((cr >> (length - 1)) & 1u) != 0 &&
          !RunEndsAt(settings, text, read + kUnits, count, previousCr)) {
        return false;
      }
      const M single = cr & static_cast<M>(~(cr << 1)) & ~(cr >> 1);
      const M repeated = cr & static_cast<M>(cr << 1);
      if (settings.lineEndReturns && single != 0) {
        M rest = single;
        V lone = At<Ops>(static_cast<unsigned>(std::countr_zero(rest)));
        for (rest &= rest - 1; rest != 0; rest &= rest - 1)
          lone = Ops::Or(lone, At<Ops>(static_cast<unsigned>(std::countr_zero(rest))));
        v = Ops::Blend(v, Ops::Splat(kSpace), lone);
        changed = true;
      }
      if (settings.paragraphReturns && repeated != 0) {
        if (!Compact<Ops>(v, repeated, length, budget)) return false;
        changed = true;
      }
    }
  }

  // Pass 4: space runs. Only a run that ends right at the block's start may become a tab
  // here; it lies wholly in what is already written.
  bool tabBefore = false;
  std::size_t spaceCount = 0;
  std::size_t runLength = 0;
  if constexpr (kTabs) {
    const M all = LowBits<M>(length);
    if (settings.shiftJisSpaces) {
      const M leads = Ops::Bits(Ops::Equal(v, Ops::Splat(kWideLead))) & all;
      if (leads != 0) {
        const M trails = Ops::Bits(Ops::Equal(v, Ops::Splat(kWideTrail)));
        // A full-width space, or a lead byte whose next unit may be a trail byte.
        if ((leads & (trails >> 1)) != 0) return false;
        if (((leads >> (length - 1)) & 1u) != 0 &&
            !LeadEndsAt(settings, text, read + kUnits, count)) {
          return false;
        }
      }
    }
    const M spaces = Ops::Bits(Ops::Equal(v, Ops::Splat(kSpace))) & all;
    if (spaces == all) {
      spaceCount = state.spaceCount + length;
      runLength = state.runLength + length;
    } else {
      // Bit 32 + i stands for unit i of the block; the bits below it for the open run's
      // spaces (32 of them at most, as many as a run needs to matter). A wider operation set
      // needs a wider type here.
      static_assert(Ops::kUnits <= 32);
      const std::size_t open = state.spaceCount < 32 ? state.spaceCount : 32;
      const std::uint64_t x =
          (std::uint64_t{spaces} << 32) | ((0xFFFFFFFFull << (32 - open)) & 0xFFFFFFFFull);
      // Bit j of ends: a run of enough spaces ends right before unit j.
      std::uint64_t ends;
      if (settings.threshold <= 32) {
        std::uint64_t run = x;  // bit j: threshold spaces up to and including j
        for (unsigned i = 0; i < settings.runSteps; ++i)
          run &= run << settings.runShifts[i];
        ends = ~x & (run << 1) & (std::uint64_t{all} << 32);
      } else {
        // Only the open run can be that long.
        const unsigned first = static_cast<unsigned>(std::countr_zero(~spaces));
        ends =
            state.spaceCount + first >= settings.threshold ? std::uint64_t{1} << (32 + first) : 0;
      }
      if ((ends >> 33) != 0) return false;
      tabBefore = ends != 0;
      const unsigned last = HighestBit(static_cast<M>(~spaces & all));
      spaceCount = length - 1 - last;
      runLength = spaceCount;
    }
  }

  state.previousCr = previousCr;
  if constexpr (kTabs) CloseSpaceRun(text, state, tabBefore, spaceCount, runLength);
  if (changed || state.written != read || Ops::kSwapsLoads) Ops::Store(text + state.written, v);
  state.written += length;
  return true;
}

// The line-end window: passes 1 and 2 on 64 bytes of text, as many vectors as that takes. Used
// with the standard control mask, on kernels with TZCNT and POPCNT (elsewhere FastBlock is
// quicker), for the default options and as the first of the two sweeps of the others. Text with
// CR LF line ends needs about one unit removed per line. The window takes the dominant case
// without a branch that depends on the text: the LFs that follow a CR are taken out (at most two
// per vector), every other LF becomes a CR, and each vector is stored at the write index. A unit
// is taken out by blending in, from its position up, the text as loaded one unit further on
// (two units for the second one), so the window reads up to two units past its end. Tabs, NUL
// and 28 are ordinary units. A window with a dropped control, a separator or more removals per
// vector is refused (false, nothing changed) and goes to FastBlock.
template <typename Ops>
inline constexpr unsigned kWindowVectors = 64 / sizeof(typename Ops::V);

// Units the line-end window reads: its own and two more.
template <typename Ops>
inline constexpr std::size_t kWindowReach = kWindowVectors<Ops>* Ops::kUnits + 2;

// One unit below the position of the lowest set bit of the byte mask rest, or the vector's size
// when rest is 0.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline unsigned SecondOrSize(Mask<Ops> rest) {
  constexpr unsigned kNone = sizeof(typename Ops::V) + sizeof(typename Ops::Unit);
  if constexpr (kNone < kMaskBits<Mask<Ops>>) {
    return static_cast<unsigned>(std::countr_zero(rest | (Mask<Ops>{1} << kNone))) -
           sizeof(typename Ops::Unit);
  } else {
    static_assert(kNone < 64);
    return static_cast<unsigned>(
               std::countr_zero(std::uint64_t{rest} | (std::uint64_t{1} << kNone))) -
           sizeof(typename Ops::Unit);
  }
}

// The number of set bits of d, which has at most two.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline unsigned CountOfTwo(Mask<Ops> d) {
  using M = Mask<Ops>;
  if constexpr (Ops::kBitInstructions) {
    return static_cast<unsigned>(std::popcount(d));
  } else {
    // Without POPCNT, std::popcount is a library call; (x | -x) has its top bit set when x != 0.
    constexpr unsigned kTop = kMaskBits<M> - 1;
    const M rest = d & (d - 1);
    return static_cast<unsigned>(static_cast<M>(d | (M{0} - d)) >> kTop) +
           static_cast<unsigned>(static_cast<M>(rest | (M{0} - rest)) >> kTop);
  }
}

// Whether the 64 bytes at in hold no control that pass 1 drops (under the standard mask) and no
// separator: the 16-bit line-end window's check when its quick test has seen some control other
// than CR and LF. Out of line, so that its constants take no registers from the window's loop.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((noinline)) bool OnlyKeptControls(const typename Ops::Unit* in) {
  using V = typename Ops::V;
  V refused = Ops::Splat(0);
  for (unsigned i = 0; i < kWindowVectors<Ops>; ++i) {
    const V v = Ops::Load(in + i * Ops::kUnits);
    const V stays =
        Ops::Or(Ops::Or(Ops::Equal(v, Ops::Splat(kTab)), Ops::Equal(v, Ops::Splat(0))),
                Ops::Or(Ops::Equal(v, Ops::Splat(28)),
                        Ops::Or(Ops::Equal(v, Ops::Splat(kCr)), Ops::Equal(v, Ops::Splat(kLf)))));
    refused = Ops::Or(refused, Ops::AndNot(stays, Ops::Controls(v)));
    refused = Ops::Or(refused, Ops::Or(Ops::Equal(v, Ops::Splat(kLineSeparator)),
                                       Ops::Equal(v, Ops::Splat(kParagraphSeparator))));
  }
  return Ops::ByteBits(refused) == 0;
}

template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool LineEndWindow(
    typename Ops::Unit* text, FastState& state, std::size_t read) {
  using Unit = typename Ops::Unit;
  using V = typename Ops::V;
  constexpr unsigned kVectors = kWindowVectors<Ops>;
  constexpr unsigned kBytes = sizeof(V);
  constexpr unsigned kSize = sizeof(Unit);
  using M = Mask<Ops>;
  // The byte masks have one bit per byte, so "none" is the vector's size.
  static_assert(kMaskBits<M> == kBytes);
  // The lowest bit of each unit in a byte mask.
  constexpr M kUnitBits = kSize == 1 ? static_cast<M>(~M{0}) : static_cast<M>(~M{0} / 3);

  const Unit* in = text + read;
  V v[kVectors];
  M dropped[kVectors];
  V odd = Ops::Splat(0);  // units that the window does not handle
  M many = 0;
  M previousCr = state.previousCr ? (kSize == 1 ? 1u : 3u) : 0u;
#pragma GCC unroll 4
  for (unsigned i = 0; i < kVectors; ++i) {
    v[i] = Ops::Load(in + i * Ops::kUnits);
    const V crs = Ops::Equal(v[i], Ops::Splat(kCr));
    const V lfs = Ops::Equal(v[i], Ops::Splat(kLf));
    odd = Ops::Or(odd, Ops::AndNot(Ops::Or(crs, lfs), Ops::Controls(v[i])));
    if constexpr (kSize == 2) {
      odd = Ops::Or(odd, Ops::Or(Ops::Equal(v[i], Ops::Splat(kLineSeparator)),
                                 Ops::Equal(v[i], Ops::Splat(kParagraphSeparator))));
    }
    const M cr = Ops::ByteBits(crs);
    // An LF right after a CR is taken out (for the first unit, the CR ends the vector before).
    dropped[i] = Ops::ByteBits(lfs) & static_cast<M>((cr << kSize) | previousCr) & kUnitBits;
    previousCr = cr >> (kBytes - kSize);
    const M rest = dropped[i] & (dropped[i] - 1);
    many |= rest & (rest - 1);
  }
  if (Ops::ByteBits(odd) != 0) {
    // Controls that stay (tab, NUL, 28) are ordinary units here; a separator or a dropped
    // control is not.
    if constexpr (kSize == 1) {
      V dropping = Ops::Splat(0);
#pragma GCC unroll 4
      for (unsigned i = 0; i < kVectors; ++i) {
        const V stays = Ops::Or(
            Ops::Or(Ops::Equal(v[i], Ops::Splat(kTab)), Ops::Equal(v[i], Ops::Splat(0))),
            Ops::Or(Ops::Equal(v[i], Ops::Splat(28)),
                    Ops::Or(Ops::Equal(v[i], Ops::Splat(kCr)), Ops::Equal(v[i], Ops::Splat(kLf)))));
        dropping = Ops::Or(dropping, Ops::AndNot(stays, Ops::Controls(v[i])));
      }
      if (Ops::ByteBits(dropping) != 0) return false;
    } else if (!OnlyKeptControls<Ops>(in)) {
      return false;
    }
  }
  if (many != 0) return false;
  state.previousCr = previousCr != 0;
#pragma GCC unroll 4
  for (unsigned i = 0; i < kVectors; ++i) {
    const M d = dropped[i];
    const M rest = d & (d - 1);
    // The second removal blends from one unit below its position; with none, from the
    // vector's end.
    const auto first = static_cast<unsigned>(std::countr_zero(d));  // kBytes for none
    const unsigned second = SecondOrSize<Ops>(rest);
    const Unit* at = in + i * Ops::kUnits;
    V x = Ops::Blend(v[i], Ops::Load(at + 1), FromByte<Ops>(first));
    x = Ops::Blend(x, Ops::Load(at + 2), FromByte<Ops>(second));
    x = Ops::Blend(x, Ops::Splat(kCr), Ops::Equal(x, Ops::Splat(kLf)));
    Ops::Store(text + state.written, x);
    state.written += Ops::kUnits - CountOfTwo<Ops>(d);
  }
  return true;
}

// The quiet window: 64 bytes without any unit of 31 or below (and in 16-bit text without a
// separator) pass passes 1 and 2 unchanged; they are stored at the write index unless nothing
// has moved yet. False, with nothing changed, for any other window.
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool QuietWindow(typename Ops::Unit* text,
                                                                           FastState& state,
                                                                           std::size_t read) {
  using V = typename Ops::V;
  constexpr unsigned kVectors = kWindowVectors<Ops>;
  V v[kVectors];
  V odd = Ops::Splat(0);
#pragma GCC unroll 4
  for (unsigned i = 0; i < kVectors; ++i) {
    v[i] = Ops::Load(text + read + i * Ops::kUnits);
    odd = Ops::Or(odd, Ops::Controls(v[i]));
    if constexpr (sizeof(typename Ops::Unit) == 2) {
      odd = Ops::Or(odd, Ops::Or(Ops::Equal(v[i], Ops::Splat(kLineSeparator)),
                                 Ops::Equal(v[i], Ops::Splat(kParagraphSeparator))));
    }
  }
  if (Ops::ByteBits(odd) != 0) return false;
  if (state.written != read || Ops::kSwapsLoads) {
#pragma GCC unroll 4
    for (unsigned i = 0; i < kVectors; ++i)
      Ops::Store(text + state.written + i * Ops::kUnits, v[i]);
  }
  state.written += kVectors * Ops::kUnits;
  state.previousCr = false;
  return true;
}

// Bit i set when unit i of the window is set in masks (one mask per vector of the window).
template <typename Ops>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline std::uint64_t WindowBits(
    const typename Ops::V* masks) {
  constexpr unsigned kVectors = kWindowVectors<Ops>;
  static_assert(kVectors == 2 || kVectors == 4);
  std::uint64_t bits = Ops::PairBits(masks[0], masks[1]);
  if constexpr (kVectors == 4) bits |= Ops::PairBits(masks[2], masks[3]) << (2 * Ops::kUnits);
  return bits;
}

// The clean-up window: passes 3 and 4 (whichever run) on 64 bytes of text that passes 1 and 2
// have already been through, so it holds no LF, separator or dropped control and its only
// line ends are CRs.
//
// Pass 3 on vectors: in the common window no CR is next to another, and every CR is a run of
// one. Otherwise a CR is a run of one when the units before and after it (as loaded one unit
// either side) are no CR, and it continues a run when the unit before it is one. No CR run is
// open where a window starts (a window, FastBlock and the machine each end on a CR only when
// the unit after it is no CR), so the window's first unit continues none; the unit in front of
// the window may lie under the tail of a compacted store and is not used.
//
// Pass 4 on a bit mask of the spaces in input positions. A CR that continues a run is never
// inside a space run (the run's first CR stays a CR), so dropped units never split one. Runs
// of at least threshold spaces that lie inside the window become one tab where they begin and
// the rest of each is dropped; a run open at the window's start (the state's space count) that
// ends in it takes back what it has written, as the scalar machine does; a run open at its end
// is left to the next window.
//
// Each vector then has its new values blended in and is stored at the write index, compacted
// where units are dropped. Everything is loaded before anything is stored; the window loads
// from one unit before its start (read >= 1) and reads one unit after its end. Refused (false,
// nothing changed): a Shift-JIS lead byte when shiftJisSpaces is set, a CR run open at the
// window's end (FastBlock and the machine expect none), and, on kernels that cannot compact by
// a mask (Ops::kCompaction false), a tab to write or more than two units to drop in one vector.
template <typename Ops, bool kReturns, bool kTabs>
CV_NORMALIZE_TARGET __attribute__((always_inline)) inline bool ReturnsWindow(
    const FastSettings& settings, typename Ops::Unit* text, FastState& state, std::size_t read) {
  using Unit = typename Ops::Unit;
  using V = typename Ops::V;
  constexpr unsigned kVectors = kWindowVectors<Ops>;
  constexpr unsigned kUnits = Ops::kUnits;
  constexpr unsigned kWidth = kVectors * kUnits;  // units in the window
  constexpr std::uint64_t kVectorBits = LowBits<std::uint64_t>(kUnits);

  const Unit* in = text + read;
  const V lineEnds = Ops::Splat(settings.lineEndReturns ? ~0u : 0u);
  const V paragraphs = Ops::Splat(settings.paragraphReturns ? ~0u : 0u);
  V v[kVectors];
  V crs[kVectors];
  V x[kVectors];  // the units with CRs made spaces
  V masks[kVectors];
  std::uint64_t cr = 0;
  std::uint64_t spaces = 0;
  std::uint64_t drop = 0;
  bool changed = false;  // some CR became a space
  V leads = Ops::Splat(0);
#pragma GCC unroll 4
  for (unsigned i = 0; i < kVectors; ++i) {
    v[i] = Ops::Load(in + i * kUnits);
    x[i] = v[i];
    if constexpr (kReturns) crs[i] = Ops::Equal(v[i], Ops::Splat(kCr));
    if constexpr (kTabs) {
      masks[i] = Ops::Equal(v[i], Ops::Splat(kSpace));
      leads = Ops::Or(leads, Ops::Equal(v[i], Ops::Splat(kWideLead)));
    }
  }
  if constexpr (kReturns) cr = WindowBits<Ops>(crs);
  if constexpr (kTabs) spaces = WindowBits<Ops>(masks);

  // Pass 3.
  if constexpr (kReturns) {
    const std::uint64_t nextCr = in[kWidth] == kCr ? 1u : 0u;
    if (((cr >> (kWidth - 1)) & nextCr) != 0) return false;
    const std::uint64_t beside = (cr << 1) | (cr >> 1) | (nextCr << (kWidth - 1));
    if ((cr & beside) == 0) {
      // The common case: every CR is a run of one.
      if (settings.lineEndReturns) {
        changed = cr != 0;
        spaces |= cr;
#pragma GCC unroll 4
        for (unsigned i = 0; i < kVectors; ++i)
          x[i] = Ops::Blend(v[i], Ops::Splat(kSpace), crs[i]);
      }
    } else {
      // Runs of two or more: each CR is compared with the units loaded one unit either side.
      changed = true;
      V toSpace[kVectors];
#pragma GCC unroll 4
      for (unsigned i = 0; i < kVectors; ++i) {
        const Unit* at = in + i * kUnits;
        V before = Ops::Equal(Ops::Load(at - 1), Ops::Splat(kCr));
        // What lies in front of the window may be the tail of a compacted store; the window's
        // first unit continues no run anyway.
        if (i == 0) before = Ops::AndNot(At<Ops>(0), before);
        const V after = Ops::Equal(Ops::Load(at + 1), Ops::Splat(kCr));
        toSpace[i] = Ops::And(Ops::AndNot(Ops::Or(before, after), crs[i]), lineEnds);
        masks[i] = Ops::And(Ops::And(crs[i], before), paragraphs);
        x[i] = Ops::Blend(v[i], Ops::Splat(kSpace), toSpace[i]);
      }
      drop = WindowBits<Ops>(masks);
      spaces |= WindowBits<Ops>(toSpace);
    }
  }

  // Pass 4.
  std::uint64_t tabs = 0;
  std::size_t spaceCount = 0;
  std::size_t runLength = 0;
  bool tabBefore = false;
  if constexpr (kTabs) {
    if (settings.shiftJisSpaces && Ops::ByteBits(leads) != 0) return false;
    constexpr std::uint64_t kAll = kWidth == 64 ? ~0ull : (std::uint64_t{1} << kWidth) - 1;
    const auto first = static_cast<unsigned>(std::countr_zero(~spaces));  // first unit no space
    if ((spaces & (spaces << 1)) == 0 && state.spaceCount + 1 < settings.threshold) {
      // The common case, where no run gets long: no space is next to another, and the open run
      // gains at most one (so the threshold is 2 or more). A space at the end is an open run of
      // one.
      spaceCount = static_cast<std::size_t>(spaces >> (kWidth - 1));
      runLength = spaceCount;
    } else if (first >= kWidth) {
      // Nothing but spaces: the open run goes on.
      spaceCount = state.spaceCount + kWidth;
      runLength = state.runLength + kWidth;
    } else {
      // The open run ends at first; a long one is taken back and its units here dropped.
      const std::uint64_t leading = (std::uint64_t{1} << first) - 1;
      tabBefore = (state.spaceCount != 0) & (state.spaceCount + first >= settings.threshold);
      std::uint64_t gone = tabBefore ? leading : 0;
      // The run at the end stays open (last: the last unit that is no space; there is one).
      const auto last = 63u ^ static_cast<unsigned>(__builtin_clzll(~spaces & kAll));
      spaceCount = kWidth - 1 - last;
      runLength = spaceCount;
      // The runs before last. A leading part of the open run counts among them only when it
      // is long by itself, and then it is dropped as a whole anyway.
      const std::uint64_t inside = spaces & ((std::uint64_t{1} << last) - 1);
      if (settings.threshold <= 64 && inside != 0) {
        std::uint64_t run = inside;
        for (unsigned i = 0; i < settings.runSteps; ++i)
          run &= run << settings.runShifts[i];
        for (unsigned i = 0; i < settings.runSteps; ++i)
          run |= run >> settings.runShifts[i];
        tabs = run & ~(run << 1);
        gone |= run & ~tabs;
      }
      drop |= gone;
    }
  }

  if constexpr (!Ops::kCompaction) {
    if (tabs != 0) return false;
    for (unsigned i = 0; i < kVectors; ++i) {
      auto d = static_cast<Mask<Ops>>((drop >> (i * kUnits)) & kVectorBits);
      d &= d - 1;
      if ((d & (d - 1)) != 0) return false;
    }
  }

  state.previousCr = in[kWidth - 1] == kCr;
  if constexpr (kTabs) CloseSpaceRun(text, state, tabBefore, spaceCount, runLength);
  if ((drop | tabs) == 0) {
    // Nothing is dropped; nothing changes either when there was no CR to make a space and
    // nothing has moved yet.
    if (changed || state.written != read) {
#pragma GCC unroll 4
      for (unsigned i = 0; i < kVectors; ++i)
        Ops::Store(text + state.written + i * kUnits, x[i]);
    }
    state.written += kWidth;
    return true;
  }
#pragma GCC unroll 4
  for (unsigned i = 0; i < kVectors; ++i) {
    const auto shift = i * kUnits;
    if constexpr (Ops::kCompaction) {
      if (tabs != 0) {
        x[i] = Ops::Blend(x[i], Ops::Splat(kTab),
                          Ops::Expand(static_cast<Mask<Ops>>((tabs >> shift) & kVectorBits)));
      }
    }
    const auto d = static_cast<Mask<Ops>>((drop >> shift) & kVectorBits);
    const Mask<Ops> rest = d & (d - 1);
    if constexpr (Ops::kCompaction) {
      if ((rest & (rest - 1)) != 0) {
        state.written += Ops::StoreCompacted(text + state.written, x[i], d);
        continue;
      }
    }
    // Up to two units to take out: shift down what lies above each, the higher one first.
    constexpr std::uint64_t kNone = std::uint64_t{1} << kUnits;
    const auto first = static_cast<unsigned>(std::countr_zero(d | kNone));
    const auto second = static_cast<unsigned>(std::countr_zero(rest | kNone));
    V y = Ops::Blend(x[i], Ops::Down(x[i]), From<Ops>(second));
    y = Ops::Blend(y, Ops::Down(y), From<Ops>(first));
    Ops::Store(text + state.written, y);
    state.written += kUnits - CountOfTwo<Ops>(d);
  }
  return true;
}

// One sweep over the whole buffer: passes 1 and 2 (kReturns and kTabs false), or passes 3 and 4
// on the result of such a sweep. While no CR run or lead byte is open, the text goes to the
// windows and FastBlock with the state in locals; a block FastBlock refuses goes through the
// machine, which then also takes the units that close what the block left open.
template <typename Ops, bool kReturns, bool kTabs>
CV_NORMALIZE_TARGET std::size_t KernelSweep(typename Ops::Unit* text, std::size_t count,
                                            const Settings& settings) {
  constexpr std::size_t kUnits = Ops::kUnits;
  const FastSettings fast = MakeFastSettings(settings);
  Machine<typename Ops::Unit, kReturns, kTabs, Ops::kSwapsLoads> m(text, settings);
  constexpr std::size_t kWindowUnits = kWindowVectors<Ops> * kUnits;
  // The windows: the line-end window for passes 1 and 2 (without TZCNT and POPCNT, on the SSE2
  // kernel, it is slower than FastBlock), the clean-up window for passes 3 and 4.
  constexpr bool kLineEnds = !kReturns && !kTabs && Ops::kBitInstructions;
  const bool windows = kLineEnds ? fast.dropsOtherControls : (kReturns || kTabs);
  // After a refused window, blocks go to FastBlock for a while before a window is tried again,
  // the longer the more windows are refused in a row: in text full of dropped controls every
  // window would be refused.
  std::size_t pause = 0;  // blocks before the next window
  std::size_t backoff = 1;
  std::size_t read = 0;
  if constexpr (kLineEnds) {
    // Text that starts without any control (a slice of text without line ends, say) is passed
    // over at the speed of a load. Only here: a test in the window loop would cost every window.
    FastState state{0, false, 0, 0};
    while (count - read >= kWindowUnits && QuietWindow<Ops>(text, state, read))
      read += kWindowUnits;
    m.written = state.written;
  }
  while (count - read >= kUnits) {
    if (m.returnRun == 0 && !m.pendingLead) {
      FastState state{m.written, m.previousCr, m.spaceCount, m.runLength};
      for (;;) {
        if (windows && pause == 0) {
          const std::size_t start = read;
          if constexpr (kLineEnds) {
            while (count - read >= kWindowReach<Ops> && LineEndWindow<Ops>(text, state, read))
              read += kWindowUnits;
          } else if constexpr (kReturns || kTabs) {
            while (read != 0 && count - read >= kWindowReach<Ops> &&
                   ReturnsWindow<Ops, kReturns, kTabs>(fast, text, state, read))
              read += kWindowUnits;
          }
          if (read != 0 && count - read >= kWindowReach<Ops>) {
            backoff = read != start ? 1 : (backoff < 64 ? 2 * backoff : backoff);
            pause = backoff;
          }
        } else if (pause != 0) {
          --pause;
        }
        if (count - read < kUnits ||
            !FastBlock<Ops, kReturns, kTabs>(fast, text, count, state, read)) {
          break;
        }
        read += kUnits;
      }
      m.written = state.written;
      m.previousCr = state.previousCr;
      m.spaceCount = state.spaceCount;
      m.runLength = state.runLength;
      if (count - read < kUnits) break;
    }
    m.FeedRange(read, read + kUnits);
    read += kUnits;
    if constexpr (kReturns || kTabs) {
      while (read < count && (m.returnRun != 0 || m.pendingLead))
        m.Feed(text[read++]);
    }
  }
  m.FeedRange(read, count);
  return m.Finish();
}

// Ops with each loaded unit's bytes swapped: the operation set of the first sweep over
// big-endian 16-bit text. Every store is in native order, so a block stores even where nothing
// else changed, and nothing is loaded again once stored.
template <typename Ops>
struct Swapped : Ops {
  static constexpr bool kSwapsLoads = true;
  CV_NORMALIZE_TARGET __attribute__((always_inline)) static typename Ops::V Load(const void* p) {
    return Ops::SwapUnits(Ops::Load(p));
  }
};

// The sweep of passes 1 and 2 that KernelNormalizeAs runs by default: KernelSweep's.
struct KernelLineEnds {
  template <typename Ops, bool kSwapped>
  CV_NORMALIZE_TARGET static std::size_t Sweep(typename Ops::Unit* text, std::size_t count,
                                               const Settings& settings) {
    using First = std::conditional_t<kSwapped, Swapped<Ops>, Ops>;
    return KernelSweep<First, false, false>(text, count, settings);
  }
};

// Picks the instance for the options. The fast path assumes tab, LF and CR belong to text.
// LineEnds::Sweep runs passes 1 and 2 (a kernel file may bring a sweep of its own).
template <typename Ops, bool kSwapped, typename LineEnds = KernelLineEnds>
CV_NORMALIZE_TARGET std::size_t KernelNormalizeAs(typename Ops::Unit* text, std::size_t count,
                                                  const NormalizeOptions& options) {
  using Unit = typename Ops::Unit;
  const Settings settings = MakeSettings(options);
  const bool returns = options.removeLineEndReturns || options.removeParagraphReturns;
  constexpr std::uint32_t kLineControls = (1u << kTab) | (1u << kLf) | (1u << kCr);
  if ((settings.dropMask & kLineControls) != 0) {
    if (returns && options.spacesToTab) {
      return ScalarSweep<Unit, true, true, kSwapped>(text, count, settings);
    }
    if (returns) return ScalarSweep<Unit, true, false, kSwapped>(text, count, settings);
    if (options.spacesToTab) return ScalarSweep<Unit, false, true, kSwapped>(text, count, settings);
    return ScalarSweep<Unit, false, false, kSwapped>(text, count, settings);
  }
  // Passes 1 and 2, then passes 3 and 4 on their result.
  count = LineEnds::template Sweep<Ops, kSwapped>(text, count, settings);
  if (returns && options.spacesToTab) return KernelSweep<Ops, true, true>(text, count, settings);
  if (returns) return KernelSweep<Ops, true, false>(text, count, settings);
  if (options.spacesToTab) return KernelSweep<Ops, false, true>(text, count, settings);
  return count;
}

template <typename Ops, typename LineEnds = KernelLineEnds>
CV_NORMALIZE_TARGET std::size_t KernelNormalize(typename Ops::Unit* text, std::size_t count,
                                                const NormalizeOptions& options) {
  if constexpr (sizeof(typename Ops::Unit) == 2) {
    if (options.swapBytes) return KernelNormalizeAs<Ops, true, LineEnds>(text, count, options);
  }
  return KernelNormalizeAs<Ops, false, LineEnds>(text, count, options);
}

}  // namespace
}  // namespace plaintext::normalize_detail

#endif  // CORVANE_TEXT_NORMALIZE_KERNEL_H_
