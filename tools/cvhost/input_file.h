// The input file of a command as the reader sees it: a framework stream over the file that
// also remembers whether a read or seek failed, so that a failing disk is reported rather than
// taken for the end of the file. Used by check, options and import.
#ifndef CVHOST_INPUT_FILE_H_
#define CVHOST_INPUT_FILE_H_

#include <string>

#include "host/standin/streams.h"
#include "host/stream.h"

namespace cvhost {

class InputFile : public CVStream {
 public:
  // Opens `path`. Throws ToolError (kExitFile) naming the file and the system's reason when it
  // cannot be opened, is a directory, or is not a file the reader can seek in.
  explicit InputFile(const std::string& path);

  int Read(void* buffer, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;

  const std::string& Path() const { return path_; }
  // Size when opened.
  unsigned long long Size() const { return size_; }
  // Bytes delivered to the reader in all (a byte read twice counts twice).
  unsigned long long BytesRead() const { return stream_.BytesRead(); }
  // The furthest position the reader has reached, for progress.
  unsigned long long Furthest() const { return furthest_; }

  // Throws ToolError (kExitFile) when a read or seek has failed since the file was opened.
  void CheckSound() const;

 private:
  std::string path_;
  cvstandin::FileStream stream_;
  unsigned long long size_ = 0;
  unsigned long long furthest_ = 0;
  int failedErrno_ = 0;
  bool failed_ = false;
  const char* failedCall_ = "";
};

}  // namespace cvhost

#endif  // CVHOST_INPUT_FILE_H_
