// Every character set that --charset selects, decoded by cvhost's text decoders as the name
// chooses them, against what an independent decoder makes of a sample of its repertoire
// (charset_samples.tsv, made with Python's codecs by make_charset_samples.py): one row per
// catalogue name and per usual name with a decoding of its own, each fed whole, split at an odd
// byte and a byte at a time. Then ill-formed input: the cases the catalogue has gone wrong on,
// and a sweep of every lead byte before bytes that end no character, which must never give a C1
// control.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "options/catalogue_names.h"
#include "tests/tools/code_points.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/exit_status.h"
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

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

struct Sample {
  std::string name;
  std::string input;
  std::string expected;  // UTF-8
  bool refused = false;
};

std::vector<Sample> ReadSamples() {
  std::ifstream file(CV_SOURCE_DIR "/tests/tools/charset_samples.tsv");
  std::vector<Sample> samples;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Sample sample;
    std::string input, expected;
    std::getline(fields, sample.name, '\t');
    std::getline(fields, input, '\t');
    std::getline(fields, expected, '\t');
    sample.input = FromHex(input);
    sample.refused = expected == "refused";
    if (!sample.refused) sample.expected = FromHex(expected);
    samples.push_back(sample);
  }
  return samples;
}

// The decoder that the text output uses for a run of the entry that `name` selects.
std::unique_ptr<cvhost::TextDecoder> DecoderFor(const std::string& name) {
  cvhost::CharsetLookup found = cvhost::LookUpCharset(name);
  if (!found.choice) {
    ADD_FAILURE() << name << " is not accepted: " << found.refusal;
    return nullptr;
  }
  const int index = found.choice->index;
  if (index == plaintext::kCharacterSetUtf8) return cvhost::MakeTextDecoder(0, 0);
  if (index == plaintext::kCharacterSetUtf16) return cvhost::MakeTextDecoder(1, 0);
  return cvhost::MakeTextDecoder(2, plaintext::ScriptAndCodePageForCharacterSet(index).codePage,
                                 found.choice->conversion);
}

// What `name`'s decoder writes for `input` given in pieces that end at `cuts`.
std::string Decode(const std::string& name, const std::string& input,
                   const std::vector<std::size_t>& cuts) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "(no temporary file)";
  {
    cvhost::OutputSink sink(CV_FILENO(file), "the capture");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    std::unique_ptr<cvhost::TextDecoder> decoder = DecoderFor(name);
    if (!decoder) return "(no decoder)";
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : input.size();
      decoder->Decode(reinterpret_cast<const std::uint8_t*>(input.data()) + from, to - from, out);
      from = to;
    }
    decoder->Finish(out);
    sink.Finish();
  }
  std::string output;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    output.append(buffer, n);
  std::fclose(file);
  return output;
}

std::string Decode(const std::string& name, const std::string& input) {
  return Decode(name, input, {});
}

// Equal outputs, or the first code point that differs and its position.
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::vector<std::uint32_t> got = CodePoints(actual), wanted = CodePoints(expected);
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
    ++at;
  auto shown = [at](const std::vector<std::uint32_t>& points) {
    if (at >= points.size()) return std::string("the end");
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(points[at]));
    return std::string(text);
  };
  return ::testing::AssertionFailure() << "character " << at << " is " << shown(got) << " where "
                                       << shown(wanted) << " was expected";
}

TEST(CharsetTable, EveryNameDecodesItsRepertoireAsAnIndependentDecoderDoes) {
  const std::vector<Sample> samples = ReadSamples();
  std::set<std::string> covered;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    covered.insert(sample.name);
    if (sample.refused) {
      try {
        Decode(sample.name, sample.input);
        ADD_FAILURE() << "decoded, but no converter should know it";
      } catch (const cvhost::ToolError& error) {
        EXPECT_EQ(error.Status(), cvhost::kExitUsage);
        EXPECT_NE(std::string(error.what()).find("no published table"), std::string::npos)
            << error.what();
      }
      continue;
    }
    EXPECT_TRUE(Same(Decode(sample.name, sample.input), sample.expected));
    // Split at an odd byte past the ASCII, and a byte at a time.
    EXPECT_TRUE(Same(Decode(sample.name, sample.input, {7}), sample.expected));
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < sample.input.size(); ++cut)
      everyByte.push_back(cut);
    EXPECT_TRUE(Same(Decode(sample.name, sample.input, everyByte), sample.expected));
  }
  // One row for each catalogue name.
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    EXPECT_EQ(covered.count(entry.name), 1u) << entry.name << " has no row in the samples";
  }
}

TEST(CharsetTable, IllFormedInputBecomesReplacementsNeverControls) {
  const std::string kFffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
    // 9C begins no GB2312 character; in GBK, 9C 79 is one.
    {"GB2312", "\x9c\x79", kFffd + "y"},
    {"gbk", "\x9c\x79\xd4\x87", "測試"},
    {"cp936", "\x80", "€"},
    {"GB18030", "\x9c\x79\x80", "測" + kFffd},
#if !defined(_WIN32)
    // Four bytes of GB18030 stand for U+0080, a character of its own there (Wine, which
    // decodes GB18030 with GBK, replaces each four-byte character).
    {"GB18030", std::string("\x81\x30\x81\x30", 4), "\xC2\x80"},
#endif
    {"Chinese Big 5",
     "\x80"
     "A",
     kFffd + "A"},
    {"KSC5601",
     "\x80"
     "A",
     kFffd + "A"},
    {"ShiftJIS", "\x81", kFffd},
    // Bytes a Windows code page leaves undefined.
    {"ANSI", "\x81\x8d\x8f\x90\x9d", kFffd + kFffd + kFffd + kFffd + kFffd},
    {"Windows Greek", "\xaa", kFffd},
    {"ASCII", "\x80\xff", kFffd + kFffd},
    // The PC code pages' 1A, 1C and 7F are ASCII, not exchanged.
    {"ASMOTransp", "\x1a\x1c\x7f", "\x1a\x1c\x7f"},
    {"Dos Latin 2", "\x1a\x1c\x7f", "\x1a\x1c\x7f"},
    // ISO 8859 has the C1 controls.
    {"iso-8859-1", "\x85\xe9", "\xC2\x85\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.name, c.input), c.expected);
  }

  // Each lead byte before bytes that end no character, in every multi-byte set.
  const std::string kEnds[] = {std::string(1, '\0'), "\n", " ", "\x7f", "\xff"};
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    const plaintext::CatalogueRow& row = plaintext::kCatalogue[entry.index];
    if (row.form == plaintext::CodePageForm::kSingleByte) continue;
    SCOPED_TRACE(entry.name);
    std::string input;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (const std::string& end : kEnds)
        input += static_cast<char>(lead) + end;
    }
    for (std::uint32_t cp : CodePoints(Decode(entry.name, input))) {
      EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << "U+" << std::hex << cp;
    }
  }
}

}  // namespace
}  // namespace cvtest
