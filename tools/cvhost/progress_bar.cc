/*
 * Draws and erases a one-line progress display on standard error. The constructor decides once
 * whether drawing is enabled; Update limits how often Draw runs, Draw has Line compose the text
 * from byte counts and elapsed time, and Clear removes it. drawn_ links them: while it is false,
 * the next update draws at once and Clear does nothing.
 */
#include "tools/cvhost/progress_bar.h"

#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/ioctl.h>
#endif

#include <cstdio>
#include <string>

#include "tools/cvhost/input_file.h"
#include "tools/cvhost/signal_cleanup.h"

namespace cvhost {
namespace {

// Standard output shows on the terminal of standard error.
bool OutputOnSameTerminal() {
  if (isatty(STDOUT_FILENO) != 1) return false;
#ifdef _WIN32
  return true;
#else
  struct stat out;
  struct stat err;
  // If either descriptor cannot be examined the answer is yes, which keeps the bar off.
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  return out.st_rdev == err.st_rdev;
#endif
}

int TerminalWidth() {
#ifndef _WIN32
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}

std::string Duration(double seconds) {
  char text[32];
  // Rounding comes before the split into fields, so 59.6 shows as 1:00, not 0:60.
  long whole = static_cast<long>(seconds + 0.5);
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

ProgressBar::ProgressBar(const InputFile& input, bool allowed)
    : input_(input),
      enabled_(allowed && input.Size() > kThreshold && isatty(STDERR_FILENO) == 1 &&
               !OutputOnSameTerminal()) {
  if (enabled_) InstallSignalCleanup();
}

void ProgressBar::Update() {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  Draw(input_.Furthest());
}

std::string ProgressBar::Line(unsigned long long done, unsigned long long total, double seconds,
                              int width) {
  // Keeps the unsigned total - done from wrapping around and the filled part within the bar.
  if (done > total) done = total;
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  const double mebibytes = static_cast<double>(done) / 1048576.0;
  const double rate = seconds > 0 ? mebibytes / seconds : 0;
  std::string left = done > 0 && rate > 0
                         ? Duration(static_cast<double>(total - done) / 1048576.0 / rate)
                         : std::string("--:--");
  char tail[96];
  std::snprintf(tail, sizeof tail, " %.0f/%.0f MiB %.0f MiB/s %s left", mebibytes,
                static_cast<double>(total) / 1048576.0, rate, left.c_str());
  char head[8];
  std::snprintf(head, sizeof head, "%3d%% ", percent);
  // Three columns short of the width: the terminal's echo of C-c ("^C") after the bar must stay
  // on its line, also on a terminal that wraps as soon as the last column is written, or the
  // erase would clear the line below and leave the bar standing.
  const int room = width - kEchoRoom;
  std::string line = head;
  // The 2 is for the brackets. At width 80, room is 77; with a head of 5 and a tail of 30 columns
  // the bar gets 40 cells, 20 of them filled at half way.
  const int barWidth = room - static_cast<int>(line.size() + std::string(tail).size()) - 2;
  // With fewer than five cells the bar is dropped; the figures stay if they fit, else only the
  // percentage does.
  if (barWidth >= 5) {
    const int filled = total == 0 ? barWidth : static_cast<int>(done * barWidth / total);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '.');
    line += ']';
    line += tail;
  } else if (static_cast<int>(line.size() + std::string(tail).size()) <= room) {
    line += tail;
  }
  if (static_cast<int>(line.size()) > room) line.resize(room > 0 ? room : 0);
  return line;
}

void ProgressBar::Draw(unsigned long long done) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line(1, '\r');
  line += Line(done, input_.Size(), seconds, TerminalWidth());
  // Set before the write, so a signal arriving during it already finds the bar recorded as shown;
  // Clear resets it only after erasing.
  SetProgressShown(true);
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  // Back to the first column, then erase to the end of the line.
  static const char kErase[] = "\r\033[K";
  ssize_t ignored = write(STDERR_FILENO, kErase, sizeof kErase - 1);
  (void)ignored;
  drawn_ = false;
  SetProgressShown(false);
}

}  // namespace cvhost
