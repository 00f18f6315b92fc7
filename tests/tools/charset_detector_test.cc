// The charset detector: a table of samples per character set (detect_samples.tsv, made by
// scripts/make-detect-model from translated messages the model was not made from), short ones
// among them, each of which must be detected as a set that decodes it to the same text; the
// sets that give the same text, where the prior names one; the rules before any scoring; and
// the sample that a large input gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/import_options.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/decode/single_byte_tables.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/detect/charset_detector.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/output_sink.h"

namespace cvtest {
namespace {

using cvhost::CharsetDetection;
using cvhost::DetectCharset;
using cvhost::DetectionRule;
using cvhost::PlatformHint;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

int IndexOf(const std::string& name) {
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (name == entry.name) return entry.index;
  }
  return -1;
}

// Appends what a sink writes to a string.
class StringWriter : public cvhost::BlockWriter {
 public:
  explicit StringWriter(std::string& text) : text_(text) {}
  void WriteBlock(const char* data, std::size_t size) override { text_.append(data, size); }

 private:
  std::string& text_;
};

// `bytes` as the text output decodes them when catalogue entry `index` is chosen.
std::string DecodeAs(int index, const std::vector<std::uint8_t>& bytes) {
  const plaintext::CatalogueRow& row = plaintext::kCatalogue[index];
  const int encoding = index == plaintext::kCharacterSetUtf16  ? 1
                       : index == plaintext::kCharacterSetUtf8 ? 0
                                                               : 2;
  std::unique_ptr<cvhost::TextDecoder> decoder =
      cvhost::MakeTextDecoder(encoding, row.codePage, &row.conversion);
  std::string text;
  StringWriter writer(text);
  {
    cvhost::OutputSink sink(writer, "the text");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    decoder->Decode(bytes.data(), bytes.size(), out);
    decoder->Finish(out);
    sink.Finish();
  }
  return text;
}

CharsetDetection Detect(const std::vector<std::uint8_t>& bytes,
                        PlatformHint hint = PlatformHint::kPc) {
  return DetectCharset(bytes, hint);
}

struct Sample {
  std::string set, language, package, kind;
  std::vector<std::uint8_t> bytes;
};

std::vector<Sample> ReadSamples() {
  std::ifstream file(CV_SOURCE_DIR "/tests/tools/detect_samples.tsv");
  std::vector<Sample> samples;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Sample sample;
    std::string hex;
    std::getline(fields, sample.set, '\t');
    std::getline(fields, sample.language, '\t');
    std::getline(fields, sample.package, '\t');
    std::getline(fields, sample.kind, '\t');
    std::getline(fields, hex, '\t');
    sample.bytes = FromHex(hex);
    samples.push_back(sample);
  }
  return samples;
}

TEST(CharsetDetection, EverySampleReadsAsItsSetDoes) {
  const std::vector<Sample> samples = ReadSamples();
  ASSERT_GT(samples.size(), 100u);
  int shortOnes = 0;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.set + " " + sample.language + " " + sample.kind + " (" + sample.package +
                 ", " + std::to_string(sample.bytes.size()) + " bytes)");
    shortOnes += sample.kind == "short";
    const CharsetDetection detection = Detect(sample.bytes);
    const int index = IndexOf(sample.set);
    if (index < 0) {
      // A set the catalogue lacks: named, and read as ANSI.
      EXPECT_EQ(detection.rule, DetectionRule::kLacking);
      EXPECT_EQ(detection.lacking, sample.set);
      EXPECT_EQ(detection.index, plaintext::kCharacterSetAnsi);
      continue;
    }
    EXPECT_NE(detection.rule, DetectionRule::kLacking) << detection.lacking;
    EXPECT_EQ(DecodeAs(detection.index, sample.bytes), DecodeAs(index, sample.bytes))
        << "detected " << cvhost::DescribeDetection(detection);
  }
  EXPECT_GT(shortOnes, 40);
}

