// An input of more than 4 GiB, generated as it is read: the import goes through every slice,
// each child story's run covers its text from position 0, the stories one after the other are
// exactly the cleaned input, and every seek the reader makes lands where it should, also past
// 2^31 and 2^32 bytes. The input is never held in memory, on either side.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/standin/control.h"
#include "host/stream.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

constexpr std::uint64_t kSlice = plaintext::kSliceBytes;

// Lines of kLineLength bytes: a ten-digit line number, text, CR LF. With the default options
// each cleans to the same line with CR alone.
constexpr char kLineText[] = " text of a generated input past 4 GiB: caf\xE9, na\xEFve.";
constexpr std::uint64_t kLineLength = 10 + sizeof kLineText - 1 + 2;
constexpr std::uint64_t kCleanLineLength = kLineLength - 1;

// The content of a generated input, a line at a time; the lines stored are the input's
// (`clean` false) or the cleaned ones.
class Lines {
 public:
  explicit Lines(bool clean) : length_(clean ? kCleanLineLength : kLineLength) {
    std::memcpy(line_ + 10, kLineText, sizeof kLineText - 1);
    line_[length_ - (clean ? 1 : 2)] = '\r';
    line_[length_ - 1] = clean ? '\r' : '\n';
    Number(0);
  }

  // Copies bytes [position, position + count) of the content into `out`.
  void Copy(std::uint64_t position, unsigned char* out, std::uint64_t count) {
    while (count > 0) {
      const std::uint64_t line = position / length_;
      const std::uint64_t offset = position % length_;
      if (line != number_) Number(line);
      const std::uint64_t n = std::min(count, length_ - offset);
      std::memcpy(out, line_ + offset, n);
      out += n;
      position += n;
      count -= n;
    }
  }

 private:
  void Number(std::uint64_t line) {
    if (line == number_ + 1) {
      // The next line: count up in place.
      for (int i = 9; i >= 0 && ++line_[i] > '9'; --i)
        line_[i] = '0';
    } else {
      std::uint64_t rest = line;
      for (int i = 9; i >= 0; --i, rest /= 10)
        line_[i] = static_cast<char>('0' + rest % 10);
    }
    number_ = line;
  }

  std::uint64_t length_;
  std::uint64_t number_ = static_cast<std::uint64_t>(-2);
  char line_[kLineLength];
};

// A read stream over the generated input of `size` bytes. It checks each seek: absolute, and
// back from where the last read ended by less than one slice (or to the start).
class GeneratedStream : public CVStream {
 public:
  explicit GeneratedStream(std::uint64_t size) : size_(size), lines_(false) {}

  int Read(void* buffer, unsigned count) override {
    if (position_ >= size_) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(count, size_ - position_);
    lines_.Copy(position_, static_cast<unsigned char*>(buffer), n);
    position_ += n;
    return static_cast<int>(n);
  }

  int Seek(long offset, CVSeekFromWhere origin) override {
    const std::uint64_t target = static_cast<std::uint64_t>(offset);
    const bool back = offset >= 0 && target <= position_ && position_ - target < kSlice;
    if (origin != kCVSeekFromStart || (!back && offset != 0)) ++badSeeks;
    if (offset < 0) return 1;
    position_ = target;
    if (target > maxSeek) maxSeek = target;
    if (target > 0x80000000ull) ++seeksPast2G;
    if (target > 0x100000000ull) ++seeksPast4G;
    return 0;
  }

  long Tell() override { return static_cast<long>(position_); }

  int badSeeks = 0;
  int seeksPast2G = 0;
  int seeksPast4G = 0;
  std::uint64_t maxSeek = 0;

 private:
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  Lines lines_;
};

using HugeInput = cvtest::ReaderTest;

// Imports `linesCount` generated lines and a piece of one more, without its line end; checks every
// story against the cleaned input and counts the seeks past 2 GiB and 4 GiB.
struct Seeks {
  int past2G = 0;
  int past4G = 0;
  std::uint64_t furthest = 0;
};

