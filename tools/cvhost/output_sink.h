// Where a command's output goes, written as the shell's `>` would allow it and kept whole:
// standard output ("" or "-"); a descriptor named /dev/fd/N, /proc/self/fd/N, /dev/stdout or
// /dev/stderr, written as it is; a device, a FIFO or a socket, opened by its name and written
// as it is; or a regular file. A regular file is written to a temporary file beside it (an
// unnamed one, or one with a short hidden name where the file system has none), flushed to
// disk, closed and only then put under its name, keeping the old file's permission bits and
// owner; nothing is left behind when the command fails or is killed. An existing file is
// replaced only when the user may write it (its own write permission, as `>` checks); where it
// cannot be replaced (its directory is read-only, or its owner cannot be kept) the output goes
// to an unnamed scratch file first and is copied into the file in place at the end. Symbolic
// links are followed, except one in a sticky world-writable directory that belongs to neither
// the user nor the directory's owner. Buffered: callers append pieces of any size and the sink
// writes in large blocks; a sink can also hand its blocks to a `BlockWriter` of the caller's.
// Used by the commands, the import formats, the input copy and the -j runner.
#ifndef CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
#define CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cvhost {

// Where a sink made over it hands each block it writes, in place of a descriptor: the -j
// runner holds a file's output back until that file's turn.
class BlockWriter {
 public:
  virtual ~BlockWriter() = default;
  // Writes all of `size` bytes, or throws ToolError.
  virtual void WriteBlock(const char* data, std::size_t size) = 0;
};

class OutputSink {
 public:
  // Standard output when `path` is empty or "-", else a temporary file beside `path` (beside
  // the file it links to). Throws ToolError (kExitFile) when the file cannot be made.
  explicit OutputSink(const std::string& path);
  // Large enough that writes cost little, small enough that a reader at the other end of a
  // pipe (whose own buffer holds 64 KiB) works while the next piece is decoded: 1 MiB writes
  // made a pipe run 30 % slower, with no gain for files.
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 17;

  // An open descriptor, written as it is; the caller keeps it and closes it. `shownName` names
  // it in messages. A small `bufferSize` (at least 1 byte is used) suits short outputs, such as
  // a fuzzer's, that should not pay for a large buffer.
  OutputSink(int fd, const std::string& shownName, std::size_t bufferSize = kDefaultBufferSize);
  // Hands its blocks to `writer`, which the caller keeps; otherwise as a descriptor's sink.
  OutputSink(BlockWriter& writer, const std::string& shownName);
  // Removes the temporary file unless Finish has succeeded; standard output and devices get
  // what is still buffered.
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Put(char c) {
    if (used_ == buffer_.size()) Drain();
    buffer_[used_++] = c;
  }
  // Room for at least `size` bytes at the end of the buffer, which the caller may fill in any
  // order; Commit then says how many of them, from the start, are output.
  char* Reserve(std::size_t size) {
    if (buffer_.size() - used_ < size) MakeRoom(size);
    return buffer_.data() + used_;
  }
  void Commit(std::size_t size) { used_ += size; }

  // Writes everything buffered now (Finish does it at the end). Throws ToolError (kExitFile).
  void Flush() { Drain(); }

  // Writes everything buffered, then puts the file under its name (or copies it into the file
  // in place). Throws ToolError (kExitFile) when a write, the flush to disk, the close or the
  // rename fails; the old file then keeps its content, unless it was being written in place.
  void Finish();

  // Whether the sink writes to `file` (same device and inode): a regular file that is there
  // now, standard output or a descriptor included. Always false on Windows.
  bool Writes(const struct stat& file) const;

 private:
  void Drain();
  void MakeRoom(std::size_t size);
  void WriteAll(const char* data, std::size_t size);
  void OpenRegular(const std::string& path);
  void OpenDescriptor(int named);
  int OpenTemporary();
  void KeepOwner(const struct stat& old);
  void DiscardTemporary();
  void OpenInPlace(const std::string& name);
  void NameTemporary();
  void FinishInPlace();
  void FinishReplacing();

  std::string path_;           // the file to replace, links followed
  std::string temporaryPath_;  // a named temporary file; empty for none
  std::string shownName_;
  int fd_ = 1;
  bool closeFd_ = false;     // a device or descriptor opened by name
  bool unnamed_ = false;     // fd_ is an unnamed temporary file
  bool fileOutput_ = false;  // fd_ is a temporary file to put in place or copy
  int inPlaceFd_ = -1;       // the file written in place at the end, when it is not replaced
  unsigned mode_ = 0;        // permission bits the file gets
  bool finished_ = false;
  bool hasTarget_ = false;  // target_ is the regular file written
  struct stat target_ = {};
  BlockWriter* writer_ = nullptr;  // takes the blocks in place of fd_
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
