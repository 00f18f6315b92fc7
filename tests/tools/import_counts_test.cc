// The import's counting tap: the same counts whether UTF-8 and UTF-16 are checked in blocks or
// byte by byte, however the reads cut the input, on text full of what the counts look for; and the
// counts of small cases worked out by hand.
#include "tools/cvhost/import_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using cvhost::ExpectedEncoding;
using cvhost::ImportCounts;
using cvhost::InputEncoding;

struct Counts {
  unsigned long long dropped;
  unsigned long long replacements;
};

// The counts of `bytes` read in pieces of at most `piece` bytes, each read starting at the
// position after the last but, now and then, a little before it (as the reader seeks back).
Counts CountOf(const std::string& bytes, InputEncoding encoding, bool blocks, std::size_t piece,
               std::mt19937* random = nullptr) {
  ImportCounts::UseBlocks(blocks);
  ImportCounts counts(ExpectedEncoding{encoding, 0});
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t start = at;
    if (random != nullptr && start > 0 && (*random)() % 3 == 0) start -= (*random)() % start % 9;
    const std::size_t size = std::min(bytes.size() - start, piece);
    counts.Bytes(start, reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, size);
    at = std::max(at, start + size);
  }
  counts.Finish();
  ImportCounts::UseBlocks(true);
  // For code-page text, byte 0x80 stands for one the code page does not define.
  std::array<bool, 128> undefined = {};
  undefined[0] = true;
  return {counts.DroppedControls(), counts.Replacements(&undefined).value_or(~0ull)};
}

