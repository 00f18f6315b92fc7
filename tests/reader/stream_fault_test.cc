// Input streams that misbehave, as a matrix of read sizes by inputs: a stream that delivers its
// bytes in pieces of any size imports exactly as one that delivers them whole; one that ends
// early, with 0 or with -1, gives the document of the bytes it delivered; a read answering -1
// part-way ends that read as 0 would; a seek or tell that fails fails the import with null and
// error code 4 after a true prefix of the document, or makes CanRead answer false. No cell loops
// (each import is bounded in calls) and none reads outside a buffer (the sanitizer build checks
// that).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/standin/streams.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvtest::ImportOutcome;
using cvtest::ImportRequest;

constexpr std::size_t kSlice = plaintext::kSliceBytes;
constexpr std::size_t kSample = 65536;
constexpr unsigned kSliceReads = static_cast<unsigned>(kSlice);
constexpr unsigned kReadSizes[] = {
    1, 2, 3, 7, 13, 71, 4095, 4096, 4097, kSliceReads - 1, kSliceReads, kSliceReads + 1};

std::string Repeat(const std::string& piece, std::size_t atLeast, std::string text = "") {
  while (text.size() < atLeast)
    text += piece;
  return text;
}

std::string Utf16Le(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct Input {
  const char* name;
  std::string bytes;
  std::size_t stories;  // child stories of the import
  int cuts;             // slices cut short, each with a Tell and a Seek back to the cut
};

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = {
      {"crlf", Repeat("a line of text\tand  more\r\n\r\n", 2 * kSlice + kSlice / 100), 3, 2},
      // The second slice ends at a line end and is taken whole, without a look past it.
      {"utf16_mark",
       Repeat(Utf16Le("UTF-16 line\r\n") + std::string("\x2D\x4E\x3D\xD8\x00\xDE", 6),
              2 * kSlice + kSlice / 100, "\xFF\xFE"),
       3, 1},
      {"utf8_mark",
       Repeat("ligne \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\r\n", 2 * kSlice + kSlice / 100,
              "\xEF\xBB\xBF"),
       3, 2},
      // No place to cut: the first slice is taken whole and extended in pieces while it ends
      // inside a character.
      {"code_page_no_cut", Repeat("\xE9\xFF\x81", 2 * kSlice + kSlice / 100), 2, 0},
      {"short", "a short file\r\nof two lines\r\n", 1, 0},
  };
  return inputs;
}

class StreamFaults : public cvtest::ReaderTest {
 protected:
  ImportOutcome Import(const std::string& input, const cvstandin::StreamScript& script = {}) {
    ImportRequest request;
    request.input = input;
    request.script = script;
    request.textInDump = false;
    request.getPublication = false;
    // Two calls per slice at most, and a few for the publication, parent story and end.
    request.maxCalls = static_cast<int>(2 * (input.size() / kSlice) + 8);
    ++cells;
    return cvtest::RunImport(reader, request);
  }

  struct Answer {
    bool text;
    long position;
  };
  Answer CanRead(const std::string& input, const cvstandin::StreamScript& script) {
    cvstandin::ScriptedStream stream(std::vector<unsigned char>(input.begin(), input.end()),
                                     script);
    ++cells;
    const bool text = reader->CanRead(&stream);
    return {text, stream.Tell()};
  }

  int cells = 0;

  // The import failed with code 4 after handing over a true prefix of the sound document.
  void ExpectFailure(const ImportOutcome& outcome, const ImportOutcome& sound) {
    EXPECT_EQ(outcome.errorCode, 4);
    const std::string last = "null err=4\n";
    ASSERT_GE(outcome.dump.size(), last.size()) << outcome.dump;
    EXPECT_EQ(outcome.dump.substr(outcome.dump.size() - last.size()), last);
    const std::size_t delivered = outcome.dump.size() - last.size();
    EXPECT_EQ(sound.dump.compare(0, delivered, outcome.dump, 0, delivered), 0) << outcome.dump;
    ASSERT_LE(outcome.stories.size(), sound.stories.size());
    for (std::size_t i = 0; i < outcome.stories.size(); ++i)
      EXPECT_TRUE(outcome.stories[i] == sound.stories[i]) << "story " << i;
    EXPECT_EQ(LiveBlocks(), 0u);
  }

  void ExpectSame(const ImportOutcome& outcome, const ImportOutcome& sound) {
    EXPECT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(outcome.dump, sound.dump);
    EXPECT_TRUE(outcome.stories == sound.stories) << "stories differ";
    EXPECT_EQ(LiveBlocks(), 0u);
  }
};

