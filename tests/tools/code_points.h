// The code points of well-formed UTF-8, for tests that compare decoded text character by
// character. Used by the multi-byte and the character-set table tests.
#ifndef CORVANE_TESTS_TOOLS_CODE_POINTS_H_
#define CORVANE_TESTS_TOOLS_CODE_POINTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

inline std::vector<std::uint32_t> CodePoints(const std::string& utf8) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

}  // namespace cvtest

#endif  // CORVANE_TESTS_TOOLS_CODE_POINTS_H_
