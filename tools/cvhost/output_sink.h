// Where a command's output goes, written as the shell's `>` would allow it and kept whole:
// standard output ("" or "-"); a descriptor named /dev/fd/N, /proc/self/fd/N, /dev/stdout or
// /dev/stderr, written as it is; a device, a FIFO or a socket, opened by its name and written
// as it is; or a regular file. A regular file is written to a temporary file beside it (an
// unnamed one, or one with a short hidden name where the file system has none or /proc is not
// there to name it), flushed to disk, closed and only then put under its name, keeping the old
// file's permission bits, owner, group and extended attributes (its ACL among them); nothing
// is left behind when the command fails or is killed. An existing file is replaced only when
// the user may write it (its own write permission, as `>` checks); where it cannot be replaced
// (its directory is read-only, its owner, group or attributes cannot be kept, or it has other
// names, hard links that would keep the old text) the output goes to an unnamed scratch file
// first and is copied into the file in place at the end, with the room for it reserved first
// and the signals that end cvhost held while it is copied. Symbolic links are followed, in
// every component of the name, except one in a sticky world-writable directory that belongs to
// neither the user nor the directory's owner. Buffered: callers append pieces of any size and
// the sink writes in large blocks; a sink can also hand its blocks to a `BlockWriter` of the
// caller's, and drop the bytes an import that starts again gives a second time. Used by the
// commands, the import formats, the input copy and the -j runner.
#ifndef CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
#define CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cvhost/file_identity.h"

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
  // kOutput: a new output, as -o names it. kInputInPlace: the input itself, converted in place
  // (--in-place): it must be a regular file that is there, named by a path (no descriptor).
  enum class Purpose { kOutput, kInputInPlace };

  // Standard output when `path` is empty or "-", else a temporary file beside `path` (beside
  // the file it links to). Throws ToolError (kExitFile) when the file cannot be made.
  explicit OutputSink(const std::string& path, Purpose purpose = Purpose::kOutput);
  // Large enough that writes cost little and hold several of the decoders' pieces (each
  // reserves room for three times its 64 KiB), small enough that the pipe cvhost widens to
  // 1 MiB holds two: measured against 128 KiB, text output through such a pipe ran 10 to 40 %
  // faster, into a file 15 %. A large output into a pipe goes as pages instead, where it can
  // (pipe_pages.h).
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 19;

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
    if (skip_ != 0) [[unlikely]] {
      Dropped(&c, 1);
      return;
    }
    if (used_ == capacity_) Drain();
    buffer_[used_++] = c;
    Given(&c, 1);
  }
  // Room for at least `size` bytes at the end of the buffer, which the caller may fill in any
  // order; Commit then says how many of them, from the start, are output.
  char* Reserve(std::size_t size) {
    if (capacity_ - used_ < size) MakeRoom(size);
    return buffer_ + used_;
  }
  void Commit(std::size_t size) {
    if (skip_ != 0) [[unlikely]]
      size = CommitSkipping(size);
    Given(buffer_ + used_, size);
    used_ += size;
  }

  // An import that may start again (a character set chosen as it reads) marks where its first
  // attempt begins; RepeatAttempt, when it starts again, has the sink drop as many of the bytes
  // given next as that attempt gave (the same bytes: the attempt gave only text that reads
  // alike in either attempt), and EndRepeat stops dropping (the import has ended, or failed).
  // Debug builds check that the bytes dropped are those the first attempt gave.
  void BeginAttempt();
  void RepeatAttempt();
  void EndRepeat();
  // Whether bytes are still to be dropped.
  bool Repeating() const { return skip_ != 0; }

  // Writes everything buffered now (Finish does it at the end). Throws ToolError (kExitFile).
  void Flush() { Drain(); }

  // Bytes given to the sink so far, written or still buffered.
  unsigned long long Taken() const { return drained_ + used_; }

  // Writes everything buffered, then puts the file under its name (or copies it into the file
  // in place). Throws ToolError (kExitFile) when a write, the flush to disk, the close or the
  // rename fails; the old file then keeps its content, unless its copy in place failed midway
  // (a failing disk: room for it is reserved first, and signals wait).
  void Finish();

  // Whether the sink writes to `file`: a regular file that is there now, standard output or a
  // descriptor included.
  bool Writes(const FileIdentity& file) const { return target_ && SameFile(*target_, file); }

 private:
  // How a large output reaches a pipe (pipe_pages.h): not yet known, its first region being
  // filled (given to the pipe if it lies on a huge page), regions given one after another, or
  // written as everything else.
  enum class Pages { kUntried, kTrying, kGiving, kWritten };
  // The bytes given from `data` on that are dropped while a repeat drops them (debug builds:
  // checked), and those taken (debug builds: added to the attempt's checksum).
  void Dropped(const char* data, std::size_t size);
  void Given(const char* data, std::size_t size) {
#ifndef NDEBUG
    if (attemptBegun_) attemptSum_ = Checksum(attemptSum_, data, size);
#else
    (void)data;
    (void)size;
#endif
  }
  // Commit of `size` bytes while some are to be dropped: the rest moved to the buffer's end;
  // returns how many are left.
  std::size_t CommitSkipping(std::size_t size);
