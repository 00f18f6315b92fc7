// The normaliser's scalar core: one state machine that runs all four passes fused, a unit at a
// time, writing in place; with swapped input it swaps each unit as it reads it. It is the portable
// path of text/normalize.h and the fallback that the vector kernels (text/normalize_kernel.h) hand
// a block to whenever the block needs more than their fast path can do; both share this state, so
// they can alternate block by block.
//
// In-place safety: each input unit is read before anything is written for it, and the machine
// never has written more units than it has read, so writes land only on units already read.
#ifndef CORVANE_TEXT_NORMALIZE_MACHINE_H_
#define CORVANE_TEXT_NORMALIZE_MACHINE_H_

#include <cstddef>
#include <cstdint>

#include "base/control_masks.h"
#include "text/normalize.h"

// The per-unit steps must inline into the sweep loop for the state to stay in registers.
#define CV_ALWAYS_INLINE __attribute__((always_inline)) inline

namespace plaintext::normalize_detail {

inline constexpr unsigned kTab = 9;
inline constexpr unsigned kLf = 10;
inline constexpr unsigned kCr = 13;
inline constexpr unsigned kSpace = 32;
inline constexpr unsigned kWideLead = 0x81;  // Shift-JIS full-width space: 0x81 0x40
inline constexpr unsigned kWideTrail = 0x40;
inline constexpr unsigned kLineSeparator = 0x2028;
inline constexpr unsigned kParagraphSeparator = 0x2029;

// The options reduced to what the sweep tests per unit.
struct Settings {
  std::uint32_t dropMask;  // bit v set: control value v is dropped
  bool lineEndReturns;
  bool paragraphReturns;
  bool shiftJisSpaces;
  std::size_t threshold;  // spaces that make a run a tab, at least 1
};

inline Settings MakeSettings(const NormalizeOptions& options) {
  Settings settings;
  settings.dropMask = ~options.textControlMask & kControlValueMask;
  settings.lineEndReturns = options.removeLineEndReturns;
  settings.paragraphReturns = options.removeParagraphReturns;
  settings.shiftJisSpaces = options.shiftJisSpaces;
  settings.threshold =
      options.spacesToTabCount < 1 ? 1 : static_cast<std::size_t>(options.spacesToTabCount);
  return settings;
}

// A unit of the input, whose bytes are in the other order with kSwapped.
template <bool kSwapped, typename Unit>
CV_ALWAYS_INLINE unsigned InputUnit(Unit u) {
  if constexpr (kSwapped && sizeof(Unit) == 2) return ((u & 0xFFu) << 8) | (u >> 8);
  return u;
}

// kReturns: the extra-returns pass runs; kTabs: the spaces-to-tab pass runs; kSwapped: the
// input units have their bytes swapped (the result has not).
template <typename Unit, bool kReturns, bool kTabs, bool kSwapped = false>
struct Machine {
  Machine(Unit* text, const Settings& settings) : out(text), settings(settings) {}

  // Pass 1 and 2 for one input unit; what stays goes on to pass 3.
  CV_ALWAYS_INLINE void Feed(unsigned u) {
    if (u < 32 && ((settings.dropMask >> u) & 1u) != 0) return;
    if constexpr (sizeof(Unit) == 2) {
      if (u == kLineSeparator) {
        u = kLf;
      } else if (u == kParagraphSeparator) {
        u = kCr;
      }
    }
    if (u == kLf) {
      // The predecessor that counts is the unit that pass 1 kept before this one.
      const bool afterCr = previousCr;
      previousCr = false;
      if (afterCr) return;
      u = kCr;
    } else {
      previousCr = u == kCr;
    }
    Returns(u);
  }

  // Input units [begin, end) of the buffer that out points into. The sweep runs on a local
  // copy: a store into the text may alias anything reachable through a pointer, which would
  // send the state back to memory after every unit.
  void FeedRange(std::size_t begin, std::size_t end) {
    Machine local = *this;
    for (std::size_t i = begin; i < end; ++i)
      local.Feed(InputUnit<kSwapped>(local.out[i]));
    *this = local;
  }

  // Ends the sweep: settles the runs still open at the end and returns the count kept.
  std::size_t Finish() {
    if constexpr (kReturns) {
      if (returnRun != 0) FlushReturns();
    }
    if constexpr (kTabs) {
      if (pendingLead) {
        // A lead byte with no next unit is an ordinary unit.
        pendingLead = false;
        EndSpaceRun();
        out[written++] = static_cast<Unit>(kWideLead);
      }
      EndSpaceRun();
    }
    return written;
  }

  // Pass 3: CRs wait until the run they belong to has ended.
  CV_ALWAYS_INLINE void Returns(unsigned u) {
    if constexpr (kReturns) {
      if (u == kCr) {
        ++returnRun;
        return;
      }
      if (returnRun != 0) FlushReturns();
    }
    Tabs(u);
  }

  CV_ALWAYS_INLINE void FlushReturns() {
    if (returnRun == 1) {
      Tabs(settings.lineEndReturns ? kSpace : kCr);
    } else if (settings.paragraphReturns) {
      Tabs(kCr);
    } else {
      for (std::size_t i = 0; i < returnRun; ++i)
        Tabs(kCr);
    }
    returnRun = 0;
  }

  // Pass 4. Spaces are written as they come; when a long enough run ends, it is taken back
  // and one tab is written where it began. A Shift-JIS lead byte waits for the next unit,
  // which decides whether the pair is a full-width space.
  CV_ALWAYS_INLINE void Tabs(unsigned u) {
    if constexpr (kTabs) {
      if (pendingLead) {
        pendingLead = false;
        if (u == kWideTrail) {
          ++spaceCount;
          runLength += 2;
          out[written++] = static_cast<Unit>(kWideLead);
          out[written++] = static_cast<Unit>(kWideTrail);
          return;
        }
        EndSpaceRun();
        out[written++] = static_cast<Unit>(kWideLead);
      }
      if (u == kWideLead && settings.shiftJisSpaces) {
        pendingLead = true;
        return;
      }
      if (u == kSpace) {
        ++spaceCount;
        ++runLength;
        out[written++] = static_cast<Unit>(kSpace);
        return;
      }
      EndSpaceRun();
    }
    out[written++] = static_cast<Unit>(u);
  }

  CV_ALWAYS_INLINE void EndSpaceRun() {
    if (spaceCount >= settings.threshold) {
      written -= runLength;
      out[written++] = static_cast<Unit>(kTab);
    }
    spaceCount = 0;
    runLength = 0;
  }

  Unit* out;
  Settings settings;
  std::size_t written = 0;     // units of the result so far, at the front of out
  bool previousCr = false;     // pass 2: the last unit kept by pass 1 was a CR
  std::size_t returnRun = 0;   // pass 3: CRs read and not yet written
  std::size_t spaceCount = 0;  // pass 4: spaces in the current run
  std::size_t runLength = 0;   // pass 4: units the current run occupies at the end of out
  bool pendingLead = false;    // pass 4: a Shift-JIS lead byte read and not yet written
};

// The whole buffer through the scalar machine.
template <typename Unit, bool kReturns, bool kTabs, bool kSwapped = false>
std::size_t ScalarSweep(Unit* text, std::size_t count, const Settings& settings) {
  Machine<Unit, kReturns, kTabs, kSwapped> machine(text, settings);
  machine.FeedRange(0, count);
  return machine.Finish();
}

}  // namespace plaintext::normalize_detail

#endif  // CORVANE_TEXT_NORMALIZE_MACHINE_H_
