// The host side's text scan and cvhost's counting tap over it: the same findings on every code
// path however the reads cut the input (and, for the tap, however the reader seeks back), on
// text full of what the scan looks for; the findings of small cases worked out by hand; and the
// one rule of well-formed UTF-8 against its vector tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "hostside/text_facts/text_scan.h"
#include "hostside/text_facts/utf8_rule.h"
#include "tools/cvhost/import_counts.h"

namespace {

using cvhostside::ScanForm;
using cvhostside::ScanPath;
using cvhostside::UpperByteSet;

struct Findings {
  unsigned long long dropped = 0;
  std::optional<unsigned long long> ill;
  std::optional<unsigned long long> first;
  std::optional<unsigned long long> odd;
  bool nonAscii = false;
  bool operator==(const Findings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Findings& f) {
  auto shown = [](const std::optional<unsigned long long>& v) {
    return v ? std::to_string(*v) : std::string("none");
  };
  return out << "{dropped " << f.dropped << ", ill " << shown(f.ill) << ", first " << shown(f.first)
             << ", odd " << shown(f.odd) << ", nonAscii " << f.nonAscii << "}";
}

// The set of bytes the tests call undefined: 0x80 and 0xFF.
UpperByteSet TestSet() {
  UpperByteSet set;
  set.Add(0x80);
  set.Add(0xFF);
  return set;
}

// The findings of `bytes` scanned on `path`, added in pieces of at most `piece` bytes.
Findings ScanOf(const std::string& bytes, ScanForm form, ScanPath path, std::size_t piece,
                const UpperByteSet* set = nullptr,
                cvhostside::ScanGoal goal = cvhostside::ScanGoal::kCounts) {
  cvhostside::UseScanPath(path);
  cvhostside::TextScan scan(form, set, goal);
  cvhostside::UseScanPath(ScanPath::kAvx2);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    scan.Add(data + at, std::min(piece, bytes.size() - at));
  scan.Finish();
  return {scan.DroppedControls(), scan.IllFormed(), scan.FirstIllFormed(), scan.OddFinalByte(),
          scan.NonAscii()};
}

std::vector<ScanPath> PathsThatRun() {
  std::vector<ScanPath> paths;
  for (const auto& entry : cvhostside::kScanPaths) {
    if (entry.Runs()) paths.push_back(entry.path);
  }
  return paths;
}

TEST(TextScan, SmallCasesAsTheReaderKeepsTheText) {
  struct Case {
    const char* what;
    std::string bytes;
    ScanForm form;
    Findings expected;
  };
  const UpperByteSet set = TestSet();
  const std::vector<Case> cases = {
      {"well-formed",
       "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
       ScanForm::kUtf8,
       {0, 0, {}, {}, true}},
      {"stray continuation", "a\x80z", ScanForm::kUtf8, {0, 1, 1, {}, true}},
      {"cut by ASCII", "xy\xe6\x97z", ScanForm::kUtf8, {0, 1, 2, {}, true}},
      {"cut by the end", "z\xf0\x9f\x98", ScanForm::kUtf8, {0, 1, 1, {}, true}},
      {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", ScanForm::kUtf8, {0, 5, 0, {}, true}},
      {"above U+10FFFF", "ab\xf4\x90\x80\x80", ScanForm::kUtf8, {0, 4, 2, {}, true}},
      // The reader drops the control before the text is decoded: "é" is what it stores.
      {"control inside a sequence", "caf\xc3\x0c\xa9", ScanForm::kUtf8, {1, 0, {}, {}, true}},
      {"control after a cut sequence", "\xc3\x0c(", ScanForm::kUtf8, {1, 1, 0, {}, true}},
      {"kept controls", std::string("\t\n\r\x1c\0", 5), ScanForm::kUtf8, {0, 0, {}, {}, false}},
      {"UTF-16 LE pair and lone",
       std::string("\x3d\xd8\x00\xde\x00\xdc", 6),
       ScanForm::kUtf16Le,
       {0, 1, 4, {}, false}},
      {"UTF-16 BE control between a pair",
       std::string("\xd8\x3d\x00\x02\xde\x00", 6),
       ScanForm::kUtf16Be,
       {1, 0, {}, {}, false}},
      {"UTF-16 high surrogate at the end",
       std::string("a\0\x3d\xd8", 4),
       ScanForm::kUtf16Le,
       {0, 1, 2, {}, false}},
      // The reader ignores the odd final byte: no unit, so no U+FFFD in the text.
      {"UTF-16 odd byte", std::string("a\0b", 3), ScanForm::kUtf16Le, {0, 0, {}, 2, false}},
      {"UTF-16 BE odd byte after a lone surrogate",
       std::string("\xdc\x00z", 3),
       ScanForm::kUtf16Be,
       {0, 1, 0, 2, false}},
      {"code page, set given", "\x01\x81\xff\x80", ScanForm::kSingleByte, {1, 2, 2, {}, false}},
      {"multi-byte: controls only",
       "\x01\x81\x1f\x80",
       ScanForm::kMultiByte,
       {2, {}, {}, {}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (ScanPath path : PathsThatRun()) {
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
        EXPECT_EQ(ScanOf(c.bytes, c.form, path, piece, &set), c.expected)
            << cvhostside::kScanPaths.Of(path).name << " " << piece;
      }
    }
  }
  // Without its set, a single-byte code page's replacements are not counted.
  EXPECT_EQ(ScanOf("\x81", ScanForm::kSingleByte, ScanPath::kScalar, 1).ill, std::nullopt);
}

// Random text from pieces: mostly well-formed, so that the vector paths take many blocks, with
// one in `rarity` of what the scan looks for (also at the edges between blocks and reads).
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces,
                       std::size_t common, int count, unsigned rarity) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    const std::size_t which = random() % rarity == 0 ? random() % pieces.size() : random() % common;
    text += pieces[which];
  }
  return text;
}

TEST(TextScan, EveryPathFindsWhatTheScalarPathFinds) {
  const std::vector<std::string> utf8 = {"a",
                                         "text ",
                                         "\r\n",
                                         "\xc3\xa9",
                                         "\xe6\x97\xa5",
                                         "\xf0\x9f\x98\x80",
                                         std::string(70, 'x'),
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
                                         std::string(1, '\0'),
                                         "\x01",
                                         "\xc3\x0b\xa9",
                                         "\xf4\x8f\xbf\xbf"};
  std::vector<std::string> codePage = {"word ", "\r\n", "\xe9", "\xfc\xe4", std::string(90, 'y')};
  for (const char* rare : {"\x80", "\xff", "\x01", "\x1f", "\x1b", "\x81"})
    codePage.push_back(rare);
  const UpperByteSet set = TestSet();
  std::mt19937 random(7);
  const std::vector<ScanPath> paths = PathsThatRun();
  for (int round = 0; round < 200; ++round) {
    // Every other round the rare pieces are rarer still, for long well-formed runs.
    const unsigned rarity = round % 2 == 0 ? 8 : 200;
    const std::string text =
        RandomText(random, utf8, 7, 50 + static_cast<int>(random() % 400), rarity);
    const std::string bytes =
        RandomText(random, codePage, 5, 50 + static_cast<int>(random() % 400), rarity);
    std::string units;
    for (char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      // Units of every kind: controls, surrogates from the bytes F0 to FF, plain ones.
      const std::uint16_t unit = byte < 0x20    ? byte
                                 : byte >= 0xF0 ? 0xD800 + (byte & 0xF) * 0x80
                                                : byte * 0x21;
      units += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }
    if (round % 3 == 0) units += 'z';
    struct Input {
      const std::string& bytes;
      ScanForm form;
    };
    for (const Input& input :
         {Input{text, ScanForm::kUtf8}, Input{units, ScanForm::kUtf16Le},
          Input{units, ScanForm::kUtf16Be}, Input{bytes, ScanForm::kSingleByte},
          Input{bytes, ScanForm::kMultiByte}}) {
      const Findings reference =
          ScanOf(input.bytes, input.form, ScanPath::kScalar, input.bytes.size(), &set);
      for (ScanPath path : paths) {
        for (std::size_t piece : {std::size_t{63}, std::size_t{100}, std::size_t{4096}}) {
          ASSERT_EQ(ScanOf(input.bytes, input.form, path, piece, &set), reference)
              << round << " " << static_cast<int>(input.form) << " "
              << cvhostside::kScanPaths.Of(path).name << " " << piece;
        }
      }
    }
    // The verdict stops at the first ill-formed piece, which is where the counts' first is.
    const Findings counted = ScanOf(text, ScanForm::kUtf8, ScanPath::kScalar, text.size());
    for (ScanPath path : paths) {
      for (std::size_t piece : {std::size_t{100}, std::size_t{4096}}) {
        const Findings verdict =
            ScanOf(text, ScanForm::kUtf8, path, piece, nullptr, cvhostside::ScanGoal::kVerdict);
        ASSERT_EQ(verdict.ill, std::min<unsigned long long>(*counted.ill, 1)) << round;
        ASSERT_EQ(verdict.first, counted.first) << round;
        ASSERT_EQ(verdict.dropped, 0u);
        if (counted.ill == 0u) {
          ASSERT_EQ(verdict.nonAscii,
                    std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }))
              << round;
        }
      }
    }
  }
}

