// Positions and runs of the delivered child stories: one run per slice from 0 to the last byte
// or 16-bit unit, bytes or units for UTF-16 as the host asked, and the edge cases of slices
// with no text.
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/standin/control.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvtest::ImportOutcome;
using cvtest::ImportRequest;

const char kHead[] =
    "pub0 pub(platform=-,quotes=-,second=-,valign=0)\n"
    "begin\npub(platform=507,quotes=1,second=1,valign=0)\nbegin\nparent(info=-)\n";

using Positions = cvtest::ReaderTest;

TEST_F(Positions, OneRunPerSlice) {
  const std::string utf16le(
      "\xFF\xFE"
      "a\0\r\0\n\0b\0",
      10);
  const std::string utf16be("\xFE\xFF\0a\0\r\0\n\0bc", 11);  // odd final byte ignored
  const struct {
    const char* name;
    std::string input;
    bool units;
    std::string child;  // the delivered child story line
  } cases[] = {
      {"8-bit: bytes", "ab\r\ncd", false,
       "child(\"ab\\rcd\"){runs{run(0,4){attrs(enc=2,uni=0,ws=0,cp=27,dict=-)}}}"},
      {"8-bit: units asked for, bytes counted", "ab\r\ncd", true,
       "child(\"ab\\rcd\"){runs{run(0,4){attrs(enc=2,uni=0,ws=0,cp=27,dict=-)}}}"},
      {"UTF-8 mark skipped", "\xEF\xBB\xBFh\xC3\xA9", false,
       "child(\"h\\xC3\\xA9\"){runs{run(0,2){attrs(enc=0,uni=1,ws=0,cp=27,dict=-)}}}"},
      {"UTF-16: bytes", utf16le, false,
       "child(\"a\\x00\\r\\x00b\\x00\"){runs{run(0,5){attrs(enc=1,uni=1,ws=0,cp=27,dict=-)}}}"},
      {"UTF-16: units", utf16le, true,
       "child(\"a\\x00\\r\\x00b\\x00\"){runs{run(0,2){attrs(enc=1,uni=1,ws=0,cp=27,dict=-)}}}"},
      {"UTF-16 big-endian, odd final byte", utf16be, true,
       "child(\"a\\x00\\r\\x00b\\x00\"){runs{run(0,2){attrs(enc=1,uni=1,ws=0,cp=27,dict=-)}}}"},
      {"nothing left after cleaning: no run list", "\x01\x02\x7f", false,
       "child(\"\\x7F\"){runs{run(0,0){attrs(enc=2,uni=0,ws=0,cp=27,dict=-)}}}"},
      {"only dropped controls", "\x01\x02", false, "child(\"\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRequest request;
    request.input = c.input;
    request.positionsInUnits = c.units;
    const ImportOutcome outcome = cvtest::RunImport(reader, request);
    EXPECT_EQ(outcome.dump,
              std::string(kHead) + "begin\n" + c.child + "\nend\nend\nend\nnull err=0\n");
  }
}

// Positions count from 0 in every child story; a mark with nothing behind it makes no story.
TEST_F(Positions, EverySliceStartsAtZeroAndEmptyReadsMakeNoStory) {
  std::string lines;
  while (lines.size() < 600000)
    lines += "0123456789\n";
  ImportRequest request;
  request.input = lines;
  request.textInDump = false;
  const ImportOutcome outcome = cvtest::RunImport(reader, request);
  ASSERT_EQ(outcome.stories.size(), 2u);
  EXPECT_NE(outcome.dump.find("child(#" + std::to_string(outcome.stories[1].size()) +
                              "){runs{run(0," + std::to_string(outcome.stories[1].size() - 1)),
            std::string::npos);

  for (const char* mark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
    request.input = mark;
    const ImportOutcome empty = cvtest::RunImport(reader, request);
    EXPECT_TRUE(empty.stories.empty()) << empty.dump;
    EXPECT_EQ(empty.errorCode, 0);
  }
}

// A code-page slice with no place to cut is extended in 32 KiB pieces while it ends in a byte
// above 0x80; all of it is one child story with one run.
TEST_F(Positions, CodePageSliceWithoutCutIsExtended) {
  const struct {
    const char* name;
    unsigned char high;
    std::size_t stories;
  } cases[] = {{"ends in 0xC4: extended", 0xC4, 1}, {"ends in 0x80: not extended", 0x80, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input(plaintext::kSliceBytes + plaintext::kExtraPieceBytes,
                      static_cast<char>(c.high));
    input += std::string(99, static_cast<char>(c.high)) + "a";
    ImportRequest request;
    request.input = input;
    request.textInDump = false;
    const ImportOutcome outcome = cvtest::RunImport(reader, request);
    EXPECT_EQ(outcome.text, input);
    ASSERT_EQ(outcome.stories.size(), c.stories);
    const std::size_t first = outcome.stories[0].size();
    EXPECT_NE(outcome.dump.find("run(0," + std::to_string(first - 1) + ")"), std::string::npos);
  }
}

}  // namespace
