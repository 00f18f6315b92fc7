// The reference normaliser: four separate passes over vectors, written for clarity only.
#include "tests/support/reference_normalizer.h"

#include <cstddef>
#include <optional>

namespace plaintext::testing {
namespace {

constexpr unsigned kTab = 9;
constexpr unsigned kLf = 10;
constexpr unsigned kCr = 13;
constexpr unsigned kSpace = 32;

// 0 and 28 are not counted as controls, so they pass whatever the mask says. The upper bound of 31
// also keeps the caller's shift within 32 bits.
bool IsControl(unsigned u) {
  return u >= 1 && u <= 31 && u != 28;
}

// A set mask bit keeps its control: bit 9, value 0x200, keeps tabs. CR and LF are subject to the
// mask too.
template <typename Unit>
std::vector<Unit> FilterControls(const std::vector<Unit>& in, const NormalizeOptions& options) {
  std::vector<Unit> out;
  for (const Unit u : in) {
    if (IsControl(u) && (options.textControlMask & (1u << u)) == 0) continue;
    if constexpr (sizeof(Unit) == 2) {
      // The Unicode line and paragraph separators become LF and CR without consulting the mask.
      // The LF is then handled by UnifyLineEnds like any other.
      if (u == 0x2028) {
        out.push_back(kLf);
        continue;
      }
      if (u == 0x2029) {
        out.push_back(kCr);
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// Looks back at the input, not the output, so CR LF LF gives two CRs: the first LF belongs to the
// pair, the second follows an LF and stands alone.
template <typename Unit>
std::vector<Unit> UnifyLineEnds(const std::vector<Unit>& in) {
  std::vector<Unit> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != kLf) {
      out.push_back(in[i]);
    } else if (i > 0 && in[i - 1] == kCr) {
      // CR LF: the LF goes.
    } else {
      out.push_back(kCr);
    }
  }
  return out;
}

// Measures each whole run of CRs before deciding. With both options on, a CR b CR CR CR c becomes
// a, space, b, one CR, c.
template <typename Unit>
std::vector<Unit> RemoveExtraReturns(const std::vector<Unit>& in, const NormalizeOptions& options) {
  std::vector<Unit> out;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] != kCr) {
      out.push_back(in[i]);
      ++i;
      continue;
    }
    std::size_t run = 0;
    while (i < in.size() && in[i] == kCr) {
      ++run;
      ++i;
    }
    if (run == 1) {
      out.push_back(options.removeLineEndReturns ? kSpace : kCr);
    } else if (options.removeParagraphReturns) {
      out.push_back(kCr);
    } else {
      out.insert(out.end(), run, static_cast<Unit>(kCr));
    }
  }
  return out;
}

template <typename Unit>
std::vector<Unit> SpacesToTab(const std::vector<Unit>& in, const NormalizeOptions& options) {
  // With a threshold of zero, even an empty run would qualify and put a tab before every non-space
  // unit.
  const long threshold = options.spacesToTabCount < 1 ? 1 : options.spacesToTabCount;
  std::vector<Unit> out;
  // Spaces and units are counted apart because a full-width space is one space in two units. With
  // a threshold of 2, 0x81 0x40 0x20 counts 2 spaces over 3 units, and all three give way to one
  // tab.
  long spaceCount = 0;
  std::size_t runLength = 0;
  std::optional<Unit> before;
  // Cuts the run off the end of the output, so it must be called before the unit that ends the run
  // is appended.
  const auto replaceRun = [&] {
    if (spaceCount >= threshold) {
      out.resize(out.size() - runLength);
      out.push_back(kTab);
    }
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Unit u = in[i];
    const std::optional<Unit> next =
        i + 1 < in.size() ? std::optional<Unit>(in[i + 1]) : std::nullopt;
    // Both halves are counted at the lead unit, although the second is appended on the next turn.
    if (options.shiftJisSpaces && u == 0x81 && next == Unit{0x40}) {
      spaceCount += 1;
      runLength += 2;
    } else if (options.shiftJisSpaces && before == Unit{0x81} && u == 0x40) {
      // Second half of a full-width space: already counted.
    } else if (u == kSpace) {
      spaceCount += 1;
      runLength += 1;
    } else {
      replaceRun();
      spaceCount = 0;
      runLength = 0;
    }
    out.push_back(u);
    before = u;
  }
  // A run that reaches the end of the text has no following unit to trigger its replacement.
  replaceRun();
  return out;
}

// The order matters: dropping controls first can bring a CR and its LF together, and a single CR
// turned into a space counts towards a tab. The swapBytes option is not read, so 16-bit text must
// arrive in native order.
template <typename Unit>
std::vector<Unit> Normalize(const std::vector<Unit>& text, const NormalizeOptions& options) {
  std::vector<Unit> result = UnifyLineEnds(FilterControls(text, options));
  if (options.removeLineEndReturns || options.removeParagraphReturns)
    result = RemoveExtraReturns(result, options);
  if (options.spacesToTab) result = SpacesToTab(result, options);
  return result;
}

}  // namespace

std::vector<std::uint8_t> ReferenceNormalize(const std::vector<std::uint8_t>& text,
                                             const NormalizeOptions& options) {
  return Normalize(text, options);
}

std::vector<std::uint16_t> ReferenceNormalize(const std::vector<std::uint16_t>& text,
                                              const NormalizeOptions& options) {
  return Normalize(text, options);
}

}  // namespace plaintext::testing
