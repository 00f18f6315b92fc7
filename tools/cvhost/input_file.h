// The input file of a command as the reader sees it: a framework stream over the file that
// also remembers whether a read or seek failed, so that a failing disk is reported rather than
// taken for the end of the file. Standard input ("-"), a pipe, a FIFO or another input that
// cannot seek is first copied into an unnamed temporary file, which the reader then reads;
// devices, which never end, and directories are refused, but the null device, which is empty.
// A file is read up to the size it had when it was opened, so that one that grows while it is
// read (`cvhost import F | cat >> F`) still ends, and is then reported as changed. Used by
// check, options and import.
#ifndef CORVANE_TOOLS_CVHOST_INPUT_FILE_H_
#define CORVANE_TOOLS_CVHOST_INPUT_FILE_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <optional>

#include "host/stream.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/file_identity.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {

class InputFile : public CVStream {
 public:
  // Sees the bytes of every read, with the position they were read from.
  class Tap {
   public:
    virtual ~Tap() = default;
    virtual void Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) = 0;
  };

  // Opens `path` ("-" for standard input). Throws ToolError (kExitFile) naming the file and
  // the reason when it cannot be opened or read, or is a directory or a device.
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int Read(void* buffer, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;

  // The name as given, and as messages show it ("standard input" for "-").
  const std::string& Path() const { return path_; }
  const std::string& ShownName() const { return shownName_; }
  // Size when opened (of the copy, for a copied input).
  unsigned long long Size() const { return size_; }
  // The file read; none for a copied input but a regular file that said it was empty.
  const std::optional<FileIdentity>& Identity() const { return identity_; }
  // Bytes delivered to the reader in all (a byte read twice counts twice).
  unsigned long long BytesRead() const { return bytesRead_; }
  // The furthest position the reader has reached, for progress.
  unsigned long long Furthest() const { return furthest_; }
  // The first bytes of the input (up to `count`), read without moving the reader's position.
  std::string Head(unsigned count) const;
  // Up to `count` bytes from `offset` on into `buffer`, without moving the reader's position or
  // counting them as read; returns how many (0 at the end or on an error).
  std::size_t ReadAt(unsigned long long offset, void* buffer, std::size_t count) const;

  // The tap that sees the reads from now on (null: none).
  void SetTap(Tap* tap) { tap_ = tap; }

  // Throws ToolError (kExitFile) when a read or seek has failed since the file was opened.
  void CheckSound() const;
  // Throws ToolError (kExitFile) when the file's size, modification time or status-change time
  // differ from those it had when it was opened: it changed while it was read.
  void CheckUnchanged() const;
  // Throws ToolError (kExitFile) when `sink` writes to this very file (by -o, by another name
  // or through standard output, as in `cvhost import F >> F`), which would read its own output.
  void CheckNotOutput(const OutputSink& sink) const {
    if (identity_ && sink.Writes(*identity_)) RefuseAsOutput();
  }
  // The same for an output known by its identity (none: not a file that can be told).
  void CheckNotOutput(const std::optional<FileIdentity>& output) const {
    if (identity_ && output && SameFile(*output, *identity_)) RefuseAsOutput();
  }

 private:
  void CopyToTemporary(int source);
  [[noreturn]] void RefuseAsOutput() const {
    throw ToolError(kExitFile, shownName_ +
                                   " is also the output: cvhost would read what it writes; not "
                                   "imported (write the output to another file)");
  }

  std::string path_;
  std::string shownName_;
  int fd_ = -1;
  long position_ = 0;
  unsigned long long size_ = 0;
  unsigned long long bytesRead_ = 0;
  unsigned long long furthest_ = 0;
  struct stat opened_ = {};
  std::optional<FileIdentity> identity_;
  bool copied_ = false;
  int failedErrno_ = 0;
  bool failed_ = false;
  const char* failedCall_ = "";
  Tap* tap_ = nullptr;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_INPUT_FILE_H_
