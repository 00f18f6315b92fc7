// Encoding selection: the byte-order mark decides and is skipped, the character-set option may
// override the encoding but never the bytes skipped, fewer than two bytes are never overridden,
// and a stream that cannot be positioned fails the selection.
#include <string>
#include <vector>

#include "base/import_options.h"
#include "base/text_buffer.h"
#include "gtest/gtest.h"
#include "host/standin/streams.h"
#include "tests/support/module_harness.h"
#include "text/encoding_selection.h"

namespace {

using plaintext::Encoding;
using plaintext::EncodingChoice;
using plaintext::ImportOptions;
using plaintext::Platform;

constexpr int kAnsi = plaintext::kCharacterSetAnsi;
constexpr int kUtf16 = plaintext::kCharacterSetUtf16;
constexpr int kUtf8 = plaintext::kCharacterSetUtf8;
constexpr int kShiftJis = plaintext::kCharacterSetShiftJis;

struct Case {
  std::string start;
  int characterSet;
  Platform platform;
  Encoding encoding;
  bool swap;
  long skipped;
};

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(EncodingSelection, MarkThenCharacterSet) {
  const Case cases[] = {
      {"\xFF\xFE", kAnsi, Platform::kPc, Encoding::kUtf16, false, 2},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       kAnsi, Platform::kPc, Encoding::kUtf16, false, 2},
      {std::string("\xFE\xFF\0a", 4), kAnsi, Platform::kPc, Encoding::kUtf16, true, 2},
      {"\xEF\xBB\xBFx", kAnsi, Platform::kPc, Encoding::kUtf8, false, 3},
      {"\xEF\xBB", kAnsi, Platform::kPc, Encoding::kCodePage, false, 0},
      {"\xFF\xFF", kAnsi, Platform::kPc, Encoding::kCodePage, false, 0},
      {"abc", kAnsi, Platform::kPc, Encoding::kCodePage, false, 0},
      {"", kAnsi, Platform::kPc, Encoding::kCodePage, false, 0},
      {"\xFF\xFE", kAnsi, Platform::kMacintosh, Encoding::kUtf16, false, 2},
      {"\xFE\xFF", kShiftJis, Platform::kPc, Encoding::kUtf16, true, 2},
      {"ab", kUtf16, Platform::kPc, Encoding::kUtf16, false, 0},
      {"ab", kUtf16, Platform::kMactel, Encoding::kUtf16, false, 0},
      {"ab", kUtf16, Platform::kMacintosh, Encoding::kUtf16, true, 0},
      {"\xEF\xBB\xBF"
       "ab",
       kUtf16, Platform::kPc, Encoding::kUtf16, false, 3},
      {"\xFF\xFE"
       "ab",
       kUtf8, Platform::kPc, Encoding::kUtf8, false, 2},
      {"\xFE\xFF"
       "ab",
       kUtf8, Platform::kMacintosh, Encoding::kUtf8, false, 2},
      {"ab", kUtf8, Platform::kPc, Encoding::kUtf8, false, 0},
      {"a", kUtf16, Platform::kMacintosh, Encoding::kCodePage, false, 0},
      {"a", kUtf8, Platform::kPc, Encoding::kCodePage, false, 0},
      {"", kUtf16, Platform::kPc, Encoding::kCodePage, false, 0},
  };
  for (const Case& c : cases) {
    // A stream that gives one byte per read shows the same mark.
    for (const unsigned maxRead : {0u, 1u}) {
      SCOPED_TRACE("start " + cvtest::Escape(c.start) + " charset " +
                   std::to_string(c.characterSet) + " platform " +
                   std::to_string(static_cast<int>(c.platform)) + " max read " +
                   std::to_string(maxRead));
      cvstandin::StreamScript script;
      script.maxRead = maxRead;
      cvstandin::ScriptedStream stream(Bytes(c.start), script);
      ImportOptions options;
      options.characterSet = c.characterSet;
      options.platform = c.platform;
      EncodingChoice choice;
      ASSERT_TRUE(plaintext::SelectEncoding(&stream, options, plaintext::textBuffer, choice));
      EXPECT_EQ(choice.encoding, c.encoding);
      EXPECT_EQ(choice.swapBytes, c.swap);
      EXPECT_EQ(stream.Tell(), c.skipped);
    }
  }
}

// What neither the mark nor the options decide stays as it came in.
TEST(EncodingSelection, UndecidedChoiceStays) {
  cvstandin::MemoryStream stream(std::string("plain"));
  const ImportOptions options;
  EncodingChoice choice{Encoding::kUtf16, true};
  ASSERT_TRUE(plaintext::SelectEncoding(&stream, options, plaintext::textBuffer, choice));
  EXPECT_EQ(choice.encoding, Encoding::kUtf16);
  EXPECT_TRUE(choice.swapBytes);
  EXPECT_EQ(stream.Tell(), 0);
}

// A stream that cannot be put at its start fails before anything is read; one that cannot be
// put after its mark fails after the mark was read.
TEST(EncodingSelection, SeekFailures) {
  const struct {
    int failSeekAt;
    Encoding encoding;
    bool swap;
    int reads;
  } cases[] = {{1, Encoding::kCodePage, false, 0}, {2, Encoding::kUtf16, true, 1}};
  const ImportOptions options;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seek " << c.failSeekAt << " fails");
    cvstandin::StreamScript script;
    script.failSeekAt = c.failSeekAt;
    cvstandin::ScriptedStream stream(Bytes(std::string("\xFE\xFF\0a", 4)), script);
    EncodingChoice choice;
    EXPECT_FALSE(plaintext::SelectEncoding(&stream, options, plaintext::textBuffer, choice));
    EXPECT_EQ(choice.encoding, c.encoding);
    EXPECT_EQ(choice.swapBytes, c.swap);
    EXPECT_EQ(stream.ReadCalls(), c.reads);
  }
}

}  // namespace
