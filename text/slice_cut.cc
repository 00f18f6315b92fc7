// The slice cut: a backward scan from the end of the slice for the last safe position.
#include "text/slice_cut.h"

#include <string.h>

#include <cstring>

#include "base/control_masks.h"

namespace plaintext {
namespace {

constexpr std::uint32_t kCR = 13;
constexpr std::uint32_t kLF = 10;
constexpr std::uint32_t kSpace = 32;
constexpr std::uint32_t kLineSeparator = 0x2028;
constexpr std::uint32_t kParagraphSeparator = 0x2029;

// A unit that every clean-up pass leaves as it is and that ends every run across it.
bool IsSolid(std::uint32_t unit) {
  return unit != kSpace && !IsControl(unit) && unit != kLineSeparator &&
         unit != kParagraphSeparator;
}

bool IsLineEnd(std::uint32_t unit) {
  return unit == kCR || unit == kLF || unit == kLineSeparator || unit == kParagraphSeparator;
}

bool IsLowSurrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsHighSurrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// The units of one slice, bytes or 16-bit units in either byte order.
class Units {
 public:
  Units(const std::uint8_t* data, std::size_t size, const SliceRules& rules)
      : data_(data),
        wide_(rules.encoding == Encoding::kUtf16),
        swapBytes_(rules.swapBytes),
        count_(wide_ ? size / 2 : size) {}

  std::size_t Count() const { return count_; }
  std::size_t UnitBytes() const { return wide_ ? 2 : 1; }
  std::uint32_t operator[](std::size_t i) const {
    if (!wide_) return data_[i];
    const std::uint32_t first = data_[2 * i];
    const std::uint32_t second = data_[2 * i + 1];
    return swapBytes_ ? (first << 8) | second : (second << 8) | first;
  }

