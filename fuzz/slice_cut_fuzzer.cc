// The slice cut: always inside the slice and on a unit boundary, and a safe cut changes
// nothing: the two sides cleaned and joined are the whole slice cleaned. The same for a slice
// taken whole at its last line end, and for the safe cut of a code-page extension piece. A slice
// taken whole before anything after it is read changes nothing whatever follows: the two sides
// cleaned and joined, an LF that the slice reader joins to the CR before it left out, are the
// whole cleaned, and no character of the whole text is split.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "hostside/reference/reference_characters.h"
#include "hostside/reference/reference_normalizer.h"
#include "text/slice_cut.h"

namespace {

template <typename Unit>
void CheckSafeCut(const std::vector<Unit>& units, std::size_t k,
                  const plaintext::NormalizeOptions& options) {
  const std::vector<Unit> head(units.begin(), units.begin() + static_cast<long>(k));
  const std::vector<Unit> tail(units.begin() + static_cast<long>(k), units.end());
  std::vector<Unit> joined = cvhostside::reference::ReferenceNormalize(head, options);
  const std::vector<Unit> rest = cvhostside::reference::ReferenceNormalize(tail, options);
  joined.insert(joined.end(), rest.begin(), rest.end());
  if (joined != cvhostside::reference::ReferenceNormalize(units, options)) std::abort();
}

// The whole cleaned equals the two sides cleaned as two slices, and no character of the whole
// text is split between them.
template <typename Unit>
void CheckJoinedCut(const std::vector<Unit>& units, std::size_t k,
                    const plaintext::NormalizeOptions& options, plaintext::Encoding encoding) {
  const std::vector<Unit> whole = cvhostside::reference::ReferenceNormalize(units, options);
  if (cvhostside::reference::ReferenceNormalizeParted(units, k, options) != whole) std::abort();
  const std::vector<Unit> head(units.begin(), units.begin() + static_cast<long>(k));
  const std::size_t cut = cvhostside::reference::ReferenceNormalize(head, options).size();
  std::string text;
  for (Unit unit : whole) {
    text += static_cast<char>(unit & 0xFF);
    if (sizeof(Unit) == 2) text += static_cast<char>(unit >> 8);
  }
  if (encoding == plaintext::Encoding::kUtf8 && cvhostside::reference::SplitsUtf8(text, cut))
    std::abort();
  if (encoding == plaintext::Encoding::kUtf16 && cvhostside::reference::SplitsUtf16(text, 2 * cut))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cvfuzz::FuzzInput input(data, size);
  const plaintext::NormalizeOptions options = input.Options();
  plaintext::SliceRules rule;
  rule.encoding = static_cast<plaintext::Encoding>((input.flags >> 6) % 3);
  rule.cleanUp = options;  // the whole-slice rule looks at the clean-up options
  // UTF-16 of an odd number of bytes is read big-endian, without its last byte.
  if (rule.encoding == plaintext::Encoding::kUtf16 && input.bytes.size() % 2 != 0) {
    rule.swapBytes = true;
    input.bytes.pop_back();
  }
  if (input.bytes.empty()) return 0;

  const std::size_t unitBytes = rule.encoding == plaintext::Encoding::kUtf16 ? 2 : 1;
  const auto checkAt = [&](std::size_t bytes) {
    if (rule.encoding == plaintext::Encoding::kUtf16) {
      CheckSafeCut(input.Units(rule.swapBytes), bytes / 2, options);
    } else {
      CheckSafeCut(input.bytes, bytes, options);
    }
  };
  // A slice taken whole at the line end it ends in, split after each unit: at most the last
  // four such ends are checked.
  int wholeChecks = 0;
  for (std::size_t slice = input.bytes.size() / unitBytes * unitBytes; slice > 0 && wholeChecks < 4;
       slice -= unitBytes) {
    if (!plaintext::EndsAtSafeLineEnd(input.bytes.data(), slice, input.bytes.data() + slice,
                                      input.bytes.size() - slice, rule))
      continue;
    checkAt(slice);
    ++wholeChecks;
  }
  // A slice taken whole before a look past it, at the last four lengths that are.
  int unreadChecks = 0;
  for (std::size_t slice = input.bytes.size() / unitBytes * unitBytes;
       slice > 0 && unreadChecks < 4; slice -= unitBytes) {
    const plaintext::SliceEnd end = plaintext::ClassifySliceEnd(input.bytes.data(), slice, rule);
    if (end != plaintext::SliceEnd::kWholeAtLineEnd && end != plaintext::SliceEnd::kWholeNoLineEnd)
      continue;
    if (rule.encoding == plaintext::Encoding::kUtf16) {
      CheckJoinedCut(input.Units(rule.swapBytes), slice / 2, options, rule.encoding);
    } else {
      CheckJoinedCut(input.bytes, slice, options, rule.encoding);
    }
    ++unreadChecks;
  }
  // A code-page piece's safe cut changes nothing whatever came before the piece.
  if (rule.encoding == plaintext::Encoding::kCodePage) {
    const std::size_t safe =
        plaintext::LastSafeCutInPiece(input.bytes.data(), input.bytes.size(), rule);
    if (safe >= input.bytes.size()) std::abort();
    if (safe > 0) {
      CheckSafeCut(input.bytes, safe, options);
      // Also after any byte before the piece.
      std::vector<std::uint8_t> after(input.bytes.size() + 1, input.flags);
      std::copy(input.bytes.begin(), input.bytes.end(), after.begin() + 1);
      CheckSafeCut(after, safe + 1, options);
    }
  }

  const plaintext::SliceCut cut =
      plaintext::ChooseSliceCut(input.bytes.data(), input.bytes.size(), rule);
  if (cut.bytes == 0 || cut.bytes > input.bytes.size()) std::abort();
  if (rule.encoding == plaintext::Encoding::kUtf16 && cut.bytes % 2 != 0) std::abort();
  if (cut.kind != plaintext::SliceCutKind::kSafe) return 0;
  checkAt(cut.bytes);
  return 0;
}