// A sequence cut at every place in and around a block, before a long run of ASCII: both goals
// find it where it begins.
TEST(TextScan, ACutSequenceBeforeARunOfAsciiAtEveryPlace) {
  for (std::size_t at = 0; at < 200; ++at) {
    const std::string text = std::string(at, 'a') + "\xc3\xa9\xe6\x97" + std::string(400, 'b');
    for (ScanPath path : PathsThatRun()) {
      for (cvhostside::ScanGoal goal :
           {cvhostside::ScanGoal::kCounts, cvhostside::ScanGoal::kVerdict}) {
        const Findings found = ScanOf(text, ScanForm::kUtf8, path, 4096, nullptr, goal);
        ASSERT_EQ(found.ill, 1u) << at << " " << cvhostside::kScanPaths.Of(path).name;
        ASSERT_EQ(found.first, at + 2) << at << " " << cvhostside::kScanPaths.Of(path).name;
      }
    }
  }
}

// Long runs with many dropped controls and undefined bytes, so that the vector paths' per-lane
// counters are added up many times within one call.
TEST(TextScan, CountsThatOverflowAByteLane) {
  std::string text;
  for (int k = 0; k < 40000; ++k)
    text += k % 3 == 0 ? "ab\x01\xc3\xa9\x1f" : "\x02\x03\x04\x05\x06\x07\x08\x0b";
  const unsigned long long dropped = 13334u * 2 + 26666u * 8;
  const std::string bytes(300000, '\x80');
  const UpperByteSet set = TestSet();
  std::string units;
  for (char c : text)
    units += std::string{static_cast<char>(c < 0x20 ? c : 'x'), '\0'};
  for (ScanPath path : PathsThatRun()) {
    SCOPED_TRACE(cvhostside::kScanPaths.Of(path).name);
    const Findings utf8 = ScanOf(text, ScanForm::kUtf8, path, 1 << 20);
    EXPECT_EQ(utf8.dropped, dropped);
    EXPECT_EQ(utf8.ill, 0u);
    EXPECT_EQ(ScanOf(units, ScanForm::kUtf16Le, path, 1 << 20).dropped, dropped);
    const Findings page = ScanOf(bytes + text, ScanForm::kSingleByte, path, 1 << 20, &set);
    EXPECT_EQ(page.ill, 300000u);
    EXPECT_EQ(page.dropped, dropped);
  }
}

