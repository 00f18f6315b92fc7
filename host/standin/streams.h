// Input streams of the stand-in framework: over a file, over bytes in memory, and a scripted
// stream that misbehaves on purpose (short reads, failing reads and seeks, an early end).
#ifndef CORVANE_HOST_STANDIN_STREAMS_H_
#define CORVANE_HOST_STANDIN_STREAMS_H_

#include <cstdio>
#include <string>
#include <vector>

#include "host/cv_api.h"
#include "host/stream.h"

namespace cvstandin {

// A read stream over a file.
class CV_API FileStream : public CVStream {
 public:
  FileStream();
  ~FileStream() override;
  // Opens `path` for reading; false with errno set when it cannot be opened.
  bool Open(const std::string& path);
  int Read(void* buffer, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;
  // Bytes delivered by Read in all.
  unsigned long long BytesRead() const { return bytesRead_; }

 private:
  int fd_;
  long position_;
  unsigned long long bytesRead_;
};

// A read stream over a copy of some bytes.
class CV_API MemoryStream : public CVStream {
 public:
  explicit MemoryStream(std::vector<unsigned char> bytes);
  explicit MemoryStream(const std::string& bytes);
  int Read(void* buffer, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;

  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  int ReadCalls() const { return readCalls_; }
  int SeekCalls() const { return seekCalls_; }

 protected:
  std::vector<unsigned char> bytes_;
  long position_ = 0;
  int readCalls_ = 0;
  int seekCalls_ = 0;
};

// What a ScriptedStream does wrong. Calls are counted from 1.
struct StreamScript {
  unsigned maxRead = 0;       // each Read delivers at most this many bytes (0: no limit)
  int failReadAt = 0;         // this Read call returns failedReadResult (0: never)
  int failedReadResult = -1;  // what a failing Read returns
  int failSeekAt = 0;         // this Seek call fails (0: never)
  long endAt = -1;            // Read reports the end once the position reaches this (-1: never)
  int endResult = 0;          // what Read returns at the end: 0, or -1 as some streams answer
  bool failTell = false;      // Tell returns -1
  bool failAllAfter = false;  // once a read or seek has failed, every later one fails too
};

class CV_API ScriptedStream : public MemoryStream {
 public:
  ScriptedStream(std::vector<unsigned char> bytes, StreamScript script);
  int Read(void* buffer, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;

 private:
  StreamScript script_;
  bool failed_ = false;
};

}  // namespace cvstandin

#endif  // CORVANE_HOST_STANDIN_STREAMS_H_