// Where two sets give the same text the prior names one: the more usual kind, and on a PC a
// Windows set before a Macintosh one (on a Macintosh the other way round).
TEST(CharsetDetection, SetsThatGiveTheSameTextAreNamedByThePrior) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    PlatformHint hint;
    int expected;
  };
  const std::string german =
      "F\xfcr gr\xf6\xdf"
      "ere Dateien m\xfcssen Sie \xe4ndern.\n";
  const std::string russian =
      "\xed\xe5 \xf3\xe4\xe0\xeb\xee\xf1\xfc \xee\xf2\xea\xf0\xfb\xf2\xfc \xf4\xe0\xe9\xeb, "
      "\xef\xee\xe2\xf2\xee\xf0\xe8\xf2\xe5 \xef\xee\xef\xfb\xf2\xea\xf3 \xef\xee\xe7\xe6\xe5.\n";
  const std::vector<Case> cases = {
      // Code pages 1250 and 1252 and ISO 8859-2 agree on the German letters: ANSI.
      {"German in code page 1250", Bytes(german), PlatformHint::kPc, 0},
      // Windows EE, Croatian and Romanian are Windows CE's code page.
      {"Polish in code page 1250",
       Bytes("Wyb\xf3r \xbf\xf3\xb3tej \xb3\xf3"
             "d\xbci nast\xb9pi\xb3 "
             "pomy\x9clnie, a \x9cwiat si\xea cieszy.\n"),
       PlatformHint::kPc, 11},
      // Small Russian letters but ya are at the same bytes in code page 1251 and Macintosh
      // Cyrillic: the platform names the set.
      {"Russian that code page 1251 and Macintosh Cyrillic read alike", Bytes(russian),
       PlatformHint::kPc, 16},
      {"the same on a Macintosh", Bytes(russian), PlatformHint::kMacintosh, 14},
      // GB2312 text is GB18030 text too, which reads more.
      {"Chinese in GB2312",
       Bytes("\xce\xde\xb7\xa8\xb4\xf2\xbf\xaa\xce\xc4\xbc\xfe\xa3\xac\xc7\xeb"
             "\xd6\xd8\xca\xd4\xa1\xa3\n"),
       PlatformHint::kPc, 8},
      // Shift-JIS text without the platform's extensions.
      {"Japanese in Shift-JIS",
       Bytes("\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf"
             "\x82\xdc\x82\xb9\x82\xf1\x81\x42\n"),
       PlatformHint::kPc, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CharsetDetection detection = Detect(c.bytes, c.hint);
    EXPECT_EQ(detection.rule, DetectionRule::kScored) << cvhost::DescribeDetection(detection);
    EXPECT_EQ(detection.index, c.expected) << cvhost::DescribeDetection(detection);
  }
  // The platform tips text that only the platform tells apart: French in Macintosh Roman
  // bytes that code page 1252 reads otherwise is Macintosh Roman on either.
  const std::vector<std::uint8_t> mac = Bytes(
      "Le fichier a \x8et\x8e supprim\x8e par l'\x8e"
      "diteur, d\x8ej\x88 ferm\x8e.\n");
  EXPECT_EQ(Detect(mac, PlatformHint::kPc).index, 23);
  EXPECT_EQ(Detect(mac, PlatformHint::kMacintosh).index, 23);
}