// Every byte of the vector paths' set test: a set of one byte at a time finds that byte alone.
TEST(TextScan, SetTestFindsEachUpperByteAlone) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  for (ScanPath path : PathsThatRun()) {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      UpperByteSet set;
      set.Add(static_cast<std::uint8_t>(b));
      const Findings found = ScanOf(all + all, ScanForm::kSingleByte, path, 512, &set);
      ASSERT_EQ(found.ill, 2u) << b;
      ASSERT_EQ(found.first, b) << b;
    }
  }
}

// The vector check's pair tables say what the scalar rule says of every pair of bytes after
// ASCII, where only the pair can be at fault.
// The length of the ASCII at the start, on every path, wherever the first byte from 0x80 is
// (in a block, at its edges, in the bytes after the last whole block) and whatever it is, from
// starts of every alignment.
TEST(TextScan, AsciiLengthOnEveryPath) {
  std::vector<std::uint8_t> bytes(1200);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37 % 128);
  for (ScanPath path : PathsThatRun()) {
    SCOPED_TRACE(static_cast<int>(path));
    cvhostside::UseScanPath(path);
    for (std::size_t start = 0; start < 4; ++start) {
      const std::size_t size = bytes.size() - start;
      EXPECT_EQ(cvhostside::AsciiLength(bytes.data() + start, size), size);
      for (std::size_t at = start; at < bytes.size(); at += at < 300 ? 1 : 61) {
        for (std::uint8_t high : {std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
          std::vector<std::uint8_t> text = bytes;
          text[at] = high;
          if (at + 5 < text.size()) text[at + 5] = 0xC3;  // another after it
          ASSERT_EQ(cvhostside::AsciiLength(text.data() + start, size), at - start)
              << "at " << at << " from " << start;
        }
      }
    }
  }
  cvhostside::UseScanPath(ScanPath::kAvx2);
  EXPECT_EQ(cvhostside::AsciiLength(bytes.data(), 0), 0u);
}

