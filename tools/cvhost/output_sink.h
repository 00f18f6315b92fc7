// Where a command's output goes: standard output ("" or "-"), or a file written atomically: an
// unnamed temporary file in the same directory (or, where the file system has none, one with a
// short hidden name), flushed to disk and put in place by Finish; nothing is left behind when
// the command fails or is killed. A symbolic link is followed and its target replaced; an
// existing file keeps its permission bits. A device, a FIFO, a socket or standard output itself
// (say /dev/stdout) cannot be replaced and is written as it is. Buffered: callers append pieces
// of any size and the sink writes in large blocks. Used by the commands and the import formats.
#ifndef CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
#define CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cvhost {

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

  // Writes everything buffered, then renames the file into place. Throws ToolError
  // (kExitFile) when a write, the close or the rename fails.
  void Finish();

 private:
  void Drain();
  void MakeRoom(std::size_t size);
  void WriteAll(const char* data, std::size_t size);
  void OpenTemporary();
  void PutInPlace();

  std::string path_;           // the file to replace, links followed
  std::string temporaryPath_;  // a named temporary file; empty for none
  std::string shownName_;
  int fd_ = 1;
  bool closeFd_ = false;     // a device opened by path
  bool unnamed_ = false;     // fd_ is an unnamed temporary file
  bool fileOutput_ = false;  // fd_ is a temporary file to put in place
  unsigned mode_ = 0;        // permission bits the file gets
  bool finished_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OUTPUT_SINK_H_