// The rules before any scoring, in their order: the mark; well-formed UTF-8 all through; UTF-16
// (and UTF-32) without a mark by its zero bytes, which the UTF-8 rule takes for ASCII; ASCII.
TEST(CharsetDetection, RulesDecideBeforeAnyScore) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DetectionRule rule;
    int index;
    bool bigEndian;
    const char* lacking;
  };
  const std::vector<Case> cases = {
      {"empty", {}, DetectionRule::kEmpty, 0, false, ""},
      {"UTF-8 mark",
       Bytes("\xef\xbb\xbf"
             "abc"),
       DetectionRule::kByteOrderMark, 2, false, ""},
      {"UTF-16 little-endian mark",
       Bytes(std::string("\xff\xfe"
                         "a\0",
                         4)),
       DetectionRule::kByteOrderMark, 1, false, ""},
      {"UTF-16 big-endian mark", Bytes(std::string("\xfe\xff\0a", 4)),
       DetectionRule::kByteOrderMark, 1, true, ""},
      // The reader reads FF FE as UTF-16's mark, whatever follows.
      {"UTF-32's mark, which begins with UTF-16's", Bytes(std::string("\xff\xfe\0\0a\0\0\0", 8)),
       DetectionRule::kByteOrderMark, 1, false, ""},
      {"a mark before text that is no UTF-8", Bytes("\xef\xbb\xbf\xe9t\xe9"),
       DetectionRule::kByteOrderMark, 2, false, ""},
      {"UTF-32 without a mark", Bytes(std::string("a\0\0\0b\0\0\0\xe9\0\0\0\n\0\0\0", 16)),
       DetectionRule::kLacking, 0, false, "UTF-32"},
      {"UTF-16 little-endian without a mark",
       Bytes(std::string("H\0e\0l\0l\0\xe9\0 \0w\0o\0r\0l\0d\0\n\0", 24)), DetectionRule::kUtf16, 1,
       false, ""},
      // No byte from 0x80: the UTF-8 rule sees ASCII and dropped controls.
      {"UTF-16 little-endian Cyrillic without a mark",
       Bytes(std::string("\x3f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\r\0\n\0", 16)),
       DetectionRule::kUtf16, 1, false, ""},
      {"UTF-16 big-endian Japanese without a mark (zeros only at line ends)",
       Bytes(std::string("\x30\x42\x30\x44\x65\xe5\x67\x2c\x8a\x9e\0\n\x30\x46\x30\x48\0\n", 18)),
       DetectionRule::kUtf16, 1, true, ""},
      {"ASCII", Bytes("plain text\r\n"), DetectionRule::kAscii, 20, false, ""},
      {"ASCII and controls", Bytes("plain\x01 text\x1b\r\n"), DetectionRule::kAscii, 20, false, ""},
      {"ISO-2022-JP, 7-bit with escapes", Bytes("\x1b$B$3$s$K$A$O\x1b(B\n"),
       DetectionRule::kLacking, 0, false, "ISO-2022-JP"},
      {"UTF-8", Bytes("caf\xc3\xa9 cr\xc3\xa8me\n"), DetectionRule::kUtf8, 2, false, ""},
      // The reader drops the form feed before the text is decoded: what is left is UTF-8.
      {"UTF-8 with a control inside a sequence", Bytes("caf\xc3\x0c\xa9 na\xc3\xafve\n"),
       DetectionRule::kUtf8, 2, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CharsetDetection detection = Detect(c.bytes);
    EXPECT_EQ(detection.rule, c.rule) << cvhost::DescribeDetection(detection);
    EXPECT_EQ(detection.index, c.index);
    EXPECT_EQ(detection.bigEndian, c.bigEndian);
    EXPECT_EQ(detection.lacking, c.lacking);
  }
  // UTF-8 that the end cuts is not well-formed: it is scored, and says where it goes wrong.
  const CharsetDetection cut = Detect(Bytes("caf\xc3\xa9 cr\xc3\xa8me \xe2\x82"));
  EXPECT_NE(cut.rule, DetectionRule::kUtf8);
  EXPECT_EQ(cut.firstIllFormed, 13u);
}

