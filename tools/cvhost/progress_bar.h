// The progress bar of a large import on standard error: bytes the reader has read out of the
// file's size, the rate and the time left, fitted to the terminal's width. Shown only for
// files larger than 8 MiB, only when standard error is a terminal and standard output is not
// that same terminal (the text would mix with the bar); erased at the end and when a signal
// ends the import. Used by import.
#ifndef CORVANE_TOOLS_CVHOST_PROGRESS_BAR_H_
#define CORVANE_TOOLS_CVHOST_PROGRESS_BAR_H_

#include <chrono>
#include <string>

namespace cvhost {

class InputFile;

class ProgressBar {
 public:
  static constexpr unsigned long long kThreshold = 8ull << 20;
  // Columns the bar leaves free at the right: two for the echo of C-c, one so that it never
  // reaches the last column.
  static constexpr int kEchoRoom = 3;

  // `allowed` false: never drawn (imports in several processes, whose bars would mix).
  explicit ProgressBar(const InputFile& input, bool allowed = true);
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws the bar at most ten times a second.
  void Update();
  // Removes the bar from the terminal.
  void Clear();

  // The line for `done` of `total` bytes after `seconds`, at most `width` - kEchoRoom columns
  // wide.
  static std::string Line(unsigned long long done, unsigned long long total, double seconds,
                          int width);

 private:
  void Draw(unsigned long long done);

  const InputFile& input_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_PROGRESS_BAR_H_
