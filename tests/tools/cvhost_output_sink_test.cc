// The output sink into a pipe, where a large output goes as pages handed to the pipe: every
// byte arrives once and in order however late the reader takes it (a page once given is never
// written again), through a splice onward too, and a reader that goes away is reported as a
// failed write, as it is without the pages; a repeated attempt's bytes arrive once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/output_sink.h"

namespace cvtest {
namespace {

// Bytes that differ from one output to the next and from one offset to the next.
std::vector<char> Pattern(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<char> bytes(size);
  for (std::size_t at = 0; at < size; at += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
  }
  return bytes;
}

// Writes `bytes` through the sink the ways the formats do: mostly room reserved and filled (a
// decoder's pieces), now and then single characters and small writes, and once a write larger
// than any buffer.
void WritePieces(cvhost::OutputSink& sink, const char* bytes, std::size_t count,
                 unsigned seed = 3) {
  std::mt19937 random(seed);
  std::size_t at = 0;
  bool large = false;
  while (at < count) {
    const std::size_t left = count - at;
    const unsigned way = random() % 16;
    std::size_t size = 0;
    if (!large && at > count / 2) {
      large = true;
      size = std::min<std::size_t>(left, 3 << 20);
      sink.Write(bytes + at, size);
    } else if (way == 0) {
      size = 1;
      sink.Put(bytes[at]);
    } else if (way == 1) {
      size = std::min<std::size_t>(left, random() % 100);
      sink.Write(bytes + at, size);
    } else {
      size = std::min<std::size_t>(left, 40000 + random() % 30000);
      // A decoder reserves more than it writes and leaves bytes past what it commits.
      char* room = sink.Reserve(3 * size + 256);
      std::memcpy(room, bytes + at, size);
      std::memset(room + size, 'x', 256);
      sink.Commit(size);
    }
    at += size;
  }
}

void WriteThroughSink(cvhost::OutputSink& sink, const std::vector<char>& bytes) {
  WritePieces(sink, bytes.data(), bytes.size());
  sink.Finish();
}

// A pipe as cvhost makes its standard output: widened to 1 MiB.
void WidePipe(int ends[2]) {
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
}

// Reads everything from `fd` until its end, slowly at first so that the pipe stays full and
// what the writer gave waits in it while the writer goes on.
std::vector<char> ReadSlowly(int fd) {
  std::vector<char> got;
  char piece[3000];
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int reads = 0;; ++reads) {
    const ssize_t n = read(fd, piece, sizeof piece);
    if (n <= 0) break;
    got.insert(got.end(), piece, piece + n);
    if (reads % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return got;
}

TEST(CvhostOutputSink, APipeGetsEveryByteOnceAndInOrderHoweverLateItIsRead) {
  for (unsigned seed : {1u, 2u}) {
    const std::vector<char> expected = Pattern((24 << 20) + 12345 * seed, seed);
    int ends[2];
    WidePipe(ends);
    std::vector<char> got;
    std::thread reader([&] { got = ReadSlowly(ends[0]); });
    {
      cvhost::OutputSink sink(ends[1], "the pipe");
      WriteThroughSink(sink, expected);
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes that reached the reader differ";
  }
}

TEST(CvhostOutputSink, PagesSplicedOnwardStayAsTheyWereGiven) {
  // The reader moves what the pipe holds into a second pipe without reading it, and reads
  // that only later: the pages themselves travel on.
  const std::vector<char> expected = Pattern(12 << 20, 9);
  int first[2];
  int second[2];
  WidePipe(first);
  WidePipe(second);
  std::vector<char> got;
  std::thread mover([&] {
    std::thread reader([&] { got = ReadSlowly(second[0]); });
    for (;;) {
      const ssize_t moved = splice(first[0], nullptr, second[1], nullptr, 1 << 16, SPLICE_F_MOVE);
      if (moved <= 0) break;
    }
    close(second[1]);
    reader.join();
  });
  {
    cvhost::OutputSink sink(first[1], "the pipe");
    WriteThroughSink(sink, expected);
  }
  close(first[1]);
  mover.join();
  close(first[0]);
  close(second[0]);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the bytes that reached the reader differ";
}

// An import that starts again gives its first attempt's bytes once more, in other pieces: the
// sink drops as many as that attempt gave, in a pipe's pages too, and after the repeat has ended
// (the import failed before it gave them all) drops nothing.
TEST(CvhostOutputSink, ARepeatedAttemptsBytesArriveOnce) {
  const std::vector<char> text = Pattern((9 << 20) + 777, 4);
  const std::string before = "the file before\n";
  for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{(5 << 20) + 3}}) {
    SCOPED_TRACE(first);
    int ends[2];
    WidePipe(ends);
    std::vector<char> got;
    std::thread reader([&] { got = ReadSlowly(ends[0]); });
    {
      cvhost::OutputSink sink(ends[1], "the pipe");
      sink.Write(before);
      sink.BeginAttempt();
      WritePieces(sink, text.data(), first, 5);
      sink.RepeatAttempt();
      EXPECT_EQ(sink.Repeating(), first > 0);
      WritePieces(sink, text.data(), text.size(), 6);
      EXPECT_FALSE(sink.Repeating());
      sink.EndRepeat();
      sink.Write("after\n");
      // Ended before the bytes came again: what follows is written.
      sink.BeginAttempt();
      sink.Write("abc");
      sink.RepeatAttempt();
      sink.Write("a");
      sink.EndRepeat();
      sink.Write("bc!");
      sink.Finish();
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    std::vector<char> expected(before.begin(), before.end());
    expected.insert(expected.end(), text.begin(), text.end());
    for (char c : std::string("after\nabcbc!"))
      expected.push_back(c);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes that reached the reader differ";
  }
}

TEST(CvhostOutputSink, AReaderThatGoesAwayIsAFailedWrite) {
  const std::vector<char> expected = Pattern(16 << 20, 5);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
  int ends[2];
  WidePipe(ends);
  std::thread reader([&] {
    char piece[65536];
    std::size_t total = 0;
    while (total < (5 << 20)) {
      const ssize_t n = read(ends[0], piece, sizeof piece);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    close(ends[0]);
  });
  std::string message;
  try {
    cvhost::OutputSink sink(ends[1], "the pipe");
    WriteThroughSink(sink, expected);
  } catch (const cvhost::ToolError& error) {
    message = error.what();
  }
  reader.join();
  close(ends[1]);
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_NE(message.find("the pipe"), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(EPIPE)), std::string::npos) << message;
}

}  // namespace
}  // namespace cvtest
