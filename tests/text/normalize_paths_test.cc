// Every code path of the normaliser (scalar, SSE2, AVX2 where the processor has them) against
// the reference normaliser: short random inputs at every alignment, and long document-like
// inputs whose runs and CR LF pairs fall across the vector blocks' edges. Each run also checks
// that nothing before the buffer or behind its count is written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "hostside/reference/reference_normalizer.h"
#include "text/normalize.h"
#include "text/normalize_paths.h"

namespace {

using plaintext::NormalizeOptions;
using plaintext::normalize_detail::kNormalizePaths;
using plaintext::normalize_detail::NormalizeBytesOn;
using plaintext::normalize_detail::NormalizePath;
using plaintext::normalize_detail::NormalizeUnitsOn;
using plaintext::normalize_detail::PathAvailable;
using plaintext::testing::NormalizerOptionSets;
using plaintext::testing::ReferenceNormalize;

const char* Name(NormalizePath path) {
  return kNormalizePaths.Of(path).name;
}

// Every path of the list that this build and processor run.
std::vector<NormalizePath> AvailablePaths() {
  std::vector<NormalizePath> paths;
  for (const auto& entry : kNormalizePaths) {
    if (entry.Runs()) paths.push_back(entry.path);
  }
  return paths;
}

TEST(NormalizePaths, ScalarAndSse2AreAlwaysThereOnX86) {
  EXPECT_TRUE(PathAvailable(NormalizePath::kScalar));
#if defined(__x86_64__)
  EXPECT_TRUE(PathAvailable(NormalizePath::kSse2));
#endif
  for (const auto& entry : kNormalizePaths) {
    if (!entry.Runs()) std::printf("%s not available: not tested\n", entry.name);
  }
}

constexpr std::size_t kGuardBytes = 64;  // on either side of the text
constexpr std::uint16_t kGuardValue = 0xA5A5;

// Normalises input placed offset bytes past a 64-byte boundary and compares the result with
// expected; the guard units around it must stay as they were.
template <typename Unit>
void CheckOne(NormalizePath path, const std::vector<Unit>& input, std::size_t offset,
              const NormalizeOptions& options, const std::vector<Unit>& expected) {
  constexpr std::size_t kGuard = kGuardBytes / sizeof(Unit);
  std::vector<Unit> storage(input.size() + (offset + 64) / sizeof(Unit) + 2 * kGuard,
                            static_cast<Unit>(kGuardValue));
  Unit* base = storage.data();
  base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64 / sizeof(Unit);
  base += kGuard + offset / sizeof(Unit);
  std::copy(input.begin(), input.end(), base);
  std::size_t count;
  if constexpr (sizeof(Unit) == 1) {
    count = NormalizeBytesOn(path, base, input.size(), options);
  } else {
    count = NormalizeUnitsOn(path, base, input.size(), options);
  }
  ASSERT_LE(count, input.size());
  ASSERT_EQ(std::vector<Unit>(base, base + count), expected);
  for (std::size_t i = 1; i <= kGuard; ++i) {
    ASSERT_EQ(base[-static_cast<std::ptrdiff_t>(i)], static_cast<Unit>(kGuardValue))
        << "written before the text";
    ASSERT_EQ(base[input.size() + i - 1], static_cast<Unit>(kGuardValue))
        << "written behind the text";
  }
  // Once more in a heap block of exactly the text's size, where a memory checker sees any
  // access past its end.
  std::vector<Unit> exact = input;
  if constexpr (sizeof(Unit) == 1) {
    count = NormalizeBytesOn(path, exact.data(), exact.size(), options);
  } else {
    count = NormalizeUnitsOn(path, exact.data(), exact.size(), options);
  }
  ASSERT_EQ(count, expected.size());
  // 16-bit text with its bytes swapped (big-endian) gives the same result in native order.
  if constexpr (sizeof(Unit) == 2) {
    if (!options.swapBytes) {
      SCOPED_TRACE("bytes swapped");
      std::vector<Unit> swapped = input;
      for (Unit& unit : swapped)
        unit = static_cast<Unit>((unit << 8) | (unit >> 8));
      NormalizeOptions swappedOptions = options;
      swappedOptions.swapBytes = true;
      CheckOne(path, swapped, offset, swappedOptions, expected);
    }
  }
}

template <typename Unit>
std::vector<Unit> RandomInput(std::mt19937& random, std::size_t length) {
  if constexpr (sizeof(Unit) == 1) {
    return plaintext::testing::RandomBytes(random, length);
  } else {
    return plaintext::testing::RandomUnits(random, length);
  }
}

template <typename Unit>
std::vector<Unit> DocumentInput(std::mt19937& random, std::size_t length) {
  if constexpr (sizeof(Unit) == 1) {
    return plaintext::testing::DocumentBytes(random, length);
  } else {
    return plaintext::testing::DocumentUnits(random, length);
  }
}

// Every option set and every length up to 300; the alignment moves with the length.
template <typename Unit>
void ShortInputs(std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<NormalizeOptions> sets = NormalizerOptionSets();
  const std::vector<NormalizePath> paths = AvailablePaths();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const std::vector<Unit> input = RandomInput<Unit>(random, length);
      const std::vector<Unit> expected = ReferenceNormalize(input, sets[s]);
      const std::size_t offset = ((length + 13 * s) % 64) / sizeof(Unit) * sizeof(Unit);
      for (const NormalizePath path : paths) {
        SCOPED_TRACE(testing::Message() << Name(path) << ", option set " << s << ", length "
                                        << length << ", offset " << offset);
        CheckOne(path, input, offset, sets[s], expected);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Every alignment for a few option sets.
template <typename Unit>
void EveryAlignment(std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<NormalizePath> paths = AvailablePaths();
  NormalizeOptions all;
  all.removeLineEndReturns = true;
  all.removeParagraphReturns = true;
  all.spacesToTab = true;
  all.shiftJisSpaces = true;
  NormalizeOptions tabsOfOne = all;
  tabsOfOne.spacesToTabCount = 1;
  for (const NormalizeOptions& options : {NormalizeOptions{}, all, tabsOfOne}) {
    for (std::size_t offset = 0; offset < 64; offset += sizeof(Unit)) {
      for (std::size_t length = 0; length <= 130; ++length) {
        const std::vector<Unit> input = RandomInput<Unit>(random, length);
        const std::vector<Unit> expected = ReferenceNormalize(input, options);
        for (const NormalizePath path : paths) {
          SCOPED_TRACE(testing::Message()
                       << Name(path) << ", length " << length << ", offset " << offset);
          CheckOne(path, input, offset, options, expected);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// Long document-like inputs for every option set.
template <typename Unit>
void LongInputs(std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<NormalizeOptions> sets = NormalizerOptionSets();
  const std::vector<NormalizePath> paths = AvailablePaths();
  for (int document = 0; document < 3; ++document) {
    const std::vector<Unit> input = DocumentInput<Unit>(random, 3000 + 977 * document);
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const std::vector<Unit> expected = ReferenceNormalize(input, sets[s]);
      for (const NormalizePath path : paths) {
        SCOPED_TRACE(testing::Message()
                     << Name(path) << ", document " << document << ", option set " << s);
        CheckOne(path, input, (document * 2) % 64, sets[s], expected);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Prose shaped like real imports, where the vector paths take their fastest routes: every
// line-end kind, clean and with odd lines, every option set, and lengths that end the text at
// every point of a 64-byte window.
template <typename Unit>
void ProseInputs(std::uint32_t seed) {
  using plaintext::testing::ProseLineEnd;
  std::mt19937 random(seed);
  const std::vector<NormalizeOptions> sets = NormalizerOptionSets();
  const std::vector<NormalizePath> paths = AvailablePaths();
  const auto prose = [&](std::size_t length, ProseLineEnd lineEnd, unsigned oddOneIn) {
    if constexpr (sizeof(Unit) == 1) {
      return plaintext::testing::ProseBytes(random, length, lineEnd, oddOneIn);
    } else {
      return plaintext::testing::ProseUnits(random, length, lineEnd, oddOneIn);
    }
  };
  for (const ProseLineEnd lineEnd : {ProseLineEnd::kCrLf, ProseLineEnd::kLf, ProseLineEnd::kCr}) {
    for (const unsigned oddOneIn : {0u, 3u}) {
      const std::vector<Unit> input = prose(2500, lineEnd, oddOneIn);
      for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::vector<Unit> expected = ReferenceNormalize(input, sets[s]);
        for (const NormalizePath path : paths) {
          SCOPED_TRACE(testing::Message() << Name(path) << ", line ends " << int(lineEnd)
                                          << ", odd one in " << oddOneIn << ", option set " << s);
          CheckOne(path, input, (s * sizeof(Unit)) % 64, sets[s], expected);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
  NormalizeOptions cleanUp;
  cleanUp.removeLineEndReturns = true;
  cleanUp.removeParagraphReturns = true;
  cleanUp.spacesToTab = true;
  cleanUp.spacesToTabCount = 4;
  for (std::size_t length = 600; length < 600 + 64 / sizeof(Unit) + 3; ++length) {
    const std::vector<Unit> input = prose(length, ProseLineEnd::kCrLf, 0);
    for (const NormalizeOptions& options : {NormalizeOptions{}, cleanUp}) {
      const std::vector<Unit> expected = ReferenceNormalize(input, options);
      for (const NormalizePath path : paths) {
        SCOPED_TRACE(testing::Message() << Name(path) << ", length " << length);
        CheckOne(path, input, 0, options, expected);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(NormalizePaths, ProseBytes) {
  ProseInputs<std::uint8_t>(17);
}
TEST(NormalizePaths, ProseUnits) {
  ProseInputs<std::uint16_t>(18);
}

TEST(NormalizePaths, ShortBytes) {
  ShortInputs<std::uint8_t>(11);
}
TEST(NormalizePaths, ShortUnits) {
  ShortInputs<std::uint16_t>(12);
}
TEST(NormalizePaths, BytesAtEveryAlignment) {
  EveryAlignment<std::uint8_t>(13);
}
TEST(NormalizePaths, UnitsAtEveryAlignment) {
  EveryAlignment<std::uint16_t>(14);
}
TEST(NormalizePaths, LongBytes) {
  LongInputs<std::uint8_t>(15);
}
TEST(NormalizePaths, LongUnits) {
  LongInputs<std::uint16_t>(16);
}

std::vector<unsigned> Repeated(std::initializer_list<unsigned> units, std::size_t times) {
  std::vector<unsigned> repeated;
  for (std::size_t i = 0; i < times; ++i)
    repeated.insert(repeated.end(), units);
  return repeated;
}

// Short pieces, and runs longer than a block, placed at every position across block edges.
template <typename Unit>
void StraddlingEdges() {
  const std::vector<NormalizePath> paths = AvailablePaths();
  std::vector<std::vector<unsigned>> pieces = {{'\r', '\n'},
                                               {' ', ' ', ' ', ' '},
                                               {'\r', '\r', '\r'},
                                               {'\r', '\n', '\r', '\n'},
                                               {0x81, 0x40, 0x81, 0x40},
                                               {' ', '\r', '\n', ' '},
                                               {'\n', '\n'},
                                               {0x81, ' ', ' ', ' '},
                                               {' ', ' ', 0x01, ' ', ' '},
                                               Repeated({' '}, 45),
                                               Repeated({' '}, 40),
                                               Repeated({'\r'}, 45),
                                               Repeated({'\r', '\n'}, 22)};
  // A full-width space (two units, one space) opening a long run.
  pieces.push_back({0x81, 0x40});
  pieces.back().insert(pieces.back().end(), 43, ' ');
  // Whole blocks of dropped controls between a CR and its LF.
  pieces.push_back({'\r'});
  pieces.back().insert(pieces.back().end(), 40, 0x01);
  pieces.back().push_back('\n');
  // A paragraph break that is compacted away at the start of a 16-byte lane, then a lone CR
  // a lane later: the compacted store leaves CRs behind it, in front of the CR.
  for (const std::size_t gap : {4u, 12u}) {
    pieces.push_back({'\r', '\r', '\r', '\r'});
    pieces.back().insert(pieces.back().end(), gap, 'x');
    pieces.back().push_back('\r');
  }
  NormalizeOptions all;
  all.removeLineEndReturns = true;
  all.removeParagraphReturns = true;
  all.spacesToTab = true;
  all.spacesToTabCount = 2;
  all.shiftJisSpaces = true;
  NormalizeOptions lineEnds = all;
  lineEnds.removeParagraphReturns = false;
  lineEnds.spacesToTabCount = 4;
  NormalizeOptions longRuns = all;  // more spaces than one block holds
  longRuns.spacesToTabCount = 40;
  for (const NormalizeOptions& options : {NormalizeOptions{}, all, lineEnds, longRuns}) {
    for (const std::vector<unsigned>& piece : pieces) {
      for (std::size_t at = 0; at < 160; ++at) {
        std::vector<Unit> input(260, static_cast<Unit>('x'));
        for (std::size_t i = 0; i < piece.size(); ++i)
          input[at + i] = static_cast<Unit>(piece[i]);
        const std::vector<Unit> expected = ReferenceNormalize(input, options);
        for (const NormalizePath path : paths) {
          SCOPED_TRACE(testing::Message() << Name(path) << ", piece at " << at);
          CheckOne(path, input, 0, options, expected);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(NormalizePaths, BytesStraddlingBlockEdges) {
  StraddlingEdges<std::uint8_t>();
}
TEST(NormalizePaths, UnitsStraddlingBlockEdges) {
  StraddlingEdges<std::uint16_t>();
}

}  // namespace
