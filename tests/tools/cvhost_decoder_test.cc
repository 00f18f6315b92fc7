// cvhost's text decoders against plain references: UTF-16 little-endian, UTF-8 (checked, each
// ill-formed piece replaced) and single-byte code pages on random inputs of every length up to
// a few hundred units, fed whole and in random pieces at odd addresses, with every line-end
// mode and every set of loops the processor has; multi-byte code pages through ICU; and inputs
// longer than the decoders' internal pieces and the sink's buffer.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

namespace cvtest {
namespace {

using cvhost::DecoderLoops;
using cvhost::LineEnds;

constexpr LineEnds kModes[] = {LineEnds::kLf, LineEnds::kCr, LineEnds::kCrLf};

const char* Name(LineEnds mode) {
  switch (mode) {
    case LineEnds::kLf:
      return "lf";
    case LineEnds::kCr:
      return "cr";
    case LineEnds::kCrLf:
      return "crlf";
  }
  return "?";
}

// Every set of loops of the list that this build and processor run.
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

// Runs a decoder over pieces of an input and returns what reached the sink, through a
// temporary file.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    cvhost::UseDecoderLoops(cvhost::BestDecoderLoops());
    if (file_ != nullptr) std::fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Decodes `input` cut at `cuts` (ascending offsets), each piece copied to an address
  // `shift` bytes past a 64-byte boundary, through a sink buffer of `sinkBuffer` bytes.
  std::string Decode(int encoding, int codePage, const std::string& input,
                     const std::vector<std::size_t>& cuts, LineEnds mode, DecoderLoops loops,
                     std::size_t shift = 0,
                     std::size_t sinkBuffer = cvhost::OutputSink::kDefaultBufferSize) {
    return Decode([&] { return cvhost::MakeTextDecoder(encoding, codePage); }, input, cuts, mode,
                  loops, shift, sinkBuffer);
  }
  // The same with the decoder that `make` makes.
  template <typename Make>
  std::string Decode(Make make, const std::string& input, const std::vector<std::size_t>& cuts,
                     LineEnds mode, DecoderLoops loops, std::size_t shift = 0,
                     std::size_t sinkBuffer = cvhost::OutputSink::kDefaultBufferSize) {
    int fd = fileno(file_);
    EXPECT_EQ(ftruncate(fd, 0), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
    cvhost::UseDecoderLoops(loops);
    {
      cvhost::OutputSink sink(fd, "the capture", sinkBuffer);
      cvhost::Utf8Output out(sink, mode);
      std::unique_ptr<cvhost::TextDecoder> decoder = make();
      std::size_t from = 0;
      for (std::size_t k = 0; k <= cuts.size(); ++k) {
        std::size_t to = k < cuts.size() ? cuts[k] : input.size();
        staging_.assign(to - from + 128, 0);
        std::uint8_t* at =
            staging_.data() + (64 - reinterpret_cast<std::uintptr_t>(staging_.data()) % 64) + shift;
        std::copy(input.begin() + static_cast<long>(from), input.begin() + static_cast<long>(to),
                  at);
        decoder->Decode(at, to - from, out);
        from = to;
      }
      decoder->Finish(out);
      sink.Finish();
    }
    std::string result(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(fd, result.data(), result.size(), 0), static_cast<ssize_t>(result.size()));
    return result;
  }

 private:
  std::FILE* file_;
  std::vector<std::uint8_t> staging_;
};

// Equal outputs, or where the first difference is, with a little of each around it (whole
// outputs can be megabytes long).
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  auto around = [at](const std::string& text) {
    std::size_t from = at < 16 ? 0 : at - 16;
    return ::testing::PrintToString(text.substr(std::min(from, text.size()), 48));
  };
  return ::testing::AssertionFailure()
         << "output differs from byte " << at << " on (sizes " << actual.size() << " and "
         << expected.size() << "): got " << around(actual) << " where " << around(expected)
         << " was expected";
}

std::string LineEnd(LineEnds mode) {
  return mode == LineEnds::kLf ? "\n" : mode == LineEnds::kCr ? "\r" : "\r\n";
}

// The plain UTF-8 of a code point, CR as the line end, a surrogate as U+FFFD.
std::string Utf8Of(std::uint32_t cp, LineEnds mode) {
  if (cp == '\r') return LineEnd(mode);
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// UTF-16 little-endian, one unit at a time: a surrogate without its partner is U+FFFD, and so
// is an odd byte at the end (after the U+FFFD of a high surrogate before it).
std::string ReferenceUtf16(const std::string& bytes, LineEnds mode) {
  std::string out;
  std::uint32_t high = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit = static_cast<std::uint8_t>(bytes[i]) |
                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    if (high != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out += Utf8Of(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), mode);
        high = 0;
        continue;
      }
      out += Utf8Of(0xFFFD, mode);
      high = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
    } else {
      out += Utf8Of(unit, mode);
    }
  }
  if (high != 0) out += Utf8Of(0xFFFD, mode);
  if (bytes.size() % 2 != 0) out += Utf8Of(0xFFFD, mode);
  return out;
}

