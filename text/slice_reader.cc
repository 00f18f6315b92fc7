// The slice reader: reading, cutting, extending and cleaning one slice (big-endian UTF-16 is
// read swapped by the normaliser).
#include <cstring>

#include "base/control_masks.h"
#include "base/framework.h"
#include "base/slice_size.h"
#include "text/slice_cut.h"
#include "text/slice_reader.h"
#include "text/stream_reading.h"

namespace plaintext {
namespace {

// A code-page slice with no place to cut is extended while it ends in a byte above 0x80, by at
// most kMaxExtraPieces pieces (base/slice_size.h), so that one child story stays bounded
// whatever the input; the last piece then ends after its last complete character.
constexpr unsigned kExtraPieceSize = kExtraPieceBytes;
constexpr unsigned kSliceSize = kSliceBytes;

// Puts the stream `back` bytes before where it stands (after, for a negative `back`); a stream
// that cannot tell or seek fails the import.
void StepBack(CVStream* stream, long back) {
  const long after = stream->Tell();
  if (after < 0) throw InputFailure();
  if (stream->Seek(after - back, kSeekFromStart) != 0) throw InputFailure();
}

// Cleans a piece of the story and hands it on, noting first for the next slice whether the text
// now ends in a CR.
void CleanBytes(std::uint8_t* text, std::size_t count, const SliceRules& rules, CleanTextSink& sink,
                SliceCarry& carry) {
  carry.afterReturn = EndsInKeptReturn(text, count, rules, carry.afterReturn);
  NormalizeText8(text, count, rules, sink);
}

void CleanUnits(std::uint16_t* text, std::size_t count, const SliceRules& rules,
                CleanTextSink& sink, SliceCarry& carry) {
  carry.afterReturn = EndsInKeptReturn(reinterpret_cast<const std::uint8_t*>(text), 2 * count,
                                       rules, carry.afterReturn);
  NormalizeText16(text, count, rules, sink);
}

// When the first unit after the stream's position that the control filter keeps is a line
// feed, the number of bytes up to and with it; otherwise 0. The stream is put back where it was.
unsigned LineFeedFollows(CVStream* stream, const SliceRules& rules) {
  const unsigned unitBytes = rules.encoding == Encoding::kUtf16 ? 2 : 1;
  std::uint8_t look[64];
  unsigned consumed = 0;
  unsigned throughLineFeed = 0;
  for (bool searching = true; searching;) {
    const unsigned read = ReadFully(stream, look, sizeof look);
    consumed += read;
    searching = read == sizeof look;
    const unsigned got = read / unitBytes * unitBytes;  // a final odd byte is no unit
    for (unsigned i = 0; i < got; i += unitBytes) {
      const unsigned unit = unitBytes == 1    ? look[i]
                            : rules.swapBytes ? look[i] << 8 | look[i + 1]
                                              : look[i + 1] << 8 | look[i];
      if (IsDroppedControl(unit, rules.TextControlMask())) continue;
      const bool lineFeed = unit == '\n' || (unitBytes == 2 && unit == 0x2028);  // U+2028: LF
      if (lineFeed) throughLineFeed = consumed - read + i + unitBytes;
      searching = false;
      break;
    }
  }
  StepBack(stream, consumed);
  return throughLineFeed;
}

// Takes along, from after the slice, the `missing` units that complete the character the
// slice ends inside: continuation bytes (UTF-8) or a low surrogate (UTF-16), the controls that
// the filter drops between them skipped. They go to `sink`, and the stream is left right after
// the last of them (where it was, when none follows).
void CompleteCharacter(CVStream* stream, const SliceRules& rules, std::size_t missing,
                       CleanTextSink& sink, SliceCarry& carry) {
  const bool wide = rules.encoding == Encoding::kUtf16;
  const unsigned unitBytes = wide ? 2 : 1;
  alignas(2) std::uint8_t taken[8];
  unsigned takenBytes = 0;
  std::uint8_t look[64];
  unsigned consumed = 0;
  unsigned through = 0;  // bytes from the start up to and with the last unit taken
  for (bool searching = true; searching && missing > 0;) {
    const unsigned read = ReadFully(stream, look, sizeof look);
    consumed += read;
    searching = read == sizeof look;
    const unsigned got = read / unitBytes * unitBytes;
    for (unsigned i = 0; i < got && missing > 0; i += unitBytes) {
      const unsigned unit = !wide             ? look[i]
                            : rules.swapBytes ? look[i] << 8 | look[i + 1]
                                              : look[i + 1] << 8 | look[i];
      if (IsDroppedControl(unit, rules.TextControlMask())) continue;
      const bool completes = wide ? unit >= 0xDC00 && unit <= 0xDFFF : (unit & 0xC0) == 0x80;
      if (!completes) {
        searching = false;
        break;
      }
      for (unsigned b = 0; b < unitBytes; ++b)
        taken[takenBytes++] = look[i + b];
      through = consumed - read + i + unitBytes;
      --missing;
    }
  }
  StepBack(stream, static_cast<long>(consumed) - static_cast<long>(through));
  if (takenBytes == 0) return;
  if (wide) {
    CleanUnits(reinterpret_cast<std::uint16_t*>(taken), takenBytes / 2, rules, sink, carry);
  } else {
    CleanBytes(taken, takenBytes, rules, sink, carry);
  }
}

// The last of bytes[0, count) that the control filter keeps; `before` when it drops them all.
std::uint8_t LastKeptByte(const std::uint8_t* bytes, unsigned count, std::uint32_t textControlMask,
                          std::uint8_t before) {
  for (unsigned i = count; i-- > 0;) {
    if (!IsDroppedControl(bytes[i], textControlMask)) return bytes[i];
  }
  return before;
}

// The length of the run at the end of bytes[0, count) that a following piece may continue under
// spaces-to-tab with Shift-JIS: spaces, full-width spaces, line ends (which the removal options
// turn into spaces) and dropped controls, ending in the first byte 0x81 of a full-width space
// (the last byte the filter keeps); 0 when there is none.
unsigned TrailingWideSpaceRun(const std::uint8_t* bytes, unsigned count,
                              std::uint32_t textControlMask) {
  const auto dropped = [&](unsigned byte) { return IsDroppedControl(byte, textControlMask); };
  unsigned i = count;
  while (i > 0 && dropped(bytes[i - 1]))
    --i;
  if (i == 0 || bytes[i - 1] != 0x81) return 0;
  const auto inRun = [&](unsigned byte) {
    return byte == ' ' || byte == 0x81 || byte == 0x40 || byte == '\r' || byte == '\n' ||
           dropped(byte);
  };
  while (i > 0 && inRun(bytes[i - 1]))
    --i;
  return count - i;
}

// Whether the full slice buffer[0, n) is taken whole at the line end it ends in
// (EndsAtSafeLineEnd), with a look at the unit after it; the stream is put back where it was.
bool EndsInSafeLineEnd(CVStream* stream, const std::uint8_t* buffer, unsigned n,
                       const SliceRules& rules) {
  const unsigned unitBytes = rules.encoding == Encoding::kUtf16 ? 2 : 1;
  const std::uint8_t last = rules.encoding != Encoding::kUtf16 ? buffer[n - 1]
                            : rules.swapBytes                  ? buffer[n - 1]
                                                               : buffer[n - 2];
  // Only a unit whose low byte is CR, LF or that of U+2028, U+2029 can be a line end.
  if (last != '\r' && last != '\n' && last != 0x28 && last != 0x29) return false;
  std::uint8_t next[2];
  const unsigned got = ReadFully(stream, next, unitBytes);
  StepBack(stream, got);
  return EndsAtSafeLineEnd(buffer, n, next, got, rules);
}

}  // namespace

void NormalizeText8(std::uint8_t* text, std::size_t count, const SliceRules& rules,
                    CleanTextSink& sink) {
  const std::size_t kept = NormalizeBytes(text, count, rules.cleanUp);
  sink.AppendText8(text, static_cast<std::int32_t>(kept));
}

void NormalizeText16(std::uint16_t* text, std::size_t count, const SliceRules& rules,
                     CleanTextSink& sink) {
  const std::size_t kept = NormalizeUnits(text, count, rules.cleanUp);
  sink.AppendText16(text, static_cast<std::int32_t>(kept));
}

bool ReadSlice(CVStream* stream, const SliceRules& rules, TextBuffer& buffer, CleanTextSink& sink,
               SliceCarry& carry) {
  const std::uint32_t textControlMask = rules.TextControlMask();
  const bool removal = rules.cleanUp.removeLineEndReturns || rules.cleanUp.removeParagraphReturns;
  unsigned n = ReadFully(stream, buffer, kSliceSize);
  if (n == 0) return false;
  // After text that ends in a CR, the LF that opens this slice goes with that CR.
  const unsigned complete = rules.encoding == Encoding::kUtf16 ? n / 2 * 2 : n;  // whole units
  if (carry.afterReturn && JoinLineFeedToReturn(buffer, complete, rules)) carry.afterReturn = false;

  bool cut = false;  // cut, or taken whole at a line end: nothing to extend
  std::size_t unitsToComplete = 0;
  // A short slice ends the input: it is taken whole.
  const SliceEnd sliceEnd =
      n == kSliceSize ? ClassifySliceEnd(buffer, n, rules) : SliceEnd::kWholeNoLineEnd;
  if (sliceEnd == SliceEnd::kWholeAtLineEnd ||
      (sliceEnd == SliceEnd::kLineEndToCheck && EndsInSafeLineEnd(stream, buffer, n, rules))) {
    cut = true;
  } else if (sliceEnd != SliceEnd::kWholeNoLineEnd) {
    const SliceCut choice = ChooseSliceCut(buffer, n, rules);
    unitsToComplete = choice.unitsToComplete;
    std::size_t keep = choice.bytes;
    // Under a removal option a CR whose LF follows the slice goes to the next slice with it, so
    // that the returns after the LF stay in its run (without them the carry joins the pair).
    if (choice.endsInReturn && choice.bytesIfLineFeedFollows < keep &&
        LineFeedFollows(stream, rules) > 0) {
      keep = choice.bytesIfLineFeedFollows;
    }
    if (keep < n) {
      // The next slice starts right after the cut.
      StepBack(stream, n - static_cast<unsigned>(keep));
      n = static_cast<unsigned>(keep);
      cut = true;
    }
  }

  if (rules.encoding == Encoding::kUtf16) {
    CleanUnits(reinterpret_cast<std::uint16_t*>(buffer), n / 2, rules, sink, carry);
  } else {
    // Code-page text that could not be cut is extended while its last byte that the control
    // filter keeps is above 0x80 or it ends inside a character, following its characters so
    // that the story can end after a whole one at the bound.
    std::uint8_t last = LastKeptByte(buffer, n, textControlMask, 0);
    const bool whole = rules.encoding == Encoding::kCodePage && !cut;
    CodePageCharacters characters(rules.codePageForm, textControlMask);
    if (whole) characters.Advance(buffer, n);
    const auto unfinished = [&] { return last > 0x80 || !characters.AtBoundary(); };
    const bool extend = whole && unfinished();
    // Under spaces-to-tab a run of Shift-JIS full-width spaces may go on in the next piece: while
    // the story goes on, a trailing run ending in the first byte of one is kept back at the
    // buffer's start and cleaned with the piece after it.
    const bool wideSpaceRuns = rules.cleanUp.spacesToTab && rules.ShiftJisSpaces();
    const auto clean = [&](unsigned count, bool goesOn) -> unsigned {
      unsigned hold =
          goesOn && wideSpaceRuns ? TrailingWideSpaceRun(buffer, count, textControlMask) : 0;
      if (hold > kTextBufferSize - kExtraPieceSize) hold = 0;  // about a slice: cut as it is
      if (count > hold) CleanBytes(buffer, count - hold, rules, sink, carry);
      if (hold > 0) std::memmove(buffer, buffer + count - hold, hold);
      return hold;
    };
    unsigned held = clean(n, extend);
    for (int piece = 1; extend && unfinished(); ++piece) {
      std::uint8_t* fresh = buffer + held;
      n = ReadFully(stream, fresh, kExtraPieceSize);
      if (n == 0) break;
      last = LastKeptByte(fresh, n, textControlMask, last);
      // Whether the story goes on after this piece: its characters followed past it.
      CodePageCharacters after = characters;
      after.Advance(fresh, n);
      if (piece >= kMaxExtraPieces && (last > 0x80 || !after.AtBoundary())) {
        // The bound (also after a short read): the story ends here, and the next slice starts
        // with the character this piece ends inside.
        const auto kept = static_cast<unsigned>(characters.AdvanceToLastBoundary(fresh, n));
        if (!characters.AtBoundary()) {
          // No character ends in this piece: all of it lies inside the one begun before,
          // dropped controls but for at most three bytes, so the story goes on until it ends.
          held = clean(held + n, true);
          continue;
        }
        if (kept < n) StepBack(stream, n - kept);
        held = clean(held + kept, false);
        break;
      }
      characters = after;
      const bool ends = !unfinished();
      if (ends && n == kExtraPieceSize) {
        // The story ends with this piece: at its last safe cut, as a slice is cut, and the next
        // slice starts there.
        if (const std::size_t safe = LastSafeCutInPiece(fresh, n, rules)) {
          StepBack(stream, n - static_cast<unsigned>(safe));
          held = clean(held + static_cast<unsigned>(safe), false);
          break;
        }
      }
      if (ends && last == '\r' && removal) {
        // The story ends with this piece, in a CR: under a removal option its LF, if the next
        // slice starts with one, goes there with it, and so do the returns after it.
        unsigned end = n;
        while (end > 0 && fresh[end - 1] != '\r')
          --end;
        // (A CR in an earlier piece, behind a piece of dropped controls, is appended already.)
        if (end > 0 && LineFeedFollows(stream, rules) > 0) {
          StepBack(stream, n - (end - 1));
          n = end - 1;
        }
      }
      held = clean(held + n, unfinished());
    }
    if (held > 0) CleanBytes(buffer, held, rules, sink, carry);
  }
  if (unitsToComplete > 0) CompleteCharacter(stream, rules, unitsToComplete, sink, carry);
  return true;
}

}  // namespace plaintext
