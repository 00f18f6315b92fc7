// The reference recognition: each rule a step of its own, on a copy of the sample.
#include "hostside/reference/reference_recognition.h"

#include <algorithm>
#include <string>

namespace cvhostside::reference {
namespace {

// Controls that never occur in text: one of them refuses the sample.
constexpr int kRefused[] = {1, 2, 4, 5, 8, 16, 18, 22, 24, 25, 30};
// Rarer controls: each one counts towards the share.
constexpr int kCounted[] = {3, 6, 7, 11, 12, 14, 15, 17, 19, 20, 21, 23, 26, 27, 29, 31};

bool In(const int* begin, const int* end, int value) {
  return std::find(begin, end, value) != end;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// The first `most` tokens of text: runs of bytes other than the separators.
std::vector<std::string> Tokens(const std::string& text, std::size_t most) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (tokens.size() == most) break;
    if (!IsSeparator(c)) {
      token += c;
    } else if (!token.empty()) {
      tokens.push_back(token);
      token.clear();
    }
  }
  if (!token.empty() && tokens.size() < most) tokens.push_back(token);
  return tokens;
}

}  // namespace

bool ReferenceIsPlainText(const std::vector<std::uint8_t>& sample) {
  const std::size_t n = sample.size();
  if (n >= 2 && sample[0] == 0xFF && sample[1] == 0xFE) return true;
  if (n >= 2 && sample[0] == 0xFE && sample[1] == 0xFF) return true;
  if (n >= 3 && sample[0] == 0xEF && sample[1] == 0xBB && sample[2] == 0xBF) return true;
  if (n == 0) return false;

  int counted = 0;
  for (std::uint8_t byte : sample) {
    if (In(std::begin(kRefused), std::end(kRefused), byte)) return false;
    if (In(std::begin(kCounted), std::end(kCounted), byte)) ++counted;
  }
  if (counted * 100.0 / static_cast<double>(n) > 10.0) return false;

  // The text the string tests see: the sample without its last byte, up to its first NUL.
  std::string text(sample.begin(), sample.end() - 1);
  text = text.substr(0, text.find('\0'));

  const std::string header = "%!PS-Adobe-";
  const std::size_t found = text.find(header);
  if (found != std::string::npos &&
      text.find("%%BoundingBox:", found + header.size()) != std::string::npos) {
    return false;
  }

  const std::vector<std::string> drawing = {"0", "SECTION", "2", "HEADER", "9"};
  const std::vector<std::string> tokens = Tokens(text, drawing.size());
  if (tokens.size() >= drawing.size() && std::equal(drawing.begin(), drawing.end(), tokens.begin()))
    return false;
  return true;
}

}  // namespace cvhostside::reference