// UTF-8 against the table of well-formed sequences: at each byte, the form its first byte
// starts is matched as far as it goes; a whole form is kept (a CR as the line end), a part of
// one or a byte that starts none becomes one U+FFFD, and decoding goes on after it.
std::string ReferenceUtf8(const std::string& bytes, LineEnds mode) {
  struct Form {
    std::uint8_t low[4];
    std::uint8_t high[4];
    std::size_t length;
  };
  static const Form kForms[] = {
      {{0x00}, {0x7F}, 1},
      {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
      {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
      {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
      {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
      {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
      {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
      {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
      {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
  };
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto at = [&bytes](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const Form* form = nullptr;
    for (const Form& f : kForms)
      if (at(i) >= f.low[0] && at(i) <= f.high[0]) form = &f;
    if (form == nullptr) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    std::size_t matched = 1;
    while (matched < form->length && i + matched < bytes.size() &&
           at(i + matched) >= form->low[matched] && at(i + matched) <= form->high[matched])
      ++matched;
    if (matched < form->length) {
      out += "\xef\xbf\xbd";
    } else if (bytes[i] == '\r') {
      out += LineEnd(mode);
    } else {
      out += bytes.substr(i, matched);
    }
    i += matched;
  }
  return out;
}
// Random text as UTF-16 units: runs of each kind, ASCII runs long enough to fill blocks, and
// units whose low byte is CR or whose value is negative as a signed 16-bit number.
std::vector<std::uint16_t> RandomUnits(std::mt19937& random, std::size_t count) {
  auto pick = [&random](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
  };
  const std::uint16_t kEdges[] = {0x007F, 0x0080, 0x010D, 0x07FF, 0x0800, 0x0D00, 0x0D0D,
                                  0x7FFF, 0x8000, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                  0xE000, 0xFF0D, 0xFF80, 0xFFFD, 0xFFFF};
  std::vector<std::uint16_t> units;
  while (units.size() < count) {
    std::uint32_t kind = pick(0, 9);
    std::uint32_t run = kind <= 1 ? pick(1, 40) : pick(1, 3);
    for (std::uint32_t k = 0; k < run; ++k) {
      switch (kind) {
        case 0:
        case 1:
          units.push_back(static_cast<std::uint16_t>(pick(0x20, 0x7E)));
          break;
        case 2:
          units.push_back(pick(0, 1) == 0 ? '\r' : '\n');
          break;
        case 3:
          units.push_back(static_cast<std::uint16_t>(pick(0x80, 0x7FF)));
          break;
        case 4: {
          std::uint32_t unit = pick(0x800, 0xF7FF);
          units.push_back(static_cast<std::uint16_t>(unit < 0xD800 ? unit : unit + 0x800));
          break;
        }
        case 5:
          units.push_back(static_cast<std::uint16_t>(pick(0xD800, 0xDBFF)));
          units.push_back(static_cast<std::uint16_t>(pick(0xDC00, 0xDFFF)));
          break;
        case 6:
          units.push_back(static_cast<std::uint16_t>(pick(0xD800, 0xDBFF)));
          break;
        case 7:
          units.push_back(static_cast<std::uint16_t>(pick(0xDC00, 0xDFFF)));
          break;
        default:
          units.push_back(kEdges[pick(0, std::size(kEdges) - 1)]);
          break;
      }
    }
  }
  units.resize(count);
  return units;
}

std::string LittleEndian(const std::vector<std::uint16_t>& units) {
  std::string bytes;
  for (std::uint16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Random bytes for 8-bit text: ASCII runs, CRs, LFs, bytes with the high bit (among them 8D,
// a CR with its high bit set) and UTF-8 sequences.
std::string RandomBytes(std::mt19937& random, std::size_t size) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::string bytes;
  while (bytes.size() < size) {
    switch (pick(0, 5)) {
      case 0:
      case 1:
        for (int k = pick(1, 40); k > 0; --k)
          bytes += static_cast<char>(pick(0x20, 0x7E));
        break;
      case 2:
        bytes += pick(0, 2) == 0 ? '\n' : '\r';
        break;
      case 3:
        bytes += static_cast<char>(pick(0, 3) == 0 ? 0x8D : pick(0x80, 0xFF));
        break;
      case 4: {
        // Whole sequences of each length, the edges of the ranges among them, and ill-formed
        // ones: overlongs, surrogates, values above U+10FFFF and cut sequences.
        static const char* const kSequences[] = {
            "\xc3\xa9",         "\xe6\x9d\xb1",     "\xf0\x9f\x99\x82", "\xc2\x80",
            "\xdf\xbf",         "\xe0\xa0\x80",     "\xed\x9f\xbf",     "\xee\x80\x80",
            "\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80", "\xc0\xaf",         "\xe0\x9f\xbf",
            "\xed\xa0\x80",     "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xe2\x82",
            "\xf0\x9f\x99"};
        bytes += kSequences[pick(0, static_cast<int>(std::size(kSequences)) - 1)];
        break;
      }
      default:
        bytes += static_cast<char>(pick(0, 0x1F));
        break;
    }
  }
  bytes.resize(size);
  return bytes;
}

// Valid UTF-8: words of ASCII letters and of characters of each length, with spaces and line
// ends, so that blocks start and end inside characters at every offset. The last character may
// be cut by `size`.
std::string RandomValidUtf8(std::mt19937& random, std::size_t size) {
  static const char* const kWords[] = {"plain",
                                       "text",
                                       "Stra\xc3\x9f"
                                       "e",
                                       "na\xc3\xaf"
                                       "ve",
                                       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                                       "\xf0\x9f\x99\x82",
                                       "\xef\xbf\xbd",
                                       "\xf4\x8f\xbf\xbf"};
  static const char* const kGaps[] = {" ", " ", " ", "\r\n", "\r", "\n", "\r\r\n"};
  std::string bytes;
  while (bytes.size() < size) {
    bytes += kWords[random() % std::size(kWords)];
    bytes += kGaps[random() % std::size(kGaps)];
  }
  bytes.resize(size);
  return bytes;
}

// Up to four random cut points in [0, size].
std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t size) {
  std::vector<std::size_t> cuts(std::uniform_int_distribution<std::size_t>(1, 4)(random));
  for (std::size_t& cut : cuts)
    cut = std::uniform_int_distribution<std::size_t>(0, size)(random);
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Every length from 0 to 300 (plus an odd byte for UTF-16), whole and in pieces, against
// `reference`, with every line-end mode and set of loops.
template <typename Make, typename Reference>
void CheckEveryLength(int encoding, int codePage, Make make, Reference reference) {
  std::mt19937 random(20261222);
  Capture capture;
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string input = make(random, length);
    std::vector<std::size_t> cuts = RandomCuts(random, input.size());
    std::size_t shift = std::uniform_int_distribution<std::size_t>(0, 63)(random);
    for (LineEnds mode : kModes) {
      std::string expected = reference(input, mode);
      for (DecoderLoops loops : AvailableLoops()) {
        SCOPED_TRACE("length " + std::to_string(length) + ", " + Name(mode) + ", " + Name(loops));
        EXPECT_TRUE(
            Same(capture.Decode(encoding, codePage, input, {}, mode, loops, shift), expected));
        EXPECT_TRUE(
            Same(capture.Decode(encoding, codePage, input, cuts, mode, loops, 1), expected));
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(CvhostDecoders, Utf16MatchesThePlainReference) {
  CheckEveryLength(
      1, 0,
      [](std::mt19937& random, std::size_t length) {
        std::string bytes = LittleEndian(RandomUnits(random, length));
        if (random() % 4 == 0) bytes += static_cast<char>(random() % 256);
        return bytes;
      },
      ReferenceUtf16);
}

TEST(CvhostDecoders, Utf16StateCarriesAcrossEveryCut) {
  // Each text cut into two pieces at every byte: pairs with the edge values of both halves, a
  // high surrogate before a unit that is not its partner, and odd bytes left at the end.
  const std::vector<std::string> texts = {
      std::string("a\0\x00\xd8\x00\xdc"
                  "b\0",
                  8),  // U+10000
      std::string("a\0\xff\xdb\xff\xdf"
                  "b\0",
                  8),                              // U+10FFFF
      std::string("a\0\x3d\xd8\x42\xde\r\0", 8),   // U+1F642, CR
      std::string("\x00\xd8\r\0\x00\xdc", 6),      // high, CR, lone low
      std::string("\x00\xd8\x00\xd8\x00\xdc", 6),  // high, pair
      std::string("\xff\xdb", 2),                  // high at the end
      std::string("a\0\x00", 3),                   // odd zero byte at the end
      std::string("\x00\xd8\r", 3),                // high, odd CR byte
  };
  Capture capture;
  for (const std::string& text : texts) {
    for (LineEnds mode : kModes) {
      std::string expected = ReferenceUtf16(text, mode);
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(::testing::PrintToString(text) + " cut at " + std::to_string(cut) + ", " +
                     Name(mode));
        EXPECT_TRUE(
            Same(capture.Decode(1, 0, text, {cut}, mode, cvhost::BestDecoderLoops()), expected));
      }
    }
  }
  // The reference itself, for the first text and the last two.
  EXPECT_EQ(ReferenceUtf16(texts[0], LineEnds::kLf),
            "a\xf0\x90\x80\x80"
            "b");
  EXPECT_EQ(ReferenceUtf16(texts[6], LineEnds::kLf), "a\xef\xbf\xbd");
  EXPECT_EQ(ReferenceUtf16(texts[7], LineEnds::kLf), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(CvhostDecoders, Utf8MatchesThePlainReference) {
  // Random bytes (mostly ill-formed around the bytes from 0x80) and valid text.
  CheckEveryLength(
      0, 0, [](std::mt19937& random, std::size_t length) { return RandomBytes(random, length); },
      ReferenceUtf8);
  CheckEveryLength(
      0, 0,
      [](std::mt19937& random, std::size_t length) { return RandomValidUtf8(random, length); },
      ReferenceUtf8);
}

TEST(CvhostDecoders, Utf8ReplacesEachIllFormedPieceAndKeepsStateAcrossEveryCut) {
  // Each text cut into two pieces at every byte, and fed a byte at a time.
  const std::string kBad = "\xef\xbf\xbd";
  const struct {
    std::string input;
    std::string expected;  // with LF line ends
  } cases[] = {
      {"a\xe6\x97\xa5"
       "b",
       "a\xe6\x97\xa5"
       "b"},
      {"\xf0\x9f\x99\x82\r\n", "\xf0\x9f\x99\x82\n\n"},
      {"\xf4\x8f\xbf\xbf\xed\x9f\xbf", "\xf4\x8f\xbf\xbf\xed\x9f\xbf"},
      {"\xe2\x82x", kBad + "x"},                        // cut by an ASCII byte
      {"\xe2\x82\xe2\x82\xac", kBad + "\xe2\x82\xac"},  // cut by a lead byte
      {"\xed\xa0\x80", kBad + kBad + kBad},             // a surrogate
      {"\xe0\x80\xaf", kBad + kBad + kBad},             // overlong
      {"\xc0\xaf\xc1\xbf", kBad + kBad + kBad + kBad},  // overlong two-byte leads
      {"\xf0\x8f\xbf\xbf", kBad + kBad + kBad + kBad},  // overlong four bytes
      {"\xf4\x90\x80\x80", kBad + kBad + kBad + kBad},  // above U+10FFFF
      {"\xf5\x80\xff", kBad + kBad + kBad},             // bytes that start nothing
      {"\x80\xbf"
       "a\x80",
       kBad + kBad + "a" + kBad},   // stray continuation bytes
      {"\xf0\x9f\x99", kBad},       // cut by the end
      {"\xf0\x9f\r", kBad + "\n"},  // cut by a CR
      {"\xc3", kBad},
  };
  Capture capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(ReferenceUtf8(c.input, LineEnds::kLf), c.expected);
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_TRUE(
          Same(capture.Decode(0, 0, c.input, {cut}, LineEnds::kLf, cvhost::BestDecoderLoops()),
               c.expected));
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
      everyByte.push_back(cut);
    for (DecoderLoops loops : AvailableLoops()) {
      SCOPED_TRACE(Name(loops));
      EXPECT_TRUE(Same(capture.Decode(0, 0, c.input, everyByte, LineEnds::kLf, loops), c.expected));
    }
  }
}
// A code page's UTF-8 for each byte on its own, through the scalar loops.
std::vector<std::string> BytesOneByOne(int codePage, LineEnds mode) {
  Capture capture;
  std::vector<std::string> table(256);
  for (int b = 0; b < 256; ++b) {
    table[static_cast<std::size_t>(b)] = capture.Decode(
        2, codePage, std::string(1, static_cast<char>(b)), {}, mode, DecoderLoops::kScalar);
  }
  return table;
}

TEST(CvhostDecoders, SingleByteCodePagesMatchTheirBytesOneByOne) {
  // ANSI, KOI8-R, ASCII, Macintosh Roman, Macintosh Icelandic (a built table), and DOS Latin 2,
  // whose bytes 1A, 1C and 7F stand for themselves although ICU's table exchanges them.
  for (int codePage : {27, 21, 28, 13, 17, 4}) {
    SCOPED_TRACE("code page " + std::to_string(codePage));
    std::map<LineEnds, std::vector<std::string>> tables;
    for (LineEnds mode : kModes)
      tables[mode] = BytesOneByOne(codePage, mode);
    for (LineEnds mode : kModes) {
      const std::vector<std::string>& table = tables[mode];
      EXPECT_EQ(table['\r'], LineEnd(mode));
      EXPECT_EQ(table['\n'], "\n");
      EXPECT_EQ(table['A'], "A");
    }
    struct Known {
      int codePage;
      int byte;
      const char* utf8;
    };
    for (const Known& known : {Known{27, 0x80, "€"},
                               {21, 0xC1, "а"},
                               {28, 0xE9, "\xef\xbf\xbd"},
                               {13, 0x8E, "é"},
                               {4, 0x1A, "\x1a"},
                               {4, 0x7F, "\x7f"}}) {
      if (known.codePage == codePage) {
        EXPECT_EQ(tables[LineEnds::kLf][static_cast<std::size_t>(known.byte)], known.utf8);
      }
    }

    CheckEveryLength(
        2, codePage,
        [](std::mt19937& random, std::size_t length) { return RandomBytes(random, length); },
        [&tables](const std::string& input, LineEnds mode) {
          std::string out;
          for (char c : input)
            out += tables[mode][static_cast<std::uint8_t>(c)];
          return out;
        });
  }
}

// Western European prose in a single-byte code page: ASCII words, a byte from 0x80 every few
// of them (alone, in pairs, and a run of several), and CR LF, CR and LF line ends.
std::string CodePageProse(std::mt19937& random, std::size_t size) {
  static const char* const kWords[] = {"plain",
                                       "text",
                                       "the",
                                       "of",
                                       "reader",
                                       "slice",
                                       "story",
                                       "import",
                                       "value",
                                       "caf\xe9",
                                       "\x93quoted\x94",
                                       "na\xefve",
                                       "Gr\xf6\xdf\x65",
                                       "\x80",
                                       "\xa0\xff\xfe\x8d\x81"};
  static const char* const kGaps[] = {" ", " ", " ", " ", "\r\n", "\r", "\n"};
  std::string text;
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    text += kGaps[random() % std::size(kGaps)];
  }
  text.resize(size);
  return text;
}

TEST(CvhostDecoders, CodePageProseMatchesTheScalarLoopsOnEveryShapeOfTable) {
  // Windows-1252, each of whose bytes takes one to three bytes of UTF-8, and a table with
  // characters of four bytes, pairs of code points and U+0000 among the bytes from 0x80, which
  // the block loops cannot take by their three-byte lookups.
  cvhost::ByteEntries wide;
  for (unsigned b = 0; b < 256; ++b) {
    wide[b] = {{b < 0x80 ? b : 0x100 + b * 7, 0}, 1};
    if (b >= 0xF0) wide[b].codePoints[0] = 0x10000 + b * 4099;
  }
  wide[0x93] = {{'e', 0x301}, 2};
  wide[0x94] = {{0, 0}, 1};
  const auto ansi = [] { return cvhost::MakeTextDecoder(2, 27); };
  const auto fourBytes = [&wide] { return cvhost::MakeByteTableDecoder(wide); };
  std::mt19937 random(29);
  Capture capture;
  for (std::size_t size : {0, 1, 63, 64, 65, 127, 129, 200, 1000, 250000}) {
    const std::string input = CodePageProse(random, size);
    const std::vector<std::size_t> cuts = RandomCuts(random, input.size());
    for (LineEnds mode : kModes) {
      const std::string expectedAnsi = capture.Decode(ansi, input, {}, mode, DecoderLoops::kScalar);
      const std::string expectedWide =
          capture.Decode(fourBytes, input, {}, mode, DecoderLoops::kScalar);
      for (DecoderLoops loops : AvailableLoops()) {
        SCOPED_TRACE("size " + std::to_string(size) + ", " + Name(mode) + ", " + Name(loops));
        EXPECT_TRUE(Same(capture.Decode(ansi, input, cuts, mode, loops, 5), expectedAnsi));
        EXPECT_TRUE(Same(capture.Decode(fourBytes, input, cuts, mode, loops, 7), expectedWide));
      }
    }
  }
}

// `text` (UTF-16) in the ICU converter `name`.
std::string Encode(const char* name, const std::u16string& text) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &error);
  EXPECT_TRUE(U_SUCCESS(error)) << name;
  std::string bytes(text.size() * 4 + 16, '\0');
  int32_t size = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                                 text.data(), static_cast<int32_t>(text.size()), &error);
  EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
  ucnv_close(converter);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

TEST(CvhostDecoders, MultiByteCodePagesDecodeWholeCharactersAcrossPieces) {
  struct Page {
    int number;
    const char* icuName;
    std::vector<std::u16string> repertoire;
  };
  const std::vector<Page> pages = {
      {31, "Shift_JIS", {u"a", u"Z", u"7", u" ", u"\r", u"\n", u"日", u"本", u"語", u"ｱ", u"　"}},
      {36,
       "gb18030",
       {u"a", u"Z", u"7", u" ", u"\r", u"\n", u"é", u"東", u"京", u"\U0001F642", u"\U0010FFFD"}}};
  std::mt19937 random(7);
  Capture capture;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.icuName);
    // A few hundred characters, and one long text that fills ICU's and the sink's blocks.
    for (std::size_t length : {0, 1, 2, 3, 17, 64, 255, 300, 120000}) {
      std::u16string text;
      for (std::size_t k = 0; k < length; ++k)
        text += page.repertoire[random() % page.repertoire.size()];
      std::string input = Encode(page.icuName, text);
      std::vector<std::size_t> cuts = RandomCuts(random, input.size());
      for (LineEnds mode : kModes) {
        std::string expected;
        for (std::size_t k = 0; k < text.size(); ++k) {
          std::uint32_t cp = text[k];
          if (cp >= 0xD800 && cp <= 0xDBFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++k] - 0xDC00);
          expected += Utf8Of(cp, mode);
        }
        for (DecoderLoops loops : AvailableLoops()) {
          SCOPED_TRACE("length " + std::to_string(length) + ", " + Name(mode) + ", " + Name(loops));
          EXPECT_TRUE(Same(capture.Decode(2, page.number, input, cuts, mode, loops, 3), expected));
        }
      }
    }
  }
}

TEST(CvhostDecoders, LongInputsCrossEveryInternalBoundary) {
  // Longer than a piece of the decoders (64 KiB) and than the sink's buffer (1 MiB), with a
  // surrogate pair straddling the first piece boundary of UTF-16 (unit 32768).
  std::mt19937 random(11);
  std::vector<std::uint16_t> units = RandomUnits(random, 700000);
  units[32767] = 0xD83D;
  units[32768] = 0xDE42;
  units[65535] = 0xD800;  // a high surrogate before a piece boundary, without its partner
  units[65536] = 'x';
  std::string utf16 = LittleEndian(units);
  std::string bytes = RandomBytes(random, 1500000);
  std::string valid = RandomValidUtf8(random, 1500000);
  Capture capture;
  for (LineEnds mode : kModes) {
    std::string expected16 = ReferenceUtf16(utf16, mode);
    std::string expected8 = ReferenceUtf8(bytes, mode);
    std::string expectedValid = ReferenceUtf8(valid, mode);
    std::vector<std::string> ansi = BytesOneByOne(27, mode);
    std::string expectedAnsi;
    for (char c : bytes)
      expectedAnsi += ansi[static_cast<std::uint8_t>(c)];
    for (DecoderLoops loops : AvailableLoops()) {
      SCOPED_TRACE(std::string(Name(mode)) + ", " + Name(loops));
      EXPECT_TRUE(Same(capture.Decode(1, 0, utf16, {}, mode, loops), expected16));
      EXPECT_TRUE(Same(capture.Decode(1, 0, utf16, {1, 200001}, mode, loops), expected16));
      EXPECT_TRUE(Same(capture.Decode(0, 0, bytes, {}, mode, loops), expected8));
      EXPECT_TRUE(Same(capture.Decode(0, 0, valid, {65535, 700001}, mode, loops), expectedValid));
      EXPECT_TRUE(Same(capture.Decode(2, 27, bytes, {}, mode, loops), expectedAnsi));
    }
  }
}

TEST(CvhostDecoders, TinySinkBuffersGiveTheSameOutput) {
  // Every write then drains or grows the buffer: nothing may be lost, doubled or reordered.
  std::mt19937 random(5);
  const std::string utf16 = LittleEndian(RandomUnits(random, 3000));
  const std::string bytes = RandomBytes(random, 5000);
  Capture capture;
  for (LineEnds mode : kModes) {
    const std::string expected16 = ReferenceUtf16(utf16, mode);
    const std::string expected8 = ReferenceUtf8(bytes, mode);
    for (std::size_t sinkBuffer : {0, 1, 3, 64}) {
      SCOPED_TRACE(std::string(Name(mode)) + ", a buffer of " + std::to_string(sinkBuffer));
      const DecoderLoops loops = cvhost::BestDecoderLoops();
      EXPECT_TRUE(
          Same(capture.Decode(1, 0, utf16, {7, 1001}, mode, loops, 0, sinkBuffer), expected16));
      EXPECT_TRUE(
          Same(capture.Decode(0, 0, bytes, {5, 2000}, mode, loops, 0, sinkBuffer), expected8));
    }
  }
}

}  // namespace
}  // namespace cvtest