void ImportGenerated(CVReader* reader, std::uint64_t linesCount, Seeks& seeks) {
  constexpr std::uint64_t kTail = 17;
  const std::uint64_t size = linesCount * kLineLength + kTail;
  const std::uint64_t cleanSize = linesCount * kCleanLineLength + kTail;

  GeneratedStream stream(size);
  Lines cleaned(true);
  cvstandin::ResetMemoryPeak();
  const unsigned long base = cvstandin::GetMemoryStats().liveBytes;
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  reader->Init(&stream, nullptr);

  std::uint64_t stories = 0;
  std::uint64_t delivered = 0;
  std::uint64_t mismatches = 0;
  std::string expected;
  while (Element* element = reader->GetNextElement()) {
    if (element->GetElementType() == kCVElementChildStory) {
      const std::string text = cvtest::StoryText(element);
      ASSERT_FALSE(text.empty()) << "story " << stories;
      ASSERT_LE(text.size(), kSlice);
      // One run from position 0 to the story's last byte.
      const std::string runs = cvtest::DumpElement(element, false);
      const std::string run = "run(0," + std::to_string(text.size() - 1) + ")";
      EXPECT_NE(runs.find(run), std::string::npos) << "story " << stories << ": " << runs;
      // The text, compared with the cleaned input at the same place.
      expected.resize(text.size());
      if (delivered + text.size() <= cleanSize) {
        cleaned.Copy(delivered, reinterpret_cast<unsigned char*>(expected.data()), text.size());
        if (text != expected && ++mismatches <= 3) {
          ADD_FAILURE() << "story " << stories << " at " << delivered << " differs";
        }
      }
      delivered += text.size();
      ++stories;
    }
    delete element;
  }
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 0);
  reader->Reset();
  const unsigned long peak = cvstandin::GetMemoryStats().peakBytes - base;

  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(delivered, cleanSize);
  // Each slice holds at most one slice of input and gives up less than a line to the next.
  EXPECT_GE(stories, (size + kSlice - 1) / kSlice);
  EXPECT_LE(stories, size / (kSlice - kLineLength) + 1);
  EXPECT_EQ(stream.badSeeks, 0);
  EXPECT_LT(peak, 3 * kSlice);
  seeks = {stream.seeksPast2G, stream.seeksPast4G, stream.maxSeek};
  std::cout << "[ huge     ] " << size << " bytes in " << stories << " stories, "
            << stream.seeksPast2G << " seeks past 2 GiB, " << stream.seeksPast4G
            << " past 4 GiB, peak " << peak << " bytes\n";
}

TEST_F(HugeInput, EverySliceOfMoreThanFourGiB) {
  if (sizeof(long) < 8) GTEST_SKIP() << "stream positions are 32-bit here";
  Seeks seeks;
  // Whole lines up to just past 4 GiB.
  ImportGenerated(reader, (std::uint64_t{1} << 32) / kLineLength + 20000, seeks);
  EXPECT_GT(seeks.past2G, 0);
  EXPECT_GT(seeks.past4G, 0);
}

// Where stream positions are 32-bit, inputs up to 2 GiB are read correctly: an input that ends
// a few bytes short of 2^31 goes through every slice. (With 64-bit positions the test above
// covers these sizes.)
TEST_F(HugeInput, EverySliceUpToTheLimitOfThirtyTwoBitPositions) {
  if (sizeof(long) >= 8) GTEST_SKIP() << "covered by the input of more than 4 GiB";
  Seeks seeks;
  const std::uint64_t lines = ((std::uint64_t{1} << 31) - 1 - 17) / kLineLength;
  ImportGenerated(reader, lines, seeks);
  // The last slices were cut and sought back to just below the limit.
  EXPECT_GT(seeks.furthest, (std::uint64_t{1} << 31) - 2 * kSlice);
}

}  // namespace
