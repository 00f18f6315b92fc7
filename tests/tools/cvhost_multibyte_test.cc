// cvhost's multi-byte decoders (its own tables): ill-formed input and its exact output, with the
// U+FFFD it counts; every lead byte with every second byte against the sets' byte structure;
// characters cut between pieces at every byte and across the decoders' internal pieces; and
// the block loops against the scalar steps on random text. The well-formed repertoire is
// checked against an independent decoder by the charset table test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "options/catalogue_names.h"
#include "tests/tools/code_points.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/decode/multibyte_tables.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

#if defined(_WIN32)
#include <io.h>
#define CV_FILENO _fileno
#else
#include <unistd.h>
#define CV_FILENO fileno
#endif

namespace cvtest {
namespace {

using cvhost::DecoderLoops;
using cvhost::LineEnds;

const std::string kFffd = "\xEF\xBF\xBD";

std::vector<DecoderLoops> AvailableLoops() {
  std::vector<DecoderLoops> loops;
  for (const auto& entry : cvhost::kDecoderLoops) {
    if (entry.Runs()) loops.push_back(entry.path);
  }
  return loops;
}

const char* Name(DecoderLoops loops) {
  return cvhost::kDecoderLoops.Of(loops).name;
}

struct Decoded {
  std::string text;
  unsigned long long replacements = 0;
};

// What the text output writes for `input` under the character set `name` (as --charset takes
// it), fed in pieces that end at `cuts`, with the loops `loops`.
Decoded Decode(const std::string& name, const std::string& input,
               const std::vector<std::size_t>& cuts = {},
               DecoderLoops loops = cvhost::BestDecoderLoops(), LineEnds mode = LineEnds::kLf) {
  Decoded decoded;
  const cvhost::CharsetLookup found = cvhost::LookUpCharset(name);
  if (!found.choice || found.choice->conversion == nullptr) {
    ADD_FAILURE() << name << " selects no conversion";
    return decoded;
  }
  // One temporary file for every decoding, each written at its end and read back from there:
  // some systems give a process few temporary files.
  static std::FILE* const file = std::tmpfile();
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
    ADD_FAILURE() << "no temporary file";
    return decoded;
  }
  const long start = std::ftell(file);
  cvhost::UseDecoderLoops(loops);
  {
    cvhost::OutputSink sink(CV_FILENO(file), "the capture");
    cvhost::Utf8Output out(sink, mode);
    const int codePage = plaintext::ScriptAndCodePageForCharacterSet(found.choice->index).codePage;
    std::unique_ptr<cvhost::TextDecoder> decoder =
        cvhost::MakeTextDecoder(2, codePage, found.choice->conversion);
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : input.size();
      decoder->Decode(reinterpret_cast<const std::uint8_t*>(input.data()) + from, to - from, out);
      from = to;
    }
    decoder->Finish(out);
    decoded.replacements = decoder->Replacements().value_or(~0ull);
    sink.Finish();
  }
  cvhost::UseDecoderLoops(cvhost::BestDecoderLoops());
  if (std::fseek(file, start, SEEK_SET) != 0) ADD_FAILURE() << "the temporary file cannot seek";
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    decoded.text.append(buffer, n);
  return decoded;
}

std::size_t CountFffd(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find(kFffd); at != std::string::npos; at = text.find(kFffd, at + 3))
    ++count;
  return count;
}

// The names of every multi-byte character set that --charset selects, and the usual name
// with a decoding of its own.
std::vector<std::string> MultiByteNames() {
  std::vector<std::string> names;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (plaintext::kCatalogue[entry.index].form != plaintext::CodePageForm::kSingleByte) {
      names.push_back(entry.name);
    }
  }
  names.push_back("gbk");
  return names;
}

TEST(CvhostMultiByte, EveryMultiByteSetDecodesThroughItsOwnTable) {
  for (const std::string& name : MultiByteNames()) {
    SCOPED_TRACE(name);
    const cvhost::CharsetLookup found = cvhost::LookUpCharset(name);
    ASSERT_TRUE(found.choice && found.choice->conversion != nullptr);
    const cvhost::MultiByteTable* table =
        cvhost::FindMultiByteTable(found.choice->conversion->multiByteTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cvhost::ConverterFor(*found.choice->conversion, true),
              std::string("table ") + table->name + " (" + table->source + ")");
  }
}

