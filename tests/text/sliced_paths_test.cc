// Every normaliser path (scalar, SSE2, AVX2 where the processor has them) keeps the sliced
// whole-file property: a document of more than three slices, cut where the slice reader cuts
// and cleaned slice by slice, equals the reference cleaning of the whole document.
#include <algorithm>
#include <random>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "hostside/reference/reference_normalizer.h"
#include "text/normalize_paths.h"
#include "text/slice_cut.h"

namespace {

using plaintext::NormalizeOptions;
using plaintext::normalize_detail::NormalizePath;

// Counted in bytes, so a slice of 16-bit text holds half as many units.
constexpr std::size_t kSliceBytes = plaintext::kSliceBytes;

// Builds 4 x 3 x 2 = 24 sets. The two bits of remove switch the two removals, so 2 removes
// paragraph returns alone, and a spaces value of 0 turns the tab option off.
std::vector<NormalizeOptions> OptionSets() {
  std::vector<NormalizeOptions> sets;
  for (int remove = 0; remove < 4; ++remove) {
    for (int spaces : {0, 1, 3}) {
      for (bool shiftJis : {false, true}) {
        NormalizeOptions options;
        options.removeLineEndReturns = (remove & 1) != 0;
        options.removeParagraphReturns = (remove & 2) != 0;
        options.spacesToTab = spaces != 0;
        options.spacesToTabCount = spaces;
        options.shiftJisSpaces = shiftJis;
        sets.push_back(options);
      }
    }
  }
  return sets;
}

// Cleans `units` slice by slice as the slice reader does, on `path`.
template <typename Unit>
std::vector<Unit> CleanSliced(NormalizePath path, const std::vector<Unit>& units,
                              const NormalizeOptions& options) {
  plaintext::SliceRules rule;
  // One-byte text is cut by the code-page rules here, never as UTF-8.
  rule.encoding = sizeof(Unit) == 2 ? plaintext::Encoding::kUtf16 : plaintext::Encoding::kCodePage;
  rule.cleanUp.shiftJisSpaces = options.shiftJisSpaces;
  const std::size_t sliceUnits = kSliceBytes / sizeof(Unit);
  std::vector<Unit> out;
  for (std::size_t at = 0; at < units.size();) {
    std::size_t take = std::min(sliceUnits, units.size() - at);
    // A last slice shorter than the full size is cleaned as it is. A full one is cut even when it
    // ends the document, and the rest goes into another round.
    if (take == sliceUnits) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(units.data() + at);
      // The kind of cut is not looked at, so the comparison with the whole document counts on text
      // that offers safe cuts.
      take = plaintext::ChooseSliceCut(bytes, kSliceBytes, rule).bytes / sizeof(Unit);
    }
    // The normaliser works in place, so it gets a copy: the other paths and option sets need the
    // same source again.
    std::vector<Unit> slice(units.begin() + static_cast<long>(at),
                            units.begin() + static_cast<long>(at + take));
    std::size_t kept;
    // The choice is made at compile time because the two functions take different pointer types,
    // and the call not chosen would not compile.
    if constexpr (sizeof(Unit) == 1) {
      kept =
          plaintext::normalize_detail::NormalizeBytesOn(path, slice.data(), slice.size(), options);
    } else {
      kept =
          plaintext::normalize_detail::NormalizeUnitsOn(path, slice.data(), slice.size(), options);
    }
    // Cleaning can shorten the slice, and what lies past the kept units is left over. The position
    // then moves on by the units taken, not by those kept.
    out.insert(out.end(), slice.begin(), slice.begin() + static_cast<long>(kept));
    at += take;
  }
  return out;
}

TEST(SlicedPaths, EveryPathKeepsTheWholeFileProperty) {
  std::mt19937 random(99);
  const std::vector<std::uint8_t> bytes =
      plaintext::testing::DocumentBytes(random, 3 * kSliceBytes + 150000);
  const std::vector<std::uint16_t> units =
      plaintext::testing::DocumentUnits(random, (3 * kSliceBytes + 150000) / 2);
  for (const NormalizeOptions& options : OptionSets()) {
    SCOPED_TRACE(std::to_string(options.removeLineEndReturns) +
                 std::to_string(options.removeParagraphReturns) + " spaces " +
                 std::to_string(options.spacesToTab ? options.spacesToTabCount : 0) + " sjis " +
                 std::to_string(options.shiftJisSpaces));
    // The reference does not depend on the path, so it is worked out once per option set and
    // shared by all paths.
    const std::vector<std::uint8_t> wholeBytes =
        plaintext::testing::ReferenceNormalize(bytes, options);
    const std::vector<std::uint16_t> wholeUnits =
        plaintext::testing::ReferenceNormalize(units, options);
    for (const auto& entry : plaintext::normalize_detail::kNormalizePaths) {
      // A path that this processor cannot run is passed over, not failed.
      if (!entry.Runs()) continue;
      const NormalizePath path = entry.path;
      SCOPED_TRACE(std::string("path ") + entry.name);
      // Compared inside EXPECT_TRUE so that a failure does not print two huge vectors; the traces
      // name the options and the path.
      EXPECT_TRUE(CleanSliced(path, bytes, options) == wholeBytes);
      EXPECT_TRUE(CleanSliced(path, units, options) == wholeUnits);
    }
  }
}

}  // namespace