TEST(Utf8Rule, PairTablesAgreeWithTheScalarRule) {
  for (unsigned first = 0x80; first < 0x100; ++first) {
    const cvhostside::Utf8Lead lead = cvhostside::Utf8LeadOf(static_cast<std::uint8_t>(first));
    for (unsigned second = 0; second < 0x100; ++second) {
      // A byte that starts none is flagged after ASCII (the pair of ASCII and it) or as the
      // first of the pair; a lead is flagged exactly when the second byte does not fit it.
      const bool flagged =
          cvhostside::utf8_pairs::PairFlagged(static_cast<std::uint8_t>(first),
                                              static_cast<std::uint8_t>(second)) ||
          cvhostside::utf8_pairs::PairFlagged('a', static_cast<std::uint8_t>(first));
      const bool ill = lead.StartsNone() || !lead.Fits(1, static_cast<std::uint8_t>(second));
      // A continuation after a continuation is left to the third- and fourth-byte test.
      if ((first & 0xC0) == 0x80 && (second & 0xC0) == 0x80) continue;
      ASSERT_EQ(flagged, ill) << std::hex << first << " " << second;
    }
  }
}

// The tap counts each position once from the mark on, however the reader reads and seeks back,
// and gives offsets in the input.
TEST(ImportCounts, CountsEachPositionOnceAndGivesInputOffsets) {
  const std::string text = std::string("\xef\xbb\xbf") + "ab\x01\r\n" + std::string(300, 'x') +
                           "\xc3(" + std::string(5000, 'y') + "\x02";
  std::mt19937 random(3);
  for (int round = 0; round < 50; ++round) {
    cvhost::ImportCounts counts({cvhost::InputEncoding::kUtf8, 3, 27}, ScanForm::kUtf8, nullptr);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t start = at;
      if (start > 0 && random() % 3 == 0) start -= random() % start % 9;
      const std::size_t size = std::min<std::size_t>(text.size() - start, 1 + random() % 700);
      counts.Bytes(start, reinterpret_cast<const std::uint8_t*>(text.data()) + start, size);
      at = std::max(at, start + size);
    }
    counts.Finish();
    ASSERT_TRUE(counts.Whole());
    ASSERT_EQ(counts.DroppedControls(), 2u);
    ASSERT_EQ(counts.Replacements(), 1u);
    ASSERT_EQ(counts.FirstIllFormed(), 3u + 5 + 300);
  }
  // A read that skips bytes leaves nothing counted.
  cvhost::ImportCounts skipped({cvhost::InputEncoding::kUtf8, 0, 27}, ScanForm::kUtf8, nullptr);
  skipped.Bytes(10, reinterpret_cast<const std::uint8_t*>(text.data()), 5);
  skipped.Finish();
  EXPECT_FALSE(skipped.Whole());
  EXPECT_EQ(skipped.Replacements(), std::nullopt);
}

}  // namespace
