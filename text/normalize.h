// The text normaliser: cleans a buffer of 8-bit or 16-bit text in place before it is stored.
// Used by the reader's slice step (once per buffer read) and by tests and benchmarks.
//
// Four passes, in this order, each reading what the one before left:
//   1. control filter: a control value (1 to 31 except 28) whose bit in textControlMask is
//      clear is dropped; in 16-bit text a U+2028 that stays becomes LF and a U+2029 CR;
//   2. line ends: an LF right after a CR (in the result of pass 1) is dropped, every other LF
//      becomes a CR;
//   3. extra returns (only when either remove option is set): a run of exactly one CR becomes a
//      space under removeLineEndReturns, a run of two or more becomes one CR under
//      removeParagraphReturns;
//   4. spaces to tab (only when spacesToTab is set): a run of at least spacesToTabCount spaces
//      (values below 1 count as 1) becomes one tab; with shiftJisSpaces the unit pair
//      0x81 0x40 counts as one space of the run.
// The result never grows. Runs are counted within the one buffer only. 16-bit text may come
// with its bytes swapped (big-endian UTF-16): it is read so and the result is in native order. The
// work is done by the fastest code path the processor offers (text/normalize_paths.h); all give the
// same result.
#ifndef CORVANE_TEXT_NORMALIZE_H_
#define CORVANE_TEXT_NORMALIZE_H_

#include <cstddef>
#include <cstdint>

#include "base/control_masks.h"
#include "base/import_options.h"

namespace plaintext {

struct NormalizeOptions {
  std::uint32_t textControlMask = kTextControlMask;
  bool removeLineEndReturns = false;
  bool removeParagraphReturns = false;
  bool spacesToTab = false;
  std::int32_t spacesToTabCount = kDefaultSpacesToTabCount;
  // The catalogue's "ShiftJis" character set: 0x81 0x40 is a full-width space.
  bool shiftJisSpaces = false;
  // NormalizeUnits: the two bytes of each unit are in the other order.
  bool swapBytes = false;
};

// Normalises text[0, count) in place and returns the new count; the units behind it are left
// as they happen to be. Nothing is allocated.
std::size_t NormalizeBytes(std::uint8_t* text, std::size_t count, const NormalizeOptions& options);
std::size_t NormalizeUnits(std::uint16_t* text, std::size_t count, const NormalizeOptions& options);

}  // namespace plaintext

#endif  // CORVANE_TEXT_NORMALIZE_H_
