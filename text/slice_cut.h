// Where a full slice of input is cut (under the import's SliceRules), so that slicing never changes
// the imported text: the texts of all child stories, one after the other, are exactly what cleaning
// the whole input at once gives, and no character is split between two child stories. Used by the
// slice reader.
//
// A position k (0 < k < slice length, in units: bytes, or 16-bit units for UTF-16) is a safe cut
// when the unit at k passes through every clean-up pass unchanged and stops every run and pair
// that the passes look at across it: it is not CR, LF, space or a control value (1 to 31
// except 28), in UTF-16 not U+2028, U+2029 or a low surrogate, in UTF-8 not a continuation byte;
// in code-page text the last unit before k that the control filter keeps ends a character in
// every multi-byte code page (it is below 0x80, and not a digit after a kept byte of 0x81 or
// more, which in GB18030 may be the second byte of four); with the Shift-JIS character set neither
// the unit at k nor the last unit before it that the control filter keeps is 0x81 (its full-width
// space 0x81 0x40 would be split, also when dropped control characters stand between the two).
//
// The slice reader joins a CR LF pair that a slice end parts: when the text so far ends in a CR
// (its last unit that the control filter keeps), the LF that is the next kept unit, at the start
// of the next slice, is dropped as cleaning the whole input drops it (JoinLineFeedToReturn).
//
// A full slice is taken whole, before anything after it is read (ClassifySliceEnd), when its last
// kept unit is a line end and neither removal option is set (no unit after it can change it), or
// when it holds no line end at all and its end parts no run or character whatever follows: its
// last kept unit is no space under spaces-to-tab (with the Shift-JIS character set, no 0x81 and
// no second half of a full-width space either) and ends its UTF-8 sequence, is no high
// surrogate, or in code-page text is below 0x80 and no digit after a byte of 0x81 or more (a
// code-page slice taken whole so never needs extending). A slice whose last unit is a line end
// under a removal option is taken whole when the input ends after it or goes on with a unit before
// which a cut is safe (the slice reader looks at that unit). Otherwise the cut is the last safe cut
// right after a line end (CR, LF, and in UTF-16 U+2028, U+2029); failing that, the last safe cut;
// failing that, right after the last line feed, or after the last carriage return whose next unit
// that the control filter keeps lies in the slice and is no line feed, so that no CR LF pair is
// split (in UTF-16 U+2028 counts as LF and U+2029 as CR, as the filter makes them); when that line
// end is followed only by units the filter drops, the whole slice (under a removal option before
// its last CR instead, when the input after the slice goes on with an LF); failing that, the whole
// slice, shortened so that it does not end inside a UTF-8 sequence or between the two halves of a
// surrogate pair.
#ifndef CORVANE_TEXT_SLICE_CUT_H_
#define CORVANE_TEXT_SLICE_CUT_H_

#include <cstddef>
#include <cstdint>

#include "text/slice_rules.h"

namespace plaintext {

enum class SliceCutKind {
  kSafe,      // a safe cut: the two sides clean up exactly as the whole would
  kFallback,  // no safe cut; cut after the last CR or kept off a split character
  kWhole,     // no cut at all: the slice is taken whole
};

struct SliceCut {
  std::size_t bytes;  // length of the slice to keep, in bytes
  SliceCutKind kind;
  // The length to keep instead when the first unit after the slice that the control filter
  // keeps is a line feed: the slice then ends in a CR (and dropped controls) that would be
  // parted from its LF. Equal to `bytes` when the slice cannot end so.
  std::size_t bytesIfLineFeedFollows = bytes;
  // The slice ends in a CR followed only by controls the filter drops, so that its LF may come
  // after the slice (the caller then keeps `bytesIfLineFeedFollows` under a removal option, so
  // that the CR stays with the returns after its LF).
  bool endsInReturn = false;
  // The slice ends inside a character that opens it (a UTF-8 lead byte or a high surrogate,
  // then only its continuation units and controls the filter drops): the units it still lacks,
  // which the caller takes along from after the slice.
  std::size_t unitsToComplete = 0;
};

// How a full slice ends, as far as the slice alone tells.
enum class SliceEnd {
  kWholeAtLineEnd,  // taken whole: its last kept unit is a line end that nothing after changes
  kWholeNoLineEnd,  // taken whole: no line end in it, and its end parts nothing that may follow
  kLineEndToCheck,  // its last unit is a line end that the unit after it decides
                    // (EndsAtSafeLineEnd)
  kCut,             // cut inside it (ChooseSliceCut)
};

// Classifies the full slice data[0, size). For UTF-16 `size` must be even.
SliceEnd ClassifySliceEnd(const std::uint8_t* data, std::size_t size, const SliceRules& rules);

// Chooses the cut of the full slice data[0, size). For UTF-16 `size` must be even.
SliceCut ChooseSliceCut(const std::uint8_t* data, std::size_t size, const SliceRules& rules);

// Whether the full slice data[0, size) is taken whole because it ends in a line end that is a
// safe cut: its last unit is CR, LF (in UTF-16 also U+2028, U+2029), and the input ends after it
// (`nextSize` below one unit) or goes on with a unit at `next` before which a cut is safe.
bool EndsAtSafeLineEnd(const std::uint8_t* data, std::size_t size, const std::uint8_t* next,
                       std::size_t nextSize, const SliceRules& rules);

// The safe cut of data[0, size), a piece that goes on with a story begun before it, that a
// story ending in it takes, in bytes (the last one right after a line end, failing that the last
// one); 0 when it has none. A position with no unit before it in the piece that the control
// filter keeps is never taken.
std::size_t LastSafeCutInPiece(const std::uint8_t* data, std::size_t size, const SliceRules& rules);

// Whether the last unit of data[0, size) that the control filter keeps is a CR (in UTF-16 also
// U+2029, which the filter makes a CR); `before` when it keeps none.
bool EndsInKeptReturn(const std::uint8_t* data, std::size_t size, const SliceRules& rules,
                      bool before);

// Text that goes on after a CR: when the first unit of data[0, size) that the control filter
// keeps is an LF (in UTF-16 also U+2028), the second half of that CR LF pair, it is rewritten in
// place as a control that the filter drops. True when a kept unit was found (so that a later
// piece no longer follows the CR).
bool JoinLineFeedToReturn(std::uint8_t* data, std::size_t size, const SliceRules& rules);

}  // namespace plaintext

#endif  // CORVANE_TEXT_SLICE_CUT_H_