TEST(ImportCounts, SmallCasesCountAsTheTextOutputReplaces) {
  struct Case {
    const char* what;
    std::string bytes;
    InputEncoding encoding;
    Counts expected;
  };
  const std::vector<Case> cases = {
      {"well-formed", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", InputEncoding::kUtf8, {0, 0}},
      {"stray continuation", "a\x80z", InputEncoding::kUtf8, {0, 1}},
      {"cut by ASCII", "\xe6\x97z", InputEncoding::kUtf8, {0, 1}},
      {"cut by the end", "z\xf0\x9f\x98", InputEncoding::kUtf8, {0, 1}},
      {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", InputEncoding::kUtf8, {0, 5}},
      {"above U+10FFFF", "\xf4\x90\x80\x80", InputEncoding::kUtf8, {0, 4}},
      {"control inside a sequence", "\xc3\x07\xa9", InputEncoding::kUtf8, {1, 0}},
      {"kept controls", std::string("\t\n\r\x1c\0", 5), InputEncoding::kUtf8, {0, 0}},
      {"code page", "\x01\x80\xff\x80", InputEncoding::kCodePage, {1, 2}},
      {"UTF-16 LE pair and lone",
       std::string("\x3d\xd8\x00\xde\x00\xdc", 6),
       InputEncoding::kUtf16Le,
       {0, 1}},
      {"UTF-16 BE control between a pair",
       std::string("\xd8\x3d\x00\x02\xde\x00", 6),
       InputEncoding::kUtf16Be,
       {1, 0}},
      {"UTF-16 odd byte", std::string("a\0b", 3), InputEncoding::kUtf16Le, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
      const Counts counted = CountOf(c.bytes, c.encoding, false, piece);
      EXPECT_EQ(counted.dropped, c.expected.dropped) << piece;
      EXPECT_EQ(counted.replacements, c.expected.replacements) << piece;
    }
  }
}

// Random text of well-formed characters of every length, with now and then an ill-formed byte,
// a dropped control (also inside a sequence) or a long run of ASCII, so that the blocks see
// every kind of group and every kind of edge between them.
TEST(ImportCounts, BlocksAndBytesAgree) {
  const std::vector<std::string> pieces = {"a",
                                           "text ",
                                           "\r\n",
                                           "\xc3\xa9",
                                           "\xe6\x97\xa5",
                                           "\xf0\x9f\x98\x80",
                                           "\xed\x9f\xbf",
                                           "\xef\xbf\xbd",
                                           "\x80",
                                           "\xc3",
                                           "\xe6\x97",
                                           "\xf0\x9f",
                                           "\xc0\xaf",
                                           "\xed\xa0\x80",
                                           "\xf4\x90\x80\x80",
                                           "\xff",
                                           "\x07",
                                           "\x1c",
                                           "\x1f",
                                           "\x0c",
                                           "\t",
                                           std::string(1, '\0'),
                                           "\x10",
                                           "\x1d",
                                           "\x01",
                                           "\xf4\x8f\xbf\xbf",
                                           std::string(70, 'x')};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 50 + static_cast<int>(random() % 400);
    for (int k = 0; k < count; ++k) {
      // Mostly well-formed, so that many groups are well-formed and the blocks take them.
      const std::size_t which = random() % 8 == 0 ? random() % pieces.size() : random() % 7;
      text += pieces[which];
    }
    const Counts bytes = CountOf(text, InputEncoding::kUtf8, false, 1 << 20);
    for (std::size_t piece : {std::size_t{64}, std::size_t{100}, std::size_t{4096}}) {
      const Counts blocks = CountOf(text, InputEncoding::kUtf8, true, piece, &random);
      ASSERT_EQ(blocks.dropped, bytes.dropped) << round << " " << piece;
      ASSERT_EQ(blocks.replacements, bytes.replacements) << round << " " << piece;
    }
  }
}

// Long well-formed runs with many dropped controls, so that the blocks' counters are added up
// many times within one read.
TEST(ImportCounts, BlocksCountManyControlsInOneRead) {
  std::string text;
  for (int k = 0; k < 40000; ++k)
    text += k % 3 == 0 ? "ab\x01\xc3\xa9\x1f" : "\x02\x03\x04\x05\x06\x07\x08\x0b";
  const Counts blocks = CountOf(text, InputEncoding::kUtf8, true, 1 << 20);
  const Counts bytes = CountOf(text, InputEncoding::kUtf8, false, 1 << 20);
  EXPECT_EQ(bytes.dropped, 13334u * 2 + 26666u * 8);
  EXPECT_EQ(blocks.dropped, bytes.dropped);
  EXPECT_EQ(blocks.replacements, 0u);
  std::string units;
  for (char c : text)
    units += std::string{static_cast<char>(c < 0x20 ? c : 'x'), '\0'};
  EXPECT_EQ(CountOf(units, InputEncoding::kUtf16Le, true, 1 << 20).dropped, bytes.dropped);
}

// UTF-16 of either byte order: runs of plain units, controls (dropped and kept), pairs and lone
// surrogates, read in pieces of odd and even sizes.
TEST(ImportCounts, Utf16BlocksAndUnitsAgree) {
  const std::vector<std::vector<std::uint16_t>> pieces = {
      {'a'},    {'b', 'c', ' '},  {0x0D, 0x0A}, {0x3042},
      {0x00E9}, {0xD83D, 0xDE00}, {0xD800},     {0xDC00},
      {0x0001}, {0x001C},         {0x0000},     {0x001F},
      {0x0009}, {0xFFFD},         {0x2028},     std::vector<std::uint16_t>(40, 'x')};
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint16_t> units;
    const int count = 20 + static_cast<int>(random() % 300);
    for (int k = 0; k < count; ++k) {
      const std::size_t which = random() % 6 == 0 ? random() % pieces.size() : random() % 6;
      units.insert(units.end(), pieces[which].begin(), pieces[which].end());
    }
    for (InputEncoding encoding : {InputEncoding::kUtf16Le, InputEncoding::kUtf16Be}) {
      std::string bytes;
      for (std::uint16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes +=
            encoding == InputEncoding::kUtf16Be ? std::string{high, low} : std::string{low, high};
      }
      if (random() % 4 == 0) bytes += 'z';  // an odd last byte
      const Counts byUnits = CountOf(bytes, encoding, false, 1 << 20);
      for (std::size_t piece : {std::size_t{33}, std::size_t{64}, std::size_t{4097}}) {
        const Counts blocks = CountOf(bytes, encoding, true, piece, &random);
        ASSERT_EQ(blocks.dropped, byUnits.dropped) << round << " " << piece;
        ASSERT_EQ(blocks.replacements, byUnits.replacements) << round << " " << piece;
      }
    }
  }
}

}  // namespace
