// The slice reader on its own, with a sink that records the cleaned text it is handed: nothing at
// the end of the input, the text of a short input in one piece (a final odd byte of UTF-16 is no
// unit),
// a full slice cut after its last line end with the stream put back at the cut, and code-page
// slices that end after a whole character, cut or extended.
#include "text/slice_reader.h"

#include <string>
#include <vector>

#include "base/slice_size.h"
#include "base/text_buffer.h"
#include "gtest/gtest.h"
#include "host/standin/streams.h"

namespace {

using plaintext::Encoding;
using plaintext::SliceRules;

class RecordingSink final : public plaintext::CleanTextSink {
 public:
  void AppendText8(const std::uint8_t* text, std::int32_t count) override {
    pieces.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count));
  }
  void AppendText16(const std::uint16_t* text, std::int32_t count) override {
    pieces.emplace_back(reinterpret_cast<const char*>(text), 2 * static_cast<std::size_t>(count));
  }
  std::vector<std::string> pieces;
};

// Reads one slice of `input`; the pieces handed over, and where the stream was left.
struct Outcome {
  bool read;
  std::vector<std::string> pieces;
  long position;
};
Outcome ReadOne(const std::string& input, const SliceRules& rules) {
  cvstandin::MemoryStream stream(input);
  RecordingSink sink;
  plaintext::SliceCarry carry;
  const bool read = plaintext::ReadSlice(&stream, rules, plaintext::textBuffer, sink, carry);
  return {read, sink.pieces, stream.Tell()};
}

SliceRules With(Encoding encoding,
                plaintext::CodePageForm form = plaintext::CodePageForm::kSingleByte) {
  return plaintext::MakeSliceRules(encoding, false, plaintext::kTextControlMask, form,
                                   plaintext::ImportOptions());
}

// The rules an import builds carry its options into the cleaning of every piece: the removal and
// spaces-to-tab options, the Shift-JIS full-width space and the byte order of UTF-16.
TEST(SliceReader, RulesCleanEachPiece) {
  plaintext::ImportOptions options;
  options.removeLineEndReturns = true;
  options.spacesToTab = true;
  options.spacesToTabCount = 2;
  options.characterSet = plaintext::kCharacterSetShiftJis;
  const SliceRules codePage =
      plaintext::MakeSliceRules(Encoding::kCodePage, true, plaintext::kTextControlMask,
                                plaintext::CodePageForm::kShiftJis, options);
  EXPECT_FALSE(codePage.swapBytes);  // only UTF-16 has a byte order
  EXPECT_EQ(ReadOne("a\r\nb \x81\x40"
                    "c",
                    codePage)
                .pieces,
            std::vector<std::string>{"a b\tc"});

  options = plaintext::ImportOptions();
  const SliceRules bigEndian =
      plaintext::MakeSliceRules(Encoding::kUtf16, true, plaintext::kTextControlMask,
                                plaintext::CodePageForm::kSingleByte, options);
  EXPECT_EQ(ReadOne(std::string("\0a\0\r\0\n\x20\x28", 8), bigEndian).pieces,
            std::vector<std::string>{std::string("a\0\r\0\r\0", 6)});
}

TEST(SliceReader, ShortInputs) {
  const struct {
    const char* name;
    std::string input;
    Encoding encoding;
    bool read;
    std::vector<std::string> pieces;
  } cases[] = {
      {"empty", "", Encoding::kUtf8, false, {}},
      {"UTF-8 in one piece, cleaned", "ab\r\ncd\x01", Encoding::kUtf8, true, {"ab\rcd"}},
      {"code page in one piece", "x\x82\x40y", Encoding::kCodePage, true, {"x\x82\x40y"}},
      {"UTF-16 without its odd byte",
       std::string("a\0b\0c", 5),
       Encoding::kUtf16,
       true,
       {std::string("a\0b\0", 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = ReadOne(c.input, With(c.encoding));
    EXPECT_EQ(outcome.read, c.read);
    EXPECT_EQ(outcome.pieces, c.pieces);
    EXPECT_EQ(outcome.position, static_cast<long>(c.input.size()));
  }
}

// A full slice ends after its last line end, and the next slice starts right after it.
TEST(SliceReader, FullSliceIsCutAfterItsLastLineEnd) {
  const std::size_t line = plaintext::kSliceBytes / 2;
  std::string input(line - 1, 'a');
  input += '\n';
  input += std::string(plaintext::kSliceBytes, 'b');
  const Outcome outcome = ReadOne(input, With(Encoding::kUtf8));
  ASSERT_TRUE(outcome.read);
  ASSERT_EQ(outcome.pieces.size(), 1u);
  std::string cleaned = input.substr(0, line);
  cleaned.back() = '\r';
  EXPECT_EQ(outcome.pieces[0], cleaned);
  EXPECT_EQ(outcome.position, static_cast<long>(line));
}

// Shift-JIS text: a full slice that ends in a lead byte is cut before it (after its last line
// end when it has one), and the next slice starts there; one with no place to cut at all (every
// byte above 0x80) goes on with the next piece until the text reaches a whole character below
// 0x80.
TEST(SliceReader, CodePageSlicesEndAfterAWholeCharacter) {
  const SliceRules settings = With(Encoding::kCodePage, plaintext::CodePageForm::kShiftJis);
  const std::size_t slice = plaintext::kSliceBytes;

  std::string afterLineEnd = "ab\ncd" + std::string(slice - 7, 'a');
  afterLineEnd += "\x82\x40";
  Outcome outcome = ReadOne(afterLineEnd, settings);
  ASSERT_TRUE(outcome.read);
  EXPECT_EQ(outcome.pieces, std::vector<std::string>{"ab\r"});
  EXPECT_EQ(outcome.position, 3);

  std::string leadAtEnd(slice - 1, 'a');
  leadAtEnd += "\x82\x40";
  outcome = ReadOne(leadAtEnd, settings);
  ASSERT_TRUE(outcome.read);
  EXPECT_EQ(outcome.pieces, std::vector<std::string>{leadAtEnd.substr(0, slice - 1)});
  EXPECT_EQ(outcome.position, static_cast<long>(slice - 1));

  std::string noCut(slice, '\x82');
  std::string rest(11, 'b');
  rest[0] = '\x82';
  noCut += rest;
  outcome = ReadOne(noCut, settings);
  ASSERT_TRUE(outcome.read);
  EXPECT_EQ(outcome.pieces, (std::vector<std::string>{noCut.substr(0, slice), rest}));
  EXPECT_EQ(outcome.position, static_cast<long>(noCut.size()));
}

}  // namespace
