// The transfer-bytes store in memory and the memory read stream over a store.
#include <algorithm>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "host/standin/control.h"
#include "host/stream.h"

namespace {

using cvstandin::FailureMode;

class TransferBytes : public testing::Test {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    live = cvstandin::GetMemoryStats().liveBlocks;
  }
  void TearDown() override { cvstandin::ResetFramework(); }

  unsigned long LiveBlocks() const { return cvstandin::GetMemoryStats().liveBlocks - live; }
  static unsigned long Calls() { return cvstandin::GetMemoryStats().calls; }

  unsigned long live = 0;
};

std::string Stored(const CVMemXferBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// Everything a stream delivers from its current position on.
std::string ReadRest(CVStream& stream, unsigned chunk = 4) {
  std::string text;
  char buffer[64];
  for (int n; (n = stream.Read(buffer, chunk)) > 0;)
    text.append(buffer, n);
  return text;
}

TEST_F(TransferBytes, WritesFollowOneAnother) {
  {
    CVMemXferBytes bytes;
    EXPECT_EQ(bytes.GetSize(), 0u);
    EXPECT_EQ(bytes.Write("", 0), 0u);
    EXPECT_EQ(LiveBlocks(), 0u);  // nothing stored, nothing allocated
    EXPECT_EQ(bytes.Write("abc", 3), 3u);
    EXPECT_EQ(bytes.Write("defg", 4), 4u);
    EXPECT_EQ(Stored(bytes), "abcdefg");
    EXPECT_EQ(bytes.Tell(), 7);
    EXPECT_EQ(bytes.GetStreamState(), 0);
    EXPECT_EQ(bytes.Flush(), 0);

    char buffer[8] = {};
    EXPECT_EQ(bytes.Read(buffer, 8), 0u);  // at the end
    ASSERT_EQ(bytes.Seek(2, kCVSeekFromStart), 0);
    EXPECT_EQ(bytes.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    ASSERT_EQ(bytes.Seek(-1, kCVSeekFromEnd), 0);
    EXPECT_EQ(bytes.Read(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 'g');
    EXPECT_NE(bytes.Seek(-8, kCVSeekFromCurrent), 0);
    EXPECT_EQ(bytes.Tell(), 7);  // a refused seek leaves the position

    // A write in the middle overwrites; SetEndOfStream cuts at the position.
    ASSERT_EQ(bytes.Seek(1, kCVSeekFromStart), 0);
    EXPECT_EQ(bytes.Write("XY", 2), 2u);
    EXPECT_EQ(bytes.SetEndOfStream(), 0);
    EXPECT_EQ(Stored(bytes), "aXY");
    // Beyond the end, a write leaves zero bytes in the gap.
    ASSERT_EQ(bytes.Seek(5, kCVSeekFromStart), 0);
    EXPECT_EQ(bytes.Write("z", 1), 1u);
    EXPECT_EQ(Stored(bytes), std::string("aXY\0\0z", 6));
    EXPECT_EQ(LiveBlocks(), 1u);
  }
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(TransferBytes, FirstWriteTakesWhatItNeedsAndGrowthIsGeometric) {
  CVMemXferBytes bytes;
  const std::string slice(100000, 's');
  const unsigned long liveBytes = cvstandin::GetMemoryStats().liveBytes;
  unsigned long calls = Calls();
  ASSERT_EQ(bytes.Write(slice.data(), slice.size()), slice.size());
  EXPECT_EQ(Calls() - calls, 1u);
  const unsigned long taken = cvstandin::GetMemoryStats().liveBytes - liveBytes;
  // A large store is sized in 64 KiB steps (plus the service's block header).
  EXPECT_GE(taken, slice.size());
  EXPECT_LE(taken, (slice.size() + 65535) / 65536 * 65536 + 64);

  // Ten thousand one-byte writes cost a handful of allocations, and only one block stays.
  calls = Calls();
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(bytes.Write("t", 1), 1u) << i;
  EXPECT_LE(Calls() - calls, 2u);
  CVMemXferBytes small;
  calls = Calls();
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(small.Write("u", 1), 1u) << i;
  EXPECT_LE(Calls() - calls, 14u);
  EXPECT_EQ(LiveBlocks(), 2u);
  EXPECT_EQ(Stored(bytes), slice + std::string(10000, 't'));
  EXPECT_EQ(Stored(small), std::string(10000, 'u'));
}

// A large store grows in place where the heap can, by about a quarter at a time: appending a
// slice's worth and an extension's worth in pieces leaves it holding little more than its bytes,
// as a store growing by doubling would not (a story of a slice and one piece would take two
// slices), in a handful of allocation calls.
TEST_F(TransferBytes, LargeStoreGrowsByAQuarter) {
  CVMemXferBytes bytes;
  std::string expected;
  const unsigned long liveBytes = cvstandin::GetMemoryStats().liveBytes;
  const unsigned long calls = Calls();
  for (int piece = 0; piece < 17; ++piece) {
    const std::string text(32768, static_cast<char>('a' + piece));
    ASSERT_EQ(bytes.Write(text.data(), text.size()), text.size()) << piece;
    expected += text;
    const unsigned long taken = cvstandin::GetMemoryStats().liveBytes - liveBytes;
    EXPECT_LE(taken, expected.size() + expected.size() / 4 + 65536 + 64) << piece;
  }
  EXPECT_LE(Calls() - calls, 12u);
  EXPECT_EQ(LiveBlocks(), 1u);
  EXPECT_TRUE(Stored(bytes) == expected);
}

// A write of bytes that lie in the store itself, when it makes the store grow (and perhaps move).
TEST_F(TransferBytes, WriteOfItsOwnBytesThatMakesItGrow) {
  CVMemXferBytes bytes;
  const std::string text(100000, 'x');
  ASSERT_EQ(bytes.Write(text.data(), text.size()), text.size());
  for (int round = 0; round < 4; ++round) {
    const std::string before = Stored(bytes);
    const unsigned n = static_cast<unsigned>(bytes.GetSize());
    ASSERT_EQ(bytes.Write(bytes.GetData(), n), n) << round;
    EXPECT_TRUE(Stored(bytes) == before + before) << round;
  }
}

TEST_F(TransferBytes, WriteWithoutMemoryStoresNothing) {
  CVMemXferBytes bytes;
  cvstandin::FailAllocation(1, FailureMode::kTransient);
  EXPECT_EQ(bytes.Write("abc", 3), 0u);
  EXPECT_NE(bytes.GetStreamState(), 0);
  EXPECT_EQ(bytes.GetSize(), 0u);
  EXPECT_EQ(bytes.Tell(), 0);

  // Once memory is back, writing goes on where it stood; the state still tells of the loss.
  ASSERT_EQ(bytes.Write("abc", 3), 3u);
  cvstandin::FailAllocation(1, FailureMode::kPersistent);
  const std::string large(4096, 'L');
  EXPECT_EQ(bytes.Write(large.data(), large.size()), 0u);
  EXPECT_EQ(Stored(bytes), "abc");
  EXPECT_EQ(bytes.Tell(), 3);
  EXPECT_NE(bytes.GetStreamState(), 0);
  EXPECT_EQ(LiveBlocks(), 1u);
}

TEST_F(TransferBytes, MemoryReadStreamSeesLaterWrites) {
  auto bytes = std::make_unique<CVMemXferBytes>();
  std::unique_ptr<CVStream> stream(CVStreamUtilRef::CreateMemoryStreamRead(bytes.get()));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(LiveBlocks(), 1u);  // the stream itself lives in the memory service
  char byte;
  EXPECT_EQ(stream->Read(&byte, 1), 0);  // nothing written yet

  ASSERT_EQ(bytes->Write("Hello, ", 7), 7u);
  EXPECT_EQ(ReadRest(*stream), "Hello, ");
  ASSERT_EQ(bytes->Write("world", 5), 5u);  // may move the store's bytes to a larger block
  EXPECT_EQ(ReadRest(*stream), "world");
  EXPECT_EQ(stream->Tell(), 12);
  ASSERT_EQ(stream->Seek(-5, kCVSeekFromEnd), 0);
  EXPECT_EQ(ReadRest(*stream, 64), "world");
  ASSERT_EQ(stream->Seek(0, kCVSeekFromStart), 0);
  EXPECT_EQ(ReadRest(*stream), "Hello, world");
  EXPECT_NE(stream->Seek(-1, kCVSeekFromStart), 0);
  // Reading does not move the writer's position.
  EXPECT_EQ(bytes->Tell(), 12);

  // The stream does not own the store: the store is released on its own, and then the stream.
  stream.reset();
  EXPECT_EQ(LiveBlocks(), 1u);
  bytes.reset();
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(TransferBytes, MemoryReadStreamNeedsAStoreAndMemory) {
  EXPECT_EQ(CVStreamUtilRef::CreateMemoryStreamRead(nullptr), nullptr);
  CVMemXferBytes bytes;
  cvstandin::FailAllocation(1, FailureMode::kTransient);
  EXPECT_EQ(CVStreamUtilRef::CreateMemoryStreamRead(&bytes), nullptr);
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A store of another kind, over a string; it counts its Seek calls.
class StringStore : public CVXferBytes {
 public:
  unsigned Read(void* buffer, unsigned count) override {
    const std::size_t n =
        std::min<std::size_t>(count, text.size() - std::min(position, text.size()));
    text.copy(static_cast<char*>(buffer), n, position);
    position += n;
    return static_cast<unsigned>(n);
  }
  unsigned Write(const void* data, unsigned count) override {
    text.replace(position, count, static_cast<const char*>(data), count);
    position += count;
    return count;
  }
  int Seek(long offset, CVSeekFromWhere origin) override {
    ++seeks;
    const long base = origin == kCVSeekFromStart     ? 0
                      : origin == kCVSeekFromCurrent ? static_cast<long>(position)
                                                     : static_cast<long>(text.size());
    if (base + offset < 0) return 1;
    position = static_cast<std::size_t>(base + offset);
    return 0;
  }
  long Tell() override { return static_cast<long>(position); }
  int Flush() override { return 0; }
  int GetStreamState() override { return 0; }
  int SetEndOfStream() override {
    text.resize(position);
    return 0;
  }

  std::string text;
  std::size_t position = 0;
  int seeks = 0;
};

TEST_F(TransferBytes, MemoryReadStreamOverAnotherStoreKeepsTheWriterInPlace) {
  StringStore store;
  std::unique_ptr<CVStream> stream(CVStreamUtilRef::CreateMemoryStreamRead(&store));
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(store.Write("first ", 6), 6u);
  EXPECT_EQ(ReadRest(*stream), "first ");
  EXPECT_GT(store.seeks, 0);  // it went through the store
  EXPECT_EQ(store.Tell(), 6);
  ASSERT_EQ(store.Write("second", 6), 6u);  // goes on at the writer's position
  EXPECT_EQ(ReadRest(*stream), "second");
  EXPECT_EQ(store.text, "first second");
  ASSERT_EQ(stream->Seek(-6, kCVSeekFromEnd), 0);
  EXPECT_EQ(ReadRest(*stream), "second");
  EXPECT_EQ(store.Tell(), 12);
}

}  // namespace

TEST_F(TransferBytes, StoredBytesAreTakenInPlaceOnlyFromAMemoryReadStreamOverAMemoryStore) {
  auto bytes = std::make_unique<CVMemXferBytes>();
  ASSERT_EQ(bytes->Write("plain text", 10), 10u);
  std::unique_ptr<CVStream> stream(CVStreamUtilRef::CreateMemoryStreamRead(bytes.get()));
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Seek(6, kCVSeekFromStart), 0);
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  ASSERT_TRUE(cvstandin::TakeStoredBytes(stream.get(), data, size));
  EXPECT_EQ(data, bytes->GetData() + 6);  // where they are stored, not a copy
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "text");
  EXPECT_EQ(stream->Tell(), 10);  // taken, as a read of them would
  EXPECT_EQ(ReadRest(*stream), "");
  ASSERT_TRUE(cvstandin::TakeStoredBytes(stream.get(), data, size));
  EXPECT_EQ(size, 0u);
  // Beyond the end there is nothing to take, and the position stays.
  ASSERT_EQ(stream->Seek(20, kCVSeekFromStart), 0);
  ASSERT_TRUE(cvstandin::TakeStoredBytes(stream.get(), data, size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(stream->Tell(), 20);

  // Over another store, and any other stream: nothing taken, the position kept.
  StringStore store;
  ASSERT_EQ(store.Write("other", 5), 5u);
  std::unique_ptr<CVStream> other(CVStreamUtilRef::CreateMemoryStreamRead(&store));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(cvstandin::TakeStoredBytes(other.get(), data, size));
  EXPECT_EQ(other->Tell(), 0);
  EXPECT_EQ(ReadRest(*other), "other");
  EXPECT_FALSE(cvstandin::TakeStoredBytes(nullptr, data, size));
}
