// The stand-in input streams: over a file, over bytes in memory, and the scripted stream with
// each of its misbehaviours.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/standin/streams.h"

namespace {

using cvstandin::FileStream;
using cvstandin::MemoryStream;
using cvstandin::ScriptedStream;
using cvstandin::StreamScript;

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// What each Read call of `chunk` bytes returns until the end or an error: the text read, and
// "|" between calls, "!" for an error.
std::string ReadCalls(CVStream& stream, unsigned chunk, int maxCalls = 20) {
  std::string shown;
  char buffer[64];
  for (int call = 0; call < maxCalls; ++call) {
    const int n = stream.Read(buffer, chunk);
    if (n < 0) return shown + "!";
    if (n == 0) return shown;
    if (!shown.empty()) shown += "|";
    shown.append(buffer, n);
  }
  return shown + "...";
}

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& contents) {
    char name[] = "/tmp/cv_stream_test_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    const bool written =
        write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    close(fd);
    if (!written) path_.clear();
  }
  ~TemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(FileStreamTest, ReadsSeeksAndCounts) {
  TemporaryFile file("0123456789");
  ASSERT_FALSE(file.Path().empty());
  FileStream stream;
  EXPECT_EQ(stream.Tell(), -1);  // not open yet
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), -1);
  ASSERT_TRUE(stream.Open(file.Path()));
  EXPECT_EQ(stream.Tell(), 0);
  EXPECT_EQ(ReadCalls(stream, 4), "0123|4567|89");
  EXPECT_EQ(stream.BytesRead(), 10u);
  EXPECT_EQ(stream.Tell(), 10);
  ASSERT_EQ(stream.Seek(-3, kCVSeekFromEnd), 0);
  EXPECT_EQ(stream.Tell(), 7);
  ASSERT_EQ(stream.Seek(-2, kCVSeekFromCurrent), 0);
  EXPECT_EQ(ReadCalls(stream, 64), "56789");
  ASSERT_EQ(stream.Seek(2, kCVSeekFromStart), 0);
  EXPECT_EQ(ReadCalls(stream, 3), "234|567|89");
  EXPECT_NE(stream.Seek(-1, kCVSeekFromStart), 0);
  EXPECT_EQ(stream.BytesRead(), 23u);
}

TEST(FileStreamTest, OpenAndReadFailures) {
  FileStream stream;
  errno = 0;
  EXPECT_FALSE(stream.Open("/nonexistent/cv_stream_test"));
  EXPECT_EQ(errno, ENOENT);
#ifdef _WIN32
  // Windows opens no directory as a file.
  EXPECT_FALSE(stream.Open(CV_SOURCE_DIR));
#else
  // A directory opens but cannot be read.
  ASSERT_TRUE(stream.Open("/tmp"));
  char buffer[8];
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), -1);
  EXPECT_EQ(stream.BytesRead(), 0u);
#endif
}

TEST(MemoryStreamTest, ReadsLikeAFileAndCountsCalls) {
  MemoryStream stream(std::string("abcdef"));
  EXPECT_EQ(ReadCalls(stream, 4), "abcd|ef");
  EXPECT_EQ(stream.ReadCalls(), 3);                 // the last one found the end
  ASSERT_EQ(stream.Seek(10, kCVSeekFromStart), 0);  // beyond the end, as a file allows
  EXPECT_EQ(ReadCalls(stream, 4), "");
  ASSERT_EQ(stream.Seek(-2, kCVSeekFromEnd), 0);
  EXPECT_EQ(stream.Tell(), 4);
  EXPECT_NE(stream.Seek(-5, kCVSeekFromCurrent), 0);
  EXPECT_EQ(stream.Tell(), 4);
  EXPECT_EQ(stream.SeekCalls(), 3);
  EXPECT_EQ(stream.Bytes(), Bytes("abcdef"));
}

// Each misbehaviour of a scripted stream over "abcdefghij": what reads of 4 bytes see after an
// optional seek.
TEST(ScriptedStreamTest, EachMisbehaviour) {
  struct Case {
    const char* name;
    StreamScript script;
    std::string reads;
  };
  StreamScript shortReads;
  shortReads.maxRead = 3;
  StreamScript secondReadFails;
  secondReadFails.failReadAt = 2;
  StreamScript early;
  early.endAt = 6;
  StreamScript failingAfter;
  failingAfter.failReadAt = 2;
  failingAfter.failAllAfter = true;
  const Case cases[] = {
      {"sound", StreamScript{}, "abcd|efgh|ij"},
      {"short reads", shortReads, "abc|def|ghi|j"},
      {"second read fails once", secondReadFails, "abcd!"},
      {"early end", early, "abcd|ef"},
      {"all fail after", failingAfter, "abcd!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream stream(Bytes("abcdefghij"), c.script);
    EXPECT_EQ(ReadCalls(stream, 4), c.reads);
  }

  // A failed read leaves the position; without failAllAfter the next read goes on from there.
  ScriptedStream once(Bytes("abcdefghij"), secondReadFails);
  ReadCalls(once, 4);
  EXPECT_EQ(once.Tell(), 4);
  EXPECT_EQ(ReadCalls(once, 4), "efgh|ij");
  EXPECT_EQ(once.Seek(0, kCVSeekFromStart), 0);

  // With failAllAfter every later read, seek and tell fails.
  ScriptedStream broken(Bytes("abcdefghij"), failingAfter);
  ReadCalls(broken, 4);
  EXPECT_EQ(ReadCalls(broken, 4), "!");
  EXPECT_NE(broken.Seek(0, kCVSeekFromStart), 0);
  EXPECT_EQ(broken.Tell(), -1);

  // The early end holds after seeking back, and a seek past it finds the end at once.
  ScriptedStream shortened(Bytes("abcdefghij"), early);
  ASSERT_EQ(shortened.Seek(4, kCVSeekFromStart), 0);
  EXPECT_EQ(ReadCalls(shortened, 4), "ef");
  ASSERT_EQ(shortened.Seek(8, kCVSeekFromStart), 0);
  EXPECT_EQ(ReadCalls(shortened, 4), "");
}

TEST(ScriptedStreamTest, FailingSeeksAndTell) {
  StreamScript script;
  script.failSeekAt = 2;
  ScriptedStream stream(Bytes("abcdefghij"), script);
  EXPECT_EQ(stream.Seek(3, kCVSeekFromStart), 0);
  EXPECT_NE(stream.Seek(0, kCVSeekFromStart), 0);
  EXPECT_EQ(stream.Tell(), 3);
  EXPECT_EQ(stream.Seek(5, kCVSeekFromStart), 0);  // only the second one fails
  EXPECT_EQ(ReadCalls(stream, 64), "fghij");
  EXPECT_EQ(stream.SeekCalls(), 3);

  script.failAllAfter = true;
  ScriptedStream broken(Bytes("abcdefghij"), script);
  EXPECT_EQ(broken.Seek(3, kCVSeekFromStart), 0);
  EXPECT_NE(broken.Seek(0, kCVSeekFromStart), 0);
  EXPECT_NE(broken.Seek(0, kCVSeekFromStart), 0);
  EXPECT_EQ(ReadCalls(broken, 4), "!");

  StreamScript noTell;
  noTell.failTell = true;
  ScriptedStream blind(Bytes("abcdefghij"), noTell);
  EXPECT_EQ(ReadCalls(blind, 4, 1), "abcd...");
  EXPECT_EQ(blind.Tell(), -1);
  EXPECT_EQ(ReadCalls(blind, 64), "efghij");  // reading itself is unaffected
}

}  // namespace