struct IllFormed {
  const char* name;
  std::string input;
  std::string expected;  // with LF line ends
  unsigned long long replacements;
};

TEST(CvhostMultiByte, IllFormedInputRecoversAsTheEncodingStandardSays) {
  const IllFormed cases[] = {
      // A pair that stands for nothing: one U+FFFD, and its ASCII second byte read again.
      {"ShiftJis",
       "abc\x85"
       "def\r\n",
       "abc" + kFffd + "def\n\n", 1},
      {"ShiftJIS",
       "abc\x85"
       "def\r\n",
       "abc" + kFffd + "def\n\n", 1},
      {"ShiftJIS 90ms",
       "abc\x85"
       "def\r\n",
       "abc" + kFffd + "def\n\n", 1},
      {"Recommend:ShiftJIS 83pv",
       "abc\x86"
       "def\r\n",
       "abc" + kFffd + "def\n\n", 1},
      {"ShiftJIS 90pv",
       "abc\x86"
       "def\r\n",
       "abc" + kFffd + "def\n\n", 1},
      // Apple's table has 85 64 (PARENTHESIZED DIGIT SEVEN), which Windows' has not.
      {"ShiftJIS 90pv",
       "abc\x85"
       "def",
       "abc\u247a"
       "ef",
       0},
      {"GB18030", "\x81\x7f", kFffd + "\x7f", 1},
      {"KSC5601", "\xc7\x41\xb0\x5b", kFffd + "A" + kFffd + "[", 2},
      // A pair that stands for nothing whose second byte is no ASCII: one U+FFFD for both.
      {"KSC5601", "line1 \xa2\xe8\r\nline2", "line1 " + kFffd + "\n\nline2", 1},
      {"ShiftJIS",
       "\x85\x80"
       "z",
       kFffd + "z", 1},
      {"GB2312",
       "\xaa\xa1"
       "z",
       kFffd + "z", 1},
      // A byte that cannot follow the lead: one U+FFFD, and that byte read again on its own.
      {"ShiftJIS",
       "\x82\r\x82"
       "9",
       kFffd + "\n" + kFffd + "9", 2},
      {"ShiftJIS", "\x81\xfd", kFffd + kFffd, 2},
      {"ShiftJIS 90pv", "\x81\xfd", kFffd + "\u00a9", 1},
      {"Chinese Big 5",
       "\xa4\x80"
       "A",
       kFffd + kFffd + "A", 2},
      {"Chinese Big 5", "\xa4\xa4\xa4\x0a", "\u4e2d" + kFffd + "\n", 1},
      {"GB2312", "\xa1\x40\x9c\x79", kFffd + "@" + kFffd + "y", 2},
      {"KSC5601", "\xb0\x30", kFffd + "0", 1},
      // Bytes that begin no character.
      {"GB18030",
       "\x80\xff"
       "a",
       kFffd + kFffd + "a", 2},
      {"KSC5601",
       "\x80"
       "A",
       kFffd + "A", 1},
      {"ShiftJIS", "\xa0\xfd\xfe\xff", kFffd + kFffd + kFffd + kFffd, 4},
      // GB18030's four bytes: a whole one, one that stands for nothing, and those that stop
      // short, whose bytes after the lead are read again.
      {"GB18030",
       "a\x82\x35\x90\x37"
       "b",
       "a\u9fb4"
       "b",
       0},
      {"GB18030", "\x81\x30\x81\x30\x90\x30\x81\x30\xe3\x32\x9a\x35", "\u0080\U00010000\U0010ffff",
       0},
      {"GB18030", "\x84\x31\xa4\x37", kFffd, 0},  // GB18030's own U+FFFD, not a replacement
      {"GB18030",
       "\x84\x31\xa5\x30"
       "a\xe3\x32\x9a\x36",
       kFffd + "a" + kFffd, 2},
      {"GB18030", "\x81\x30\x41", kFffd + "0A", 1},
      {"GB18030", "\x81\x30\x81\x41", kFffd + "0\u4e04", 1},
      {"GB18030", "\x81\x30\x81\r", kFffd + "0" + kFffd + "\n", 2},
      // Cut by the end of the input: one U+FFFD for what there is.
      {"ShiftJIS", "a\x82", "a" + kFffd, 1},
      {"GB18030", "a\x81\x30", "a" + kFffd, 1},
      {"GB18030", "a\x81\x30\x81", "a" + kFffd, 1},
      {"gbk", "\xd6\xd0\x81", "\u4e2d" + kFffd, 1},
      // Apple's table: its own bytes, its extensions and a pair that stands for two code
      // points.
      {"ShiftJIS 90pv", "a\xa9\xfd\xfe\x81\x60\x85\x40z", "a\uff69\u00a9\u2122\u301c\u2460z", 0},
      {"Recommend:ShiftJIS 83pv", "a\xa9\xfd\xfe\x81\x60\x85\x40z",
       "a\uff69\u00a9\u2122\u301c\u2460z", 0},
      {"ShiftJIS 90pv", "\x80\xa0\xff\x87\x91", "\\\u00a0\u2026\u5927\u20dd", 0},
      // The user-defined areas as Windows decodes them: private-use characters.
      {"ShiftJIS", "\xf0\x40", "\ue000", 0},
      {"gbk", "\x80\xaa\xa1", "\u20ac\ue000", 0},
  };
  for (const IllFormed& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(c.input));
    for (DecoderLoops loops : AvailableLoops()) {
      SCOPED_TRACE(Name(loops));
      const Decoded whole = Decode(c.name, c.input, {}, loops);
      EXPECT_EQ(whole.text, c.expected);
      EXPECT_EQ(whole.replacements, c.replacements);
      // A character cut between two pieces (two stories) at any byte decodes as one.
      for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Decoded cutOnce = Decode(c.name, c.input, {cut}, loops);
        EXPECT_EQ(cutOnce.text, c.expected);
        EXPECT_EQ(cutOnce.replacements, c.replacements);
      }
      std::vector<std::size_t> everyByte;
      for (std::size_t cut = 1; cut < c.input.size(); ++cut)
        everyByte.push_back(cut);
      EXPECT_EQ(Decode(c.name, c.input, everyByte, loops).text, c.expected);
    }
  }
}