#ifndef NDEBUG
  static constexpr unsigned long long kChecksumBasis = 14695981039346656037ull;
  static unsigned long long Checksum(unsigned long long sum, const char* data, std::size_t size);
#endif
  // Writes what is buffered; with `more`, makes room for what comes next (a fresh region when
  // regions are given to a pipe).
  void Drain(bool more = true);
  void GiveRegion(std::size_t used);
  void NextRegion();
  // The heap buffer, of at least `size` bytes (and of any size asked for before), as the buffer.
  void UseHeap(std::size_t size);
  void MakeRoom(std::size_t size);
  void WriteAll(const char* data, std::size_t size);
  void OpenRegular(const std::string& path);
  void OpenDescriptor(int named);
  int OpenTemporary();
  bool KeepOwner(const struct stat& old);
  bool KeepAttributes();
  void DiscardTemporary();
  void OpenInPlace(const std::string& name);
  void NameTemporary();
  void FinishInPlace();
  void FinishReplacing();

  std::string path_;           // the file to replace, links followed
  std::string temporaryPath_;  // a named temporary file; empty for none
  std::string shownName_;
  Purpose purpose_ = Purpose::kOutput;
  int fd_ = 1;
  bool closeFd_ = false;     // a device or descriptor opened by name
  bool unnamed_ = false;     // fd_ is an unnamed temporary file
  bool fileOutput_ = false;  // fd_ is a temporary file to put in place or copy
  int inPlaceFd_ = -1;       // the file written in place at the end, when it is not replaced
  unsigned mode_ = 0;        // permission bits the file gets
  bool finished_ = false;
  std::optional<FileIdentity> target_;  // the regular file written
  BlockWriter* writer_ = nullptr;       // takes the blocks in place of fd_
  std::vector<char> heap_;              // the buffer, but while a region is filled (then empty)
  std::size_t heapSize_;                // its size when it is the buffer
  char* buffer_;                        // heap_'s bytes or the region; null after the last Drain
  std::size_t capacity_;
  std::size_t used_ = 0;
  unsigned long long drained_ = 0;
  char* region_ = nullptr;  // the region being filled, to be given to the pipe
  Pages pages_ = Pages::kUntried;
  bool mayGivePages_ = true;             // false for a sink whose buffer the caller chose
  unsigned long long attemptStart_ = 0;  // Taken() when the attempt began
  unsigned long long skip_ = 0;          // bytes still to drop
#ifndef NDEBUG
  bool attemptBegun_ = false;
  unsigned long long attemptSum_ = 0;  // of the bytes the attempt gave
  unsigned long long droppedSum_ = 0;  // of the bytes dropped so far
#endif
};

// Where an output named `path` lands, its links followed and checked as OutputSink follows them,
// for telling whether two outputs are one file: `name` empty and `identity` the file's when it
// is there; else `identity` is that of the directory it would be made in, `directory` its path
// and `name` its name there. Nullopt for standard output, a descriptor's name, or a directory
// that is not there. Throws ToolError for a link that may not be followed.
struct OutputPlace {
  FileIdentity identity;
  std::string directory;
  std::string name;
};
std::optional<OutputPlace> PlaceOf(const std::string& path);

// Whether `directory` takes names that differ only in case for one (as on Windows, or a folder
// of a case-folding file system): tried with a file of its own, made and removed; false when
// none can be made there.
bool IgnoresCase(const std::string& directory);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
