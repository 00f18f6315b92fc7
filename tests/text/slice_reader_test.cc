// The slice reader on its own, with a sink that records what it is handed: nothing at the end
// of the input, the text of a short input in one piece (a final odd byte of UTF-16 is no unit),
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
using plaintext::SliceSettings;

class RecordingSink final : public plaintext::SliceSink {
 public:
  void Text8(std::uint8_t* text, std::int32_t count) override {
    pieces.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count));
  }
  void Text16(std::uint16_t* text, std::int32_t count) override {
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
Outcome ReadOne(const std::string& input, const SliceSettings& settings) {
  cvstandin::MemoryStream stream(input);
  RecordingSink sink;
  const bool read = plaintext::ReadSlice(&stream, settings, plaintext::textBuffer, sink);
  return {read, sink.pieces, stream.Tell()};
}

SliceSettings With(Encoding encoding) {
  SliceSettings settings;
  settings.encoding = encoding;
  return settings;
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
      {"UTF-8 in one piece", "ab\r\ncd", Encoding::kUtf8, true, {"ab\r\ncd"}},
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
  EXPECT_EQ(outcome.pieces[0], input.substr(0, line));
  EXPECT_EQ(outcome.position, static_cast<long>(line));
}

// Shift-JIS text: a full slice that ends in a lead byte is cut before it, and the next slice
// starts with that character; one with no place to cut at all (every byte above 0x80) goes on
// with the next piece until the text reaches a whole character below 0x80.
TEST(SliceReader, CodePageSlicesEndAfterAWholeCharacter) {
  SliceSettings settings = With(Encoding::kCodePage);
  settings.codePageForm = plaintext::CodePageForm::kShiftJis;
  const std::size_t slice = plaintext::kSliceBytes;

  std::string leadAtEnd(slice - 1, 'a');
  leadAtEnd += "\x82\x40";
  Outcome outcome = ReadOne(leadAtEnd, settings);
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