TEST(CvhostMultiByte, AsciiIsItselfInEverySet) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b)
    ascii += static_cast<char>(b);
  std::string expected = ascii;
  expected['\r'] = '\n';
  for (const std::string& name : MultiByteNames()) {
    SCOPED_TRACE(name);
    const Decoded decoded = Decode(name, ascii + ascii);
    EXPECT_EQ(decoded.text, expected + expected);
    EXPECT_EQ(decoded.replacements, 0u);
    EXPECT_EQ(Decode(name,
                     "a\x7f"
                     "b\x1c"
                     "c\x1a")
                  .text,
              "a\x7f"
              "b\x1c"
              "c\x1a");
  }
}

// Each set's byte structure as the Encoding Standard (and Apple's table, and EUC for GB2312)
// gives it, and the bytes that stand for a character alone.
struct Structure {
  const char* name;
  bool (*lead)(int byte);
  bool (*trail)(int byte);
  bool fourBytes;
  std::string (*single)(int byte);  // what a byte from 80 that is no lead stands for
};

bool ShiftJisLead(int b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool ShiftJisTrail(int b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
bool AnyLead(int b) {
  return b >= 0x81 && b <= 0xFE;
}
bool EucByte(int b) {
  return b >= 0xA1 && b <= 0xFE;
}
bool GbkTrail(int b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}
bool Big5Trail(int b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}
bool KoreanTrail(int b) {
  return b >= 0x41 && b <= 0xFE;
}

std::string Utf8(std::uint32_t cp) {
  std::string out;
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

std::string Katakana(int b) {
  return b >= 0xA1 && b <= 0xDF ? Utf8(0xFF61 + static_cast<std::uint32_t>(b - 0xA1)) : kFffd;
}
std::string MacSingle(int b) {
  switch (b) {
    case 0x80:
      return "\\";
    case 0xA0:
      return "\u00a0";
    case 0xFD:
      return "\u00a9";
    case 0xFE:
      return "\u2122";
    case 0xFF:
      return "\u2026";
  }
  return Katakana(b);
}
std::string Euro(int b) {
  return b == 0x80 ? "\u20ac" : kFffd;
}
std::string Nothing(int) {
  return kFffd;
}

const Structure kStructures[] = {
    {"ShiftJIS", ShiftJisLead, ShiftJisTrail, false, Katakana},
    {"ShiftJIS 90ms", ShiftJisLead, ShiftJisTrail, false, Katakana},
    {"ShiftJIS 90pv", ShiftJisLead, ShiftJisTrail, false, MacSingle},
    {"Recommend:ShiftJIS 83pv", ShiftJisLead, ShiftJisTrail, false, MacSingle},
    {"GB2312", EucByte, EucByte, false, Nothing},
    {"gbk", AnyLead, GbkTrail, false, Euro},
    {"GB18030", AnyLead, GbkTrail, true, Nothing},
    {"Chinese Big 5", AnyLead, Big5Trail, false, Nothing},
    {"KSC5601", AnyLead, KoreanTrail, false, Nothing},
};

TEST(CvhostMultiByte, EveryLeadByteWithEverySecondByteFollowsTheStructure) {
  // Each byte from 80 with each byte after it and an LF, one case a line (CR and LF, which
  // would make lines of their own, are the ill-formed cases' business).
  for (const Structure& set : kStructures) {
    SCOPED_TRACE(set.name);
    std::string input;
    std::vector<std::pair<int, int>> lines;
    for (int first = 0x80; first <= 0xFF; ++first) {
      for (int second = 0; second <= 0xFF; ++second) {
        if (second == '\n' || second == '\r') continue;
        input += static_cast<char>(first);
        input += static_cast<char>(second);
        input += '\n';
        lines.emplace_back(first, second);
      }
    }
    // What a byte gives on its own before the LF.
    auto alone = [&set](int b) {
      if (b < 0x80) return std::string(1, static_cast<char>(b));
      return set.lead(b) ? kFffd : set.single(b);
    };
    for (DecoderLoops loops : AvailableLoops()) {
      SCOPED_TRACE(Name(loops));
      const Decoded decoded = Decode(set.name, input, {input.size() / 3 + 1}, loops);
      EXPECT_EQ(decoded.replacements, CountFffd(decoded.text));
      std::size_t from = 0;
      std::size_t mapped = 0;
      for (const auto& [first, second] : lines) {
        const std::size_t end = decoded.text.find('\n', from);
        ASSERT_NE(end, std::string::npos) << "the output has too few lines";
        const std::string line = decoded.text.substr(from, end - from);
        from = end + 1;
        SCOPED_TRACE(::testing::Message() << std::hex << first << " " << second);
        if (!set.lead(first)) {
          EXPECT_EQ(line, set.single(first) + alone(second));
        } else if (set.fourBytes && second >= '0' && second <= '9') {
          EXPECT_EQ(line, kFffd + static_cast<char>(second));  // the LF ends the four bytes
        } else if (!set.trail(second)) {
          EXPECT_EQ(line, kFffd + alone(second));
        } else if (line.compare(0, 3, kFffd) == 0) {
          // A pair that stands for nothing: an ASCII second byte is read again.
          EXPECT_EQ(line, second < 0x80 ? kFffd + static_cast<char>(second) : kFffd);
        } else {
          // One character, neither a control nor ASCII; or in Apple's table up to four that
          // it draws as one (a Roman numeral of ASCII letters, a digit in a square).
          ++mapped;
          const std::vector<std::uint32_t> points = CodePoints(line);
          ASSERT_FALSE(points.empty());
          ASSERT_LE(points.size(), set.single == MacSingle ? 4u : 1u);
          if (points.size() == 1) {
            EXPECT_GE(points[0], 0xA0u);
          }
          for (std::uint32_t cp : points)
            EXPECT_NE(cp, 0xFFFDu);
        }
      }
      EXPECT_EQ(from, decoded.text.size());
      // Every set has thousands of characters of two bytes.
      EXPECT_GT(mapped, 6000u);
    }
  }
}

// Random text of a multi-byte set: its pairs (from the lead and trail ranges, so that most
// stand for a character and some for nothing), ASCII runs long enough to fill blocks, CRs,
// stray bytes from 80 and, for GB18030, four-byte sequences whole and cut short.
std::string RandomText(std::mt19937& random, const Structure& set, std::size_t size) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::string bytes;
  while (bytes.size() < size) {
    switch (pick(0, 6)) {
      case 0:
        for (int k = pick(1, 40); k > 0; --k)
          bytes += static_cast<char>(pick(0x20, 0x7E));
        break;
      case 1:
        bytes += pick(0, 1) == 0 ? '\r' : '\n';
        break;
      case 2:
        bytes += static_cast<char>(pick(0x80, 0xFF));
        break;
      case 3:
        if (set.fourBytes) {
          const char four[] = {
              static_cast<char>(pick(0x81, 0x84)), static_cast<char>(pick('0', '9')),
              static_cast<char>(pick(0x81, 0xFE)), static_cast<char>(pick('0', '9'))};
          bytes.append(four, static_cast<std::size_t>(pick(1, 4)));
          break;
        }
        [[fallthrough]];
      default:
        for (int k = pick(1, 12); k > 0; --k) {
          int lead = 0, trail = 0;
          while (!set.lead(lead))
            lead = pick(0x81, 0xFE);
          while (!set.trail(trail))
            trail = pick(0x40, 0xFE);
          bytes += static_cast<char>(lead);
          bytes += static_cast<char>(trail);
        }
        break;
    }
  }
  bytes.resize(size);
  // GB18030's own U+FFFD would be no replacement: the count would not be the U+FFFD's.
  for (std::size_t at; (at = bytes.find("\x84\x31\xa4\x37")) != std::string::npos;)
    bytes[at + 3] = '8';
  return bytes;
}

TEST(CvhostMultiByte, BlockLoopsMatchTheScalarStepsAtEveryLength) {
  std::mt19937 random(20270104);
  for (const Structure& set : kStructures) {
    SCOPED_TRACE(set.name);
    for (std::size_t length = 0; length <= 300; ++length) {
      const std::string input = RandomText(random, set, length);
      std::vector<std::size_t> cuts;
      for (int k = 0; k < 3; ++k)
        cuts.push_back(std::uniform_int_distribution<std::size_t>(0, length)(random));
      std::sort(cuts.begin(), cuts.end());
      for (LineEnds mode : {LineEnds::kLf, LineEnds::kCr, LineEnds::kCrLf}) {
        const Decoded expected = Decode(set.name, input, {}, DecoderLoops::kScalar, mode);
        EXPECT_EQ(expected.replacements, CountFffd(expected.text));
        for (DecoderLoops loops : AvailableLoops()) {
          SCOPED_TRACE("length " + std::to_string(length) + ", " + Name(loops));
          const Decoded whole = Decode(set.name, input, {}, loops, mode);
          EXPECT_EQ(whole.text, expected.text);
          EXPECT_EQ(whole.replacements, expected.replacements);
          EXPECT_EQ(Decode(set.name, input, cuts, loops, mode).text, expected.text);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// Well-formed text of a set that the vector loops take a window at a time for many windows
// on end: pairs that stand for one character, short ASCII words and CRs, about two thirds of
// its bytes in pairs.
struct WellFormed {
  std::string text;
  std::vector<std::size_t> starts;  // where each character starts
};

WellFormed WellFormedText(std::mt19937& random, const Structure& set, std::size_t size) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Pairs that the scalar steps decode to one character, not U+FFFD.
  std::vector<std::string> pairs;
  while (pairs.size() < 48) {
    const std::string pair = {static_cast<char>(pick(0x81, 0xFE)),
                              static_cast<char>(pick(0x40, 0xFE))};
    if (!set.lead(static_cast<unsigned char>(pair[0])) ||
        !set.trail(static_cast<unsigned char>(pair[1]))) {
      continue;
    }
    const Decoded alone = Decode(set.name, pair, {}, DecoderLoops::kScalar);
    if (alone.replacements == 0 && CodePoints(alone.text).size() == 1) pairs.push_back(pair);
  }
  WellFormed text;
  while (text.text.size() < size) {
    const int kind = pick(0, 9);
    text.starts.push_back(text.text.size());
    if (kind < 7) {
      text.text += pairs[static_cast<std::size_t>(pick(0, 47))];
    } else if (kind < 9) {
      text.text += ' ';
      for (int k = pick(1, 5); k > 0; --k) {
        text.starts.push_back(text.text.size());
        text.text += static_cast<char>(pick('a', 'z'));
      }
    } else {
      text.text += '\r';
    }
  }
  return text;
}

TEST(CvhostMultiByte, OneCharacterForTheStepsAmongWholeWindowsAtEveryPlace) {
  // Something that ends a run of whole windows (a byte that begins no character, a lead before
  // a CR, a pair that stands for nothing, a four-byte sequence, a run of ASCII for the blocks)
  // put before each character across the first windows and the ends of the first spans of
  // windows, in text that is well formed elsewhere: where it lands in a window and what comes
  // after it are the vector loops' own business.
  std::mt19937 random(20270115);
  for (const Structure& set : kStructures) {
    SCOPED_TRACE(set.name);
    const WellFormed text = WellFormedText(random, set, 2300);
    std::string unassigned;
    for (int trail = 0x40; unassigned.empty() && trail <= 0xFE; ++trail) {
      const std::string pair = {'\x81', static_cast<char>(trail)};
      if (set.lead(0x81) && set.trail(trail) &&
          Decode(set.name, pair, {}, DecoderLoops::kScalar).replacements != 0) {
        unassigned = pair;
      }
    }
    std::vector<std::string> breaks = {"\x80", std::string(1, text.text[0]) + "\r",
                                       "0123456789abcdefghij"};
    if (!unassigned.empty()) breaks.push_back(unassigned);
    if (set.fourBytes) breaks.push_back("\x81\x30\x81\x30");
    for (const std::size_t start : text.starts) {
      if (!((start < 200) || (start >= 950 && start < 1100) || (start >= 2000 && start < 2100))) {
        continue;
      }
      for (const std::string& piece : breaks) {
        std::string input = text.text;
        input.insert(start, piece);
        for (LineEnds mode : {LineEnds::kLf, LineEnds::kCrLf}) {
          const Decoded expected = Decode(set.name, input, {}, DecoderLoops::kScalar, mode);
          for (DecoderLoops loops : AvailableLoops()) {
            SCOPED_TRACE("at " + std::to_string(start) + ", " + Name(loops));
            const Decoded decoded = Decode(set.name, input, {}, loops, mode);
            EXPECT_EQ(decoded.text, expected.text);
            EXPECT_EQ(decoded.replacements, expected.replacements);
            if (::testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

TEST(CvhostMultiByte, LongInputsCrossTheDecodersPieces) {
  // Longer than a piece of the decoders (64 KiB), with characters across every piece boundary
  // and across the calls' ends.
  std::mt19937 random(7);
  for (const Structure& set : kStructures) {
    SCOPED_TRACE(set.name);
    const std::string input = RandomText(random, set, 300000);
    const Decoded expected = Decode(set.name, input, {}, DecoderLoops::kScalar);
    for (DecoderLoops loops : AvailableLoops()) {
      SCOPED_TRACE(Name(loops));
      EXPECT_EQ(Decode(set.name, input, {}, loops).text, expected.text);
      EXPECT_EQ(Decode(set.name, input, {65535, 65537, 131071, 200001}, loops).text, expected.text);
    }
  }
}

}  // namespace
}  // namespace cvtest
