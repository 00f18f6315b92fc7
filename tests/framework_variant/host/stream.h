// The second declaration set's streams: CVStream has a Write between Read and Seek, and the
// transfer bytes read into an int and write from a non-const pointer.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STREAM_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STREAM_H_

#include "host/cv_api.h"

enum CVSeekFromWhere {
  kCVSeekFromCurrent = 0,
  kCVSeekFromStart = 1,
  kCVSeekFromEnd = 2,
};

class CV_API CVStream {
 public:
  virtual ~CVStream();
  // Reads up to `count` bytes into `buffer` and returns how many were read. A stream may return
  // fewer bytes than asked for before its end; 0 means the end of the stream, a negative result
  // a read error.
  virtual int Read(void* buffer, unsigned count) = 0;
  // Writes `count` bytes and returns how many were written; a read-only stream writes none.
  virtual int Write(const void* data, unsigned count);
  // Moves the position. Returns 0 on success and a nonzero value when the position could not
  // be set (the position is then unspecified).
  virtual int Seek(long offset, CVSeekFromWhere origin) = 0;
  // The current position from the start, or -1 when it is unknown.
  virtual long Tell() = 0;
};

// A store of bytes that one side writes and the other reads back.
class CV_API CVXferBytes {
 public:
  virtual ~CVXferBytes();
  virtual int Read(void* buffer, unsigned count) = 0;
  // Stores `count` bytes at the current position and returns how many were stored; fewer than
  // `count` means the store ran out of memory.
  virtual unsigned Write(void* data, unsigned count) = 0;
  virtual int Seek(long offset, CVSeekFromWhere origin) = 0;
  virtual long Tell() = 0;
  virtual int Flush() = 0;
  // 0 while the store is sound, nonzero once a write could not be stored.
  virtual int GetStreamState() = 0;
  // Cuts the store at the current position.
  virtual int SetEndOfStream() = 0;
};

// Transfer bytes held in memory. Successive writes store their bytes one after the other from
// byte 0 on. The storage comes from the memory service.
class CV_API CVMemXferBytes : public CVXferBytes {
 public:
  CVMemXferBytes();
  ~CVMemXferBytes() override;
  CVMemXferBytes(const CVMemXferBytes&) = delete;
  CVMemXferBytes& operator=(const CVMemXferBytes&) = delete;

  int Read(void* buffer, unsigned count) override;
  unsigned Write(void* data, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;
  int Flush() override;
  int GetStreamState() override;
  int SetEndOfStream() override;

  // Number of bytes stored.
  unsigned long GetSize() const { return size_; }
  // The stored bytes; valid until the next write.
  const unsigned char* GetData() const { return data_; }

 private:
  unsigned char* data_;
  unsigned long size_;
  unsigned long capacity_;
  unsigned long position_;
  int state_;
};

#define CV_XFER_READ_RESULT int
#define CV_XFER_WRITE_DATA void*
#define CV_XFER_WRITE_RESULT unsigned
#define CV_STREAM_HAS_WRITE 1

class CV_API CVStreamUtilRef {
 public:
  // A read stream over the bytes stored in `bytes`, which must outlive it; the stream does not
  // own them. It sees every byte written into `bytes` up to each read. Null when `bytes` is null
  // or no memory is left. The caller owns the stream and deletes it.
  static CVStream* CreateMemoryStreamRead(CVXferBytes* bytes);
};

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_STREAM_H_