TEST(CharsetDetection, NothingClearlyAheadReadsAsAnsiAndNamesTheCloseOnes) {
  // Random bytes are no text of any set.
  std::vector<std::uint8_t> noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    state = state * 1103515245 + 12345;
    noise.push_back(static_cast<std::uint8_t>(0x20 + (state >> 16) % 0xE0));
  }
  CharsetDetection detection = Detect(noise);
  EXPECT_EQ(detection.rule, DetectionRule::kUndecided);
  EXPECT_EQ(detection.index, plaintext::kCharacterSetAnsi);
  EXPECT_FALSE(detection.close.empty());
  // One letter that half a dozen sets read as some letter says too little.
  detection = Detect(Bytes("Name: Jos\xe9\n"));
  EXPECT_EQ(DecodeAs(detection.index, Bytes("Jos\xe9")), "Jos\xc3\xa9")
      << cvhost::DescribeDetection(detection);
}

// An input of bytes that repeat `pattern`, which records where it is read.
struct PatternInput {
  std::string pattern;
  unsigned long long size;
  std::vector<std::pair<unsigned long long, std::size_t>> reads;
  unsigned long long failAt = ~0ull;  // reads from here on fail

  cvhost::DetectionInput Input() {
    cvhost::DetectionInput input;
    input.size = size;
    input.name = "pattern";
    // Reads come back short, a few bytes at a time.
    input.readAt = [this](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
      if (at >= failAt) return std::size_t{0};
      const std::size_t n = std::min<std::size_t>(count, 7000);
      reads.emplace_back(at, n);
      for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<std::uint8_t>(pattern[(at + i) % pattern.size()]);
      return n;
    };
    return input;
  }
  bool Read(unsigned long long at) const {
    return std::any_of(reads.begin(), reads.end(), [at](const auto& read) {
      return read.first <= at && at < read.first + read.second;
    });
  }
};