TEST_F(StreamFaults, ReadSizesByInputs) {
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    const std::string& bytes = input.bytes;
    const ImportOutcome sound = Import(bytes);
    ASSERT_EQ(sound.errorCode, 0);
    ASSERT_EQ(sound.stories.size(), input.stories);
    // Init seeks twice, to the start and past the mark.
    const int seeks = 2 + input.cuts;
    const bool soundText = CanRead(bytes, {}).text;
    ASSERT_TRUE(soundText);

    for (unsigned size : kReadSizes) {
      SCOPED_TRACE("read size " + std::to_string(size));
      cvstandin::StreamScript script;
      script.maxRead = size;
      ExpectSame(Import(bytes, script), sound);
      const Answer answer = CanRead(bytes, script);
      EXPECT_EQ(answer.text, soundText);
      EXPECT_EQ(answer.position, 0);
      // A stream that answers -1 at its end is read as one that answers 0.
      script.endResult = -1;
      ExpectSame(Import(bytes, script), sound);
      EXPECT_EQ(CanRead(bytes, script).text, soundText);
      script.endResult = 0;

      // A read that answers -1 part-way is taken as one that gives nothing: that read ends
      // there, as a 0 would, and no error is reported.
      const long reads = static_cast<long>(bytes.size() / size);
      for (long k : {1L, 2L, 3L, reads / 3, 2 * reads / 3}) {
        if (k < 1 || k > reads) continue;
        SCOPED_TRACE("read " + std::to_string(k) + " answers -1");
        script.failReadAt = static_cast<int>(k);
        script.failedReadResult = 0;
        const ImportOutcome nothingRead = Import(bytes, script);
        ASSERT_EQ(nothingRead.errorCode, 0);
        script.failedReadResult = -1;
        ExpectSame(Import(bytes, script), nothingRead);
      }
      // A failure planned after the last read changes nothing.
      script.failReadAt = static_cast<int>(2 * reads + 50);
      ExpectSame(Import(bytes, script), sound);

      // Recognition judges the bytes read before a read that answers -1.
      const long sampleReads = static_cast<long>(std::min(bytes.size(), kSample) / size);
      for (long k : {1L, 2L, sampleReads / 2}) {
        if (k < 1 || k > sampleReads) continue;
        script.failReadAt = static_cast<int>(k);
        const std::string before = bytes.substr(0, static_cast<std::size_t>(k - 1) * size);
        EXPECT_EQ(CanRead(bytes, script).text, !before.empty() && CanRead(before, {}).text)
            << "read " << k << " answers -1";
      }
      script.failReadAt = 0;

      for (int k = 1; k <= seeks + 1; ++k) {
        SCOPED_TRACE("seek " + std::to_string(k) + " fails");
        script.failSeekAt = k;
        if (k <= seeks) {
          ExpectFailure(Import(bytes, script), sound);
        } else {
          ExpectSame(Import(bytes, script), sound);
        }
        if (k <= 2) {
          EXPECT_FALSE(CanRead(bytes, script).text);
        }
      }
      script.failSeekAt = 0;

      script.failTell = true;
      if (input.cuts > 0) {
        ExpectFailure(Import(bytes, script), sound);
      } else {
        ExpectSame(Import(bytes, script), sound);
      }
      EXPECT_EQ(CanRead(bytes, script).text, soundText);
    }
  }
  RecordProperty("cells", cells);
  std::cout << "[ cells    ] " << cells << " imports and recognitions\n";
}

// A stream that reports its end early, with 0 or -1, gives the document of the bytes before
// that point, as a file of just those bytes would, with no error; with short reads as with
// whole ones.
TEST_F(StreamFaults, EarlyEndIsAShorterDocument) {
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    const std::string& bytes = input.bytes;
    for (std::size_t end :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{20},
          kSlice - 1, kSlice, kSlice + 1, kSlice + 3, 2 * kSlice + 2, bytes.size() - 1}) {
      if (end >= bytes.size()) continue;
      SCOPED_TRACE("end at " + std::to_string(end));
      const ImportOutcome truncated = Import(bytes.substr(0, end));
      ASSERT_EQ(truncated.errorCode, 0);
      for (unsigned size : {0u, 7u, 4096u, 524289u}) {
        for (int endResult : {0, -1}) {
          cvstandin::StreamScript script;
          script.maxRead = size;
          script.endAt = static_cast<long>(end);
          script.endResult = endResult;
          ExpectSame(Import(bytes, script), truncated);
        }
      }
    }
  }
  RecordProperty("cells", cells);
  std::cout << "[ cells    ] " << cells << " imports\n";
}

}  // namespace