 private:
  const std::uint8_t* data_;
  bool wide_;
  bool swapBytes_;
  std::size_t count_;
};

bool IsDroppedControl(std::uint32_t unit, const SliceRules& rules) {
  return plaintext::IsDroppedControl(unit, rules.TextControlMask());
}

// Whether the last unit before k that the control filter keeps is the first unit of a
// full-width space.
bool FollowsWideSpaceLead(const Units& units, std::size_t k, const SliceRules& rules) {
  for (std::size_t i = k; i-- > 0;) {
    const std::uint32_t unit = units[i];
    if (!IsDroppedControl(unit, rules)) return unit == 0x81;
  }
  return false;
}

// The index of the last unit before k that the control filter keeps, or k when there is none:
// cleaning drops the controls between, so that this unit comes to stand right before k.
std::size_t LastKeptBefore(const Units& units, std::size_t k, const SliceRules& rules) {
  for (std::size_t i = k; i-- > 0;) {
    if (!IsDroppedControl(units[i], rules)) return i;
  }
  return k;
}

// `continues`: the units lie inside a story, after units not in view; a position with no kept
// unit before it in view may then follow a unit that does not end a character.
bool IsSafeCut(const Units& units, std::size_t k, const SliceRules& rules, bool continues = false) {
  const std::uint32_t unit = units[k];
  if (!IsSolid(unit)) return false;
  if (rules.ShiftJisSpaces() && (unit == 0x81 || FollowsWideSpaceLead(units, k, rules))) {
    return false;
  }
  switch (rules.encoding) {
    case Encoding::kUtf8:
      return (unit & 0xC0) != 0x80;
    case Encoding::kUtf16:
      return !IsLowSurrogate(unit);
    default: {
      // Code-page text: what stands before k once cleaned must end a character.
      const std::size_t before = LastKeptBefore(units, k, rules);
      if (before == k) return !continues;
      if (units[before] >= 0x80) return false;
      if (units[before] < '0' || units[before] > '9') return true;
      const std::size_t lead = LastKeptBefore(units, before, rules);
      return lead == before ? !continues : units[lead] < 0x81;
    }
  }
}

// Number of units of a UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
std::size_t Utf8SequenceLength(std::uint32_t lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The end (in units) no later than `end` that splits no UTF-8 sequence or surrogate pair, the
// controls that the filter drops left out. When the last character cannot be kept whole by ending
// earlier, because it starts the slice, `missing` gets the units it still lacks.
std::size_t KeepCharacterWhole(const Units& units, std::size_t end, const SliceRules& rules,
                               std::size_t& missing) {
  missing = 0;
  if (rules.encoding == Encoding::kCodePage) return end;
  // The index of the last unit before `from` that the control filter keeps, or kNone.
  const auto keptBefore = [&](std::size_t from) {
    while (from > 0) {
      --from;
      if (!IsDroppedControl(units[from], rules)) return from;
    }
    return kNone;
  };
  std::size_t start = keptBefore(end);
  if (start == kNone) return end;
  if (rules.encoding == Encoding::kUtf16) {
    if (!IsHighSurrogate(units[start])) return end;
    if (start > 0) return start;
    missing = 1;
    return end;
  }
  // The start of the last sequence: at most three continuation bytes back.
  std::size_t have = 1;
  for (int steps = 0; steps < 3 && (units[start] & 0xC0) == 0x80; ++steps) {
    const std::size_t before = keptBefore(start);
    if (before == kNone) break;
    start = before;
    ++have;
  }
  const std::uint32_t lead = units[start];
  if ((lead & 0xC0) == 0x80) return end;  // no lead byte: nothing to keep together
  const std::size_t length = Utf8SequenceLength(lead);
  if (have >= length) return end;
  if (start > 0) return start;
  missing = length - have;
  return end;
}

// The last `byte` among the first `size` at `data`, or null: memrchr where the C library has it.
const void* FindLastByte(const std::uint8_t* data, int byte, std::size_t size) {
#ifdef __GLIBC__
  return memrchr(data, byte, size);
#else
  for (std::size_t i = size; i-- > 0;)
    if (data[i] == byte) return data + i;
  return nullptr;
#endif
}

// Finds line ends from the back of a slice: in 8-bit text with memrchr (remembering where the
// last CR and LF were, so that each is searched for once per stretch), in 16-bit text a unit
// at a time.
class LineEnds {
 public:
  LineEnds(const Units& units, const std::uint8_t* data, const SliceRules& rules)
      : units_(units), data_(data), wide_(rules.encoding == Encoding::kUtf16) {}

  // The index of the last line-end unit before `end`, or kNone.
  std::size_t LastBefore(std::size_t end) {
    if (wide_) {
      for (std::size_t i = end; i-- > 0;) {
        if (IsLineEnd(units_[i])) return i;
      }
      return kNone;
    }
    lastCR_ = Refresh(lastCR_, '\r', end);
    lastLF_ = Refresh(lastLF_, '\n', end);
    if (lastCR_ == kNone) return lastLF_;
    if (lastLF_ == kNone) return lastCR_;
    return lastCR_ > lastLF_ ? lastCR_ : lastLF_;
  }

 private:
  // The last `byte` before `end`, searched for again only when the one known is not before end.
  std::size_t Refresh(std::size_t known, int byte, std::size_t end) const {
    if (known == kUnsearched || (known != kNone && known >= end)) {
      const void* found = FindLastByte(data_, byte, end);
      return found == nullptr ? kNone : static_cast<const std::uint8_t*>(found) - data_;
    }
    return known;
  }

  static constexpr std::size_t kUnsearched = kNone - 1;
  const Units& units_;
  const std::uint8_t* data_;
  bool wide_;
  std::size_t lastCR_ = kUnsearched;
  std::size_t lastLF_ = kUnsearched;
};

// The safe cut to take, in units: the last one right after a line end, failing that the last
// one; 0 when there is none.
std::size_t FindSafeCut(const Units& units, const std::uint8_t* data, const SliceRules& rules,
                        bool continues) {
  const std::size_t count = units.Count();
  // The last safe cut anywhere, usually a few units before the end.
  std::size_t lastSafe = 0;
  for (std::size_t k = count; k-- > 1;) {
    if (IsSafeCut(units, k, rules, continues)) {
      lastSafe = k;
      break;
    }
  }
  if (lastSafe == 0) return 0;
  // The last safe cut right after a line end: only the positions after line ends are tried.
  LineEnds lineEnds(units, data, rules);
  for (std::size_t end = count;;) {
    const std::size_t j = lineEnds.LastBefore(end);
    if (j == kNone) break;
    if (j + 1 < count && IsSafeCut(units, j + 1, rules, continues)) return j + 1;
    end = j;
  }
  return lastSafe;
}

// Whether the unit at `last`, the last one that the control filter keeps, may begin or go on
// with a run of spaces that spaces-to-tab counts across the slice end: a space, and with the
// Shift-JIS character set a first byte 0x81 or the 0x40 after one of a full-width space.
bool MayGoOnWithSpaces(const Units& units, std::size_t last, const SliceRules& rules) {
  const std::uint32_t unit = units[last];
  if (unit == kSpace) return true;
  if (!rules.ShiftJisSpaces()) return false;
  return unit == 0x81 || (unit == 0x40 && FollowsWideSpaceLead(units, last, rules));
}

// Whether a line-end unit (in UTF-16 also U+2028, U+2029) stands anywhere among the units.
bool HoldsLineEnd(const Units& units, const std::uint8_t* data, const SliceRules& rules) {
  LineEnds lineEnds(units, data, rules);
  return lineEnds.LastBefore(units.Count()) != kNone;
}

// The unit as the control filter leaves it where line ends pair: U+2028 as LF, U+2029 as CR.
std::uint32_t AsFiltered(std::uint32_t unit, const SliceRules& rules) {
  if (rules.encoding != Encoding::kUtf16) return unit;
  return unit == kLineSeparator ? kLF : unit == kParagraphSeparator ? kCR : unit;
}

// The control value that the filter drops, as which a joined LF is rewritten; 0 when the mask
// keeps every control value.
std::uint32_t DroppedControlValue(const SliceRules& rules) {
  for (std::uint32_t value = 1; value <= 31; ++value) {
    if (IsDroppedControl(value, rules)) return value;
  }
  return 0;
}
static_assert(plaintext::IsDroppedControl(1, kTextControlMask),
              "the reader's mask drops control 1");

}  // namespace

SliceEnd ClassifySliceEnd(const std::uint8_t* data, std::size_t size, const SliceRules& rules) {
  const Units units(data, size, rules);
  const std::size_t count = units.Count();
  const std::size_t last = LastKeptBefore(units, count, rules);
  if (last == count) return SliceEnd::kWholeNoLineEnd;  // nothing kept: nothing to part
  const bool removal = rules.cleanUp.removeLineEndReturns || rules.cleanUp.removeParagraphReturns;
  if (IsLineEnd(units[last])) {
    // Without the removal options only an LF can change what a line end gives, and the reader
    // joins it to the CR before it.
    if (!removal) return SliceEnd::kWholeAtLineEnd;
    return last + 1 == count ? SliceEnd::kLineEndToCheck : SliceEnd::kCut;
  }
  if (HoldsLineEnd(units, data, rules)) return SliceEnd::kCut;
  if (rules.cleanUp.spacesToTab && MayGoOnWithSpaces(units, last, rules)) return SliceEnd::kCut;
  if (rules.encoding == Encoding::kUtf16 && IsHighSurrogate(units[last])) return SliceEnd::kCut;
  if (rules.encoding == Encoding::kCodePage) {
    // Only after a byte that ends a character in every code page: a slice that may end inside
    // one, or in a byte above 0x80, is cut at a safe place, and extended only without one.
    const std::uint32_t unit = units[last];
    if (unit >= 0x80) return SliceEnd::kCut;
    if (unit >= '0' && unit <= '9') {
      const std::size_t lead = LastKeptBefore(units, last, rules);
      if (lead != last && units[lead] >= 0x81) return SliceEnd::kCut;
    }
  }
  if (rules.encoding == Encoding::kUtf8) {
    std::size_t missing = 0;
    if (KeepCharacterWhole(units, count, rules, missing) != count || missing > 0) {
      return SliceEnd::kCut;
    }
  }
  return SliceEnd::kWholeNoLineEnd;
}

bool EndsInKeptReturn(const std::uint8_t* data, std::size_t size, const SliceRules& rules,
                      bool before) {
  const Units units(data, size, rules);
  const std::size_t last = LastKeptBefore(units, units.Count(), rules);
  if (last == units.Count()) return before;
  return AsFiltered(units[last], rules) == kCR;
}

bool JoinLineFeedToReturn(std::uint8_t* data, std::size_t size, const SliceRules& rules) {
  const Units units(data, size, rules);
  for (std::size_t i = 0; i < units.Count(); ++i) {
    const std::uint32_t unit = units[i];
    if (IsDroppedControl(unit, rules)) continue;
    const std::uint32_t dropped = DroppedControlValue(rules);
    if (AsFiltered(unit, rules) == kLF && dropped != 0) {
      if (rules.encoding != Encoding::kUtf16) {
        data[i] = static_cast<std::uint8_t>(dropped);
      } else {
        // The unit in the slice's byte order.
        data[2 * i] = static_cast<std::uint8_t>(rules.swapBytes ? 0 : dropped);
        data[2 * i + 1] = static_cast<std::uint8_t>(rules.swapBytes ? dropped : 0);
      }
    }
    return true;
  }
  return false;
}

bool EndsAtSafeLineEnd(const std::uint8_t* data, std::size_t size, const std::uint8_t* next,
                       std::size_t nextSize, const SliceRules& rules) {
  const Units units(data, size, rules);
  const std::size_t unitBytes = units.UnitBytes();
  if (units.Count() == 0 || !IsLineEnd(units[units.Count() - 1])) return false;
  if (nextSize < unitBytes) return true;  // the input ends with the slice
  // The slice's last unit and the one after it, side by side.
  std::uint8_t pair[4];
  std::memcpy(pair, data + size - unitBytes, unitBytes);
  std::memcpy(pair + unitBytes, next, unitBytes);
  return IsSafeCut(Units(pair, 2 * unitBytes, rules), 1, rules);
}

std::size_t LastSafeCutInPiece(const std::uint8_t* data, std::size_t size,
                               const SliceRules& rules) {
  const Units units(data, size, rules);
  return FindSafeCut(units, data, rules, true) * units.UnitBytes();
}

SliceCut ChooseSliceCut(const std::uint8_t* data, std::size_t size, const SliceRules& rules) {
  const Units units(data, size, rules);
  const std::size_t count = units.Count();
  const std::size_t unitBytes = units.UnitBytes();

  if (const std::size_t safe = FindSafeCut(units, data, rules, false)) {
    return {safe * unitBytes, SliceCutKind::kSafe};
  }

  // No safe cut: after the last line end, when a unit the control filter keeps follows it in
  // the slice (that unit is then no line feed, so no CR LF pair is split). When only units the
  // filter drops follow the last line end, the slice is taken whole; if that line end is a CR,
  // the caller looks at what follows the slice for its LF.
  // In UTF-16 the control filter turns U+2028 into LF and U+2029 into CR before line ends pair.
  const auto lineEndAs = [&](std::size_t i) { return AsFiltered(units[i], rules); };
  std::size_t nextKept = kNone;  // the first unit at or after k that the control filter keeps
  for (std::size_t k = count; k > 0; --k) {
    const std::uint32_t unit = lineEndAs(k - 1);
    if (nextKept == kNone && (unit == kLF || unit == kCR)) {
      SliceCut whole{count * unitBytes, SliceCutKind::kWhole};
      whole.endsInReturn = unit == kCR;
      if (unit == kCR && k > 1) whole.bytesIfLineFeedFollows = (k - 1) * unitBytes;
      return whole;
    }
    if (unit == kLF || unit == kCR) {
      return {k * unitBytes, SliceCutKind::kFallback};
    }
    if (!IsDroppedControl(unit, rules)) nextKept = k - 1;
  }
  std::size_t missing = 0;
  const std::size_t whole = KeepCharacterWhole(units, count, rules, missing);
  if (whole == count || whole == 0) {
    SliceCut kept{count * unitBytes, SliceCutKind::kWhole};
    kept.unitsToComplete = missing;
    return kept;
  }
  return {whole * unitBytes, SliceCutKind::kFallback};
}

}  // namespace plaintext