// Text that is not UTF-8 is sampled in four windows spread over it; UTF-8 is judged on all of
// the input, wherever the byte that decides is.
TEST(CharsetDetection, ALargeInputIsSampledInFourWindowsAndJudgedWholeForUtf8) {
  const unsigned long long size = 10'000'000;
  PatternInput cyrillic{"\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! ", size, {}};
  const CharsetDetection detection = DetectCharset(cyrillic.Input(), PlatformHint::kPc);
  EXPECT_EQ(detection.rule, DetectionRule::kScored);
  EXPECT_EQ(detection.index, 16) << cvhost::DescribeDetection(detection);
  // The windows spread evenly, the last one ending at the input's end; each starts at an even
  // offset, where UTF-16 text has a unit's first byte. Nothing between them is read.
  const unsigned long long starts[] = {0, 3311488, 6622976, size - cvhost::kDetectionWindow};
  for (unsigned long long start : starts) {
    EXPECT_EQ(start % 2, 0u);
    EXPECT_TRUE(cyrillic.Read(start)) << start;
    EXPECT_TRUE(cyrillic.Read(start + cvhost::kDetectionWindow - 1)) << start;
  }
  EXPECT_FALSE(cyrillic.Read(cvhost::kDetectionWindow));
  EXPECT_FALSE(cyrillic.Read(size / 2));

  // UTF-8 beyond the windows alone, and text whose one ill-formed byte is where no window
  // reads: the whole input decides.
  struct Case {
    const char* what;
    unsigned long long at;
    std::string bytes;
    DetectionRule rule;
  };
  const std::vector<Case> cases = {
      {"UTF-8 between the windows", 1'000'000, "caf\xc3\xa9", DetectionRule::kUtf8},
      {"an ill-formed byte between the windows", 1'000'000, "caf\xe9 ", DetectionRule::kScored},
      {"ASCII all through", 0, "", DetectionRule::kAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text(2'000'000, ' ');
    for (std::size_t i = 0; i < text.size(); i += 100)
      text.replace(i, 10, "des mots\r\n");
    text.replace(c.at, c.bytes.size(), c.bytes);
    if (c.rule == DetectionRule::kScored) {
      // Text that reads as ANSI in the windows too.
      for (std::size_t i = 50; i < text.size(); i += 100)
        text.replace(i, 6, "\xe9t\xe9 \xe0 ");
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const CharsetDetection found = Detect(bytes);
    EXPECT_EQ(found.rule, c.rule) << cvhost::DescribeDetection(found);
  }

  // An input that cannot be read through is an error of the file.
  PatternInput failing{"caf\xc3\xa9 ", size, {}, 5'000'000};
  try {
    DetectCharset(failing.Input(), PlatformHint::kPc);
    ADD_FAILURE() << "no error";
  } catch (const cvhost::ToolError& error) {
    EXPECT_EQ(error.Status(), cvhost::kExitFile);
    EXPECT_NE(std::string(error.what()).find("cannot read pattern to choose its charset"),
              std::string::npos)
        << error.what();
  }
}

// Everything a detection says, to compare two.
std::string Everything(const CharsetDetection& d) {
  std::string out = std::to_string(static_cast<int>(d.rule)) + " " + std::to_string(d.index) + " " +
                    cvhost::DescribeDetection(d) + " " + d.lacking + " " +
                    (d.bigEndian ? "big" : "little") + " " + cvhost::FormatConfidence(d.confidence);
  for (const cvhost::CloseCandidate& close : d.close)
    out += " " + std::to_string(close.index) + ":" + cvhost::FormatConfidence(close.confidence);
  return out + " first " + (d.firstIllFormed ? std::to_string(*d.firstIllFormed) : "none");
}

// An import whose head is ASCII alone starts before the choice and makes it at its first byte
// from 0x80, from the input after the ASCII it has seen: the answer is the one of the whole
// input, from whatever offset the known ASCII ends at, for every kind of text that may follow.
TEST(CharsetDetection, AfterKnownAsciiTheAnswerIsTheWholeInputs) {
  std::string ascii;
  for (int line = 0; ascii.size() < 300'000; ++line)
    ascii += "line " + std::to_string(line) + " of words\twith a tab and path\\to~x\r\n";
  auto repeat = [](const std::string& text, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
      out += text;
    return out;
  };
  const std::string utf8 = repeat("caf\xc3\xa9 na\xc3\xafve \xd0\xbf\xd1\x80\xd0\xb8\r\n", 20000);
  const std::string cp1252 = repeat("caf\xe9 na\xefve \x93quoted\x94 \x96 fin\r\n", 20000);
  // "Не удалось открыть файл" in KOI8-R, and "ファイルを開けません" in Shift-JIS.
  const std::string koi8 = repeat(
      "\xee\xc5 \xd5\xc4\xc1\xcc\xcf\xd3\xd8 \xcf\xd4\xcb\xd2\xd9\xd4\xd8 \xc6\xc1\xca\xcc\r\n",
      20000);
  const std::string shiftJis =
      repeat("\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\r\n",
             20000);
  struct Case {
    const char* what;
    std::size_t at;  // where the ASCII ends
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"ASCII all through", ascii.size(), ""},
      {"ISO-2022-JP's escape far in", 200'000, "\x1b$B\x46\x7c\x1b(B plain\r\n"},
      {"UTF-8", 100'000, utf8},
      {"UTF-8 at the head's end", cvhost::kDetectionWindow, utf8},
      {"UTF-8 after the window", cvhost::kDetectionWindow + 1, utf8},
      {"UTF-8 with one byte amiss", 100'000, utf8 + "\xff" + utf8},
      {"UTF-8 cut at the end", 100'000, utf8 + "\xe2\x82"},
      {"UTF-8 with a dropped control inside a sequence", 100'000, repeat("caf\xc3\x0c\xa9 ", 5000)},
      {"Windows-1252", 100'000, cp1252},
      {"KOI8-R", 70'000, koi8},
      {"Shift-JIS", 100'000, shiftJis},
      {"one byte from 0x80", 100'000, "\x80 and ASCII again\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = ascii.substr(0, c.at) + c.rest + ascii.substr(0, 50'000);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ASSERT_TRUE(cvhost::HeadLeavesDetectionOpen({bytes.data(), cvhost::kDetectionWindow}));
    const std::string whole = Everything(Detect(bytes));
    for (unsigned long long from : {0ull, 1ull, 65536ull, static_cast<unsigned long long>(c.at)}) {
      cvhost::DetectionInput input;
      input.size = bytes.size();
      input.name = "the text";
      input.readAt = [&bytes](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, buffer);
        return n;
      };
      EXPECT_EQ(Everything(DetectCharset(input, PlatformHint::kPc, from)), whole) << from;
    }
  }
}

// What leaves the detection to an import: a head of ASCII alone without UTF-16's or UTF-32's
// zero bytes.
TEST(CharsetDetection, AHeadOfAsciiAloneLeavesTheDetectionOpen) {
  std::string ascii;
  while (ascii.size() < cvhost::kDetectionWindow)
    ascii += "plain words\r\n";
  ascii.resize(cvhost::kDetectionWindow);
  std::string high = ascii;
  high.back() = '\x80';
  std::string zeros = ascii;  // a few NUL bytes are no pattern
  zeros[100] = zeros[2001] = zeros[3000] = '\0';
  std::string utf16, utf32;
  for (char c : ascii) {
    utf16 += std::string{c, '\0'};
    utf32 += std::string{c, '\0', '\0', '\0'};
  }
  utf16.resize(ascii.size());
  utf32.resize(ascii.size());
  const std::vector<std::pair<std::string, bool>> cases = {
      {ascii, true}, {zeros, true}, {high, false}, {utf16, false}, {utf32, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::uint8_t> bytes(cases[i].first.begin(), cases[i].first.end());
    EXPECT_EQ(cvhost::HeadLeavesDetectionOpen(bytes), cases[i].second) << i;
  }
}

// Every candidate has its table in this build, so both host programs decode each alike.
TEST(CharsetDetection, EveryCandidateHasItsTable) {
  const std::vector<cvhost::DetectionCandidate> candidates = cvhost::DetectionCandidates();
  EXPECT_GT(candidates.size(), 30u);
  for (const cvhost::DetectionCandidate& candidate : candidates)
    EXPECT_TRUE(candidate.decodable) << candidate.name;
}

// What the detection scores is what the text output writes: the text output's table of every
// single-byte catalogue set (from the system's converters where they come first) is the build's
// table that the detection decodes with, byte for byte; but on Windows, whose code page 1255 has
// U+05BA (Hebrew holam haser for vav) at CA, which Perl's Encode, ICU and the C library's iconv
// leave undefined: the text output writes it, the detection counts it as undefined.
TEST(CharsetDetection, TheTextOutputDecodesAsTheDetectionsTables) {
  int compared = 0;
  for (int index = 0; index < plaintext::kCharacterSetCount; ++index) {
    const cvhost::SingleByteTable* table = cvhost::SingleByteTableOfRow(index);
    if (table == nullptr) continue;
    SCOPED_TRACE(plaintext::kCatalogue[index].names[0].name);
    cvhost::ByteEntries entries;
    ASSERT_TRUE(cvhost::FillByteTable(plaintext::kCatalogue[index].conversion, entries));
    for (unsigned b = 0; b < 256; ++b) {
#ifdef _WIN32
      if (index == 43 && b == 0xCA) {
        EXPECT_EQ(entries[b].codePoints[0], 0x5BAu);
        EXPECT_EQ(table->codePoints[b][0], 0xFFFDu);
        continue;
      }
#endif
      const std::uint32_t second = entries[b].count > 1 ? entries[b].codePoints[1] : 0;
      EXPECT_EQ(entries[b].codePoints[0], table->codePoints[b][0]) << "byte " << b;
      EXPECT_EQ(second, table->codePoints[b][1]) << "byte " << b;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 35);
}

}  // namespace
}  // namespace cvtest
