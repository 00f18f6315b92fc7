// Tests of the plain-text recognition of a sample (CanRead's core).
#include "text/recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hostside/reference/reference_recognition.h"

namespace plaintext {
namespace {

using namespace std::string_literals;

// Classifies a copy of `bytes` with the reader's masks.
bool Classify(const std::string& bytes) {
  std::vector<std::uint8_t> sample(bytes.begin(), bytes.end());
  return IsPlainTextSample(sample.data(), sample.size(), kTextControlMask, kToleratedControlMask);
}

std::string Letters(std::size_t n) {
  std::string text(n, 'x');
  for (std::size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// The DSC header line prefix, written out byte for byte.
const std::string kHeader = "\x25\x21\x50\x53\x2d\x41\x64\x6f\x62\x65\x2d";

struct Case {
  const char* name;
  std::string bytes;
  bool expected;
};

TEST(RecognitionTest, Samples) {
  const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n 10\r\n0.0\r\n";
  const std::vector<Case> cases = {
      {"empty", "", false},
      // Byte-order marks settle the answer before any statistics.
      {"FF FE alone", "\xff\xfe", true},
      {"FE FF alone", "\xfe\xff", true},
      {"EF BB BF alone", "\xef\xbb\xbf", true},
      {"EF BB is no mark, and EF is one neutral token", "\xef\xbb", true},
      {"FF FE before refused bytes", "\xff\xfe\x01\x08\x02"s, true},
      {"FE FF before refused bytes", "\xfe\xff\x01\x08\x02"s, true},
      {"EF BB BF before refused bytes", "\xef\xbb\xbf\x01\x08"s, true},
      {"EF BB then a refused byte", "\xef\xbb\x01"s, false},
      {"FE FE is no mark", "\xfe\xfe\x01"s, false},
      {"FF FE after the first byte is no mark", "a\xff\xfe\x01"s, false},
      {"BOM before a DXF header", "\xef\xbb\xbf" + dxf, true},
      // Refused values anywhere in the sample.
      {"0x01 early in long text", "ab\x01" + Letters(60000), false},
      {"0x08 deep in long text", Letters(65000) + "\x08" + Letters(535), false},
      {"refused value as the very last byte", Letters(65535) + "\x18", false},
      {"refused value in a short tail", Letters(17) + "\x1e", false},
      // UTF-16 without a mark: NUL bytes are neutral and end the string tests.
      {"UTF-16LE letters", "H\0e\0l\0l\0o\0\r\0\n\0"s, true},
      {"UTF-16LE DXF header",
       "0\0\n\0S\0E\0C\0T\0I\0O\0N\0\n\0002\0\n\0H\0E\0A\0D\0E\0R\0\n\0009\0\n\0"s, true},
      {"UTF-16BE DXF header",
       "\0000\0\n\0S\0E\0C\0T\0I\0O\0N\0\n\0002\0\n\0H\0E\0A\0D\0E\0R\0\n\0009\0\n"s, true},
      // The string tests stop at the first NUL.
      {"NUL before a PostScript header", "abc\0"s + kHeader + "3.0\n%%BoundingBox: 0 0 1 1\n",
       true},
      {"NUL between header and bounding box", kHeader + "3.0\n\0%%BoundingBox: 0 0 1 1\n"s, true},
      {"NUL before a DXF header", "\0"s + dxf, true},
      {"NUL right after the DXF opening", "0\nSECTION\n2\nHEADER\n9\0more"s, false},
      // PostScript.
      {"header then bounding box", kHeader + "3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n", false},
      {"header without bounding box", kHeader + "3.0\n%%Pages: 1\nshowpage\n", true},
      {"bounding box before the header", "%%BoundingBox: 0 0 1 1\n" + kHeader + "3.0\n", true},
      {"header not at the start", "garbage line\n  " + kHeader + "2.0\n%%BoundingBox: 0 0 1 1\n",
       false},
      {"bounding box right after the 11 header bytes", kHeader + "%%BoundingBox:\n", false},
      {"bounding box colon as the last byte", kHeader + "3.0\n%%BoundingBox:", true},
      {"bounding box in lower case", kHeader + "3.0\n%%boundingbox: 0 0 1 1\n", true},
      {"bounding box without colon", kHeader + "3.0\n%%BoundingBox 0 0 1 1\n", true},
      {"prefix without its closing hyphen", kHeader.substr(0, 10) + "3.0\n%%BoundingBox: 0\n",
       true},
      {"prefix with its keyword in lower case", "%!PS-\x61\x64\x6f\x62\x65-3.0\n%%BoundingBox: 0\n",
       true},
      {"bounding box only", "%%BoundingBox: 0 0 1 1\n", true},
      // DXF.
      {"DXF header, right-aligned group codes", dxf, false},
      {"DXF header, plain LF lines", "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n", false},
      {"DXF header, tabs and leading line ends", "\r\n\t0\tSECTION  2 HEADER\t9 x", false},
      {"DXF header, section in lower case", "  0\r\nsection\r\n  2\r\nHEADER\r\n  9\r\n$X\r\n",
       true},
      {"DXF comment group first",
       "999\r\nwritten by hand\r\n  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$X\r\n", true},
      {"fifth token 9 as the very last byte", "0\nSECTION\n2\nHEADER\n9", true},
      {"fifth token 9 and one more byte", "0\nSECTION\n2\nHEADER\n9\n", false},
      {"fifth token longer than 9", "0\nSECTION\n2\nHEADER\n90\n", true},
      {"first token longer than 0", "00\nSECTION\n2\nHEADER\n9\n", true},
      {"entities section", "0\nSECTION\n2\nENTITIES\n0\n", true},
      {"only four tokens", "0\nSECTION\n2\nHEADER\n", true},
      {"only spaces and line ends", "   \r\n\n\r  \n\n ", true},
      {"one byte", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Classify(c.bytes), c.expected);
    // The fuzzers' reference agrees on every case.
    EXPECT_EQ(testing::ReferenceIsPlainText({c.bytes.begin(), c.bytes.end()}), c.expected)
        << "reference";
  }
}

enum class ControlClass { kNeutral, kCounted, kRefused };

ControlClass ExpectedClass(int value) {
  static const std::vector<int> counted = {3,  6,  7,  11, 12, 14, 15, 17,
                                           19, 20, 21, 23, 26, 27, 29, 31};
  static const std::vector<int> refused = {1, 2, 4, 5, 8, 16, 18, 22, 24, 25, 30};
  if (std::find(counted.begin(), counted.end(), value) != counted.end()) {
    return ControlClass::kCounted;
  }
  if (std::find(refused.begin(), refused.end(), value) != refused.end()) {
    return ControlClass::kRefused;
  }
  return ControlClass::kNeutral;
}

// Every byte value, both in the word-at-a-time part of a long sample and in the short tail:
// refused values refuse a long sample, counted ones tip a 9-byte sample over 10 %, and
// neutral ones do neither.
TEST(RecognitionTest, EveryByteValueHasItsControlClass) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const ControlClass expected = ExpectedClass(value);
    const char byte = static_cast<char>(value);
    for (std::size_t position : {std::size_t{3}, std::size_t{500}, std::size_t{1003}}) {
      std::string longSample = Letters(1005);
      longSample[position] = byte;
      EXPECT_EQ(Classify(longSample), expected != ControlClass::kRefused) << position;
    }
    for (std::size_t position : {std::size_t{0}, std::size_t{4}, std::size_t{8}}) {
      std::string shortSample = Letters(9);
      shortSample[position] = byte;
      EXPECT_EQ(Classify(shortSample), expected == ControlClass::kNeutral) << position;
    }
  }
}

struct ShareCase {
  std::size_t length;
  std::vector<std::size_t> formFeeds;
  bool expected;
};

TEST(RecognitionTest, CountedShareOfTenPercentPasses) {
  const std::vector<ShareCase> cases = {
      {10, {3}, true},       // exactly 10.0 %
      {10, {9}, true},       // counted before the last byte is overwritten
      {10, {0, 9}, false},   // 20 %
      {19, {2, 17}, false},  // about 10.5 %
      {20, {1, 18}, true},   // exactly 10.0 %, across word and tail
      {9, {8}, false},       // about 11.1 %
      {1, {0}, false},       // 100 %
  };
  for (const ShareCase& c : cases) {
    std::string sample = Letters(c.length);
    for (std::size_t position : c.formFeeds)
      sample[position] = '\f';
    EXPECT_EQ(Classify(sample), c.expected) << c.length << " bytes, " << c.formFeeds.size();
    EXPECT_EQ(testing::ReferenceIsPlainText({sample.begin(), sample.end()}), c.expected)
        << "reference, " << c.length << " bytes";
  }

  // Every counted value, interleaved with tab, LF and CR, at 10.0 % and just above.
  const std::string counted = "\x03\x06\x07\x0b\x0c\x0e\x0f\x11\x13\x14\x15\x17\x1a\x1b\x1d\x1f";
  std::string atLimit;
  for (std::size_t i = 0; i < 1000; ++i) {
    atLimit += (i % 10 == 5) ? counted[(i / 10) % counted.size()] : "ab\t\n\rcdefg"[i % 10];
  }
  EXPECT_TRUE(Classify(atLimit));
  atLimit[6] = '\x1f';
  EXPECT_FALSE(Classify(atLimit));
}

// Only the n bytes of the sample count; the buffer behind them is not looked at.
TEST(RecognitionTest, BytesBehindTheSampleTakeNoPart) {
  std::vector<std::uint8_t> buffer(kSampleSize + 64, 'a');
  std::fill(buffer.begin() + kSampleSize, buffer.end(), 0x01);
  EXPECT_TRUE(
      IsPlainTextSample(buffer.data(), kSampleSize, kTextControlMask, kToleratedControlMask));

  std::vector<std::uint8_t> shorter(40, 'a');
  shorter[37] = 0x08;
  EXPECT_TRUE(IsPlainTextSample(shorter.data(), 37, kTextControlMask, kToleratedControlMask));
  EXPECT_FALSE(IsPlainTextSample(shorter.data(), 38, kTextControlMask, kToleratedControlMask));

  // Two bytes of a three-byte mark are no mark: the string tests run and cut the sample.
  std::vector<std::uint8_t> partialMark = {0xef, 0xbb, 0xbf};
  EXPECT_TRUE(IsPlainTextSample(partialMark.data(), 2, kTextControlMask, kToleratedControlMask));
  EXPECT_EQ(partialMark, (std::vector<std::uint8_t>{0xef, 0x00, 0xbf}));
}

// The last byte is overwritten only once the statistics have passed.
TEST(RecognitionTest, LastByteIsOverwrittenOnlyForTheStringTests) {
  struct BufferCase {
    std::string bytes;
    bool expected;
    bool overwritten;
  };
  const std::vector<BufferCase> cases = {
      {"\xff\xfe", true, false},
      {"\xef\xbb\xbf"
       "abc",
       true, false},
      {"abc\x01", false, false},
      {"\x0c\x0c"
       "abc",
       false, false},
      {"abcz", true, true},
      {"0\nSECTION\n2\nHEADER\n9\nz", false, true},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<std::uint8_t> sample(c.bytes.begin(), c.bytes.end());
    const std::vector<std::uint8_t> before = sample;
    EXPECT_EQ(
        IsPlainTextSample(sample.data(), sample.size(), kTextControlMask, kToleratedControlMask),
        c.expected);
    std::vector<std::uint8_t> after = before;
    if (c.overwritten && !after.empty()) after.back() = 0;
    EXPECT_EQ(sample, after);
  }
}

// The classes come from the masks the caller passes.
TEST(RecognitionTest, ClassesFollowTheGivenMasks) {
  std::vector<std::uint8_t> sample = {'a', '\t', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  const std::size_t n = sample.size();
  // Tab as text: neutral.
  EXPECT_TRUE(IsPlainTextSample(sample.data(), n, 1u << 9, 0));
  sample.back() = 'j';
  // Tab neither text nor tolerated: refused.
  EXPECT_FALSE(IsPlainTextSample(sample.data(), n, 0, 0));
  // Tab tolerated: counted, 1 in 11 passes, 1 in 9 does not.
  EXPECT_TRUE(IsPlainTextSample(sample.data(), n, 0, 1u << 9));
  EXPECT_FALSE(IsPlainTextSample(sample.data(), 9, 0, 1u << 9));
  // 28 and NUL are never controls, whatever the masks say.
  std::vector<std::uint8_t> fileSeparator = {'a', 28, 0, 'b'};
  EXPECT_TRUE(IsPlainTextSample(fileSeparator.data(), 4, 0, 0));
}

}  // namespace
}  // namespace plaintext
