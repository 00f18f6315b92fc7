#include "tools/cvhost/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/cvhost/input_file.h"

namespace cvhost {

ProgressBar::ProgressBar(const InputFile& input)
    : input_(input), enabled_(input.Size() > kThreshold && isatty(STDERR_FILENO) == 1) {}

void ProgressBar::Update() {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  Draw(input_.Furthest());
}

void ProgressBar::Draw(unsigned long long done) {
  unsigned long long total = input_.Size();
  if (done > total) done = total;
  constexpr int kWidth = 30;
  int filled = total == 0 ? kWidth : static_cast<int>(done * kWidth / total);
  int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  char line[160];
  int length = std::snprintf(line, sizeof line, "\r%3d%% [%s] %.1f / %.1f MiB", percent,
                             bar.c_str(), done / 1048576.0, total / 1048576.0);
  if (length > 0) {
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    (void)ignored;
  }
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  static const char kErase[] = "\r\033[K";
  ssize_t ignored = write(STDERR_FILENO, kErase, sizeof kErase - 1);
  (void)ignored;
  drawn_ = false;
}

}  // namespace cvhost
