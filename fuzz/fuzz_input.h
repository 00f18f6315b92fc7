// Splitting a fuzzer's input into option bits and the text to work on. Used by the fuzz targets.
#ifndef CORVANE_FUZZ_FUZZ_INPUT_H_
#define CORVANE_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/normalize.h"

namespace cvfuzz {

// The first byte chooses the options, the rest is the text.
struct FuzzInput {
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> bytes;

  FuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    flags = data[0];
    bytes.assign(data + 1, data + size);
  }

  plaintext::NormalizeOptions Options() const {
    plaintext::NormalizeOptions options;
    options.removeLineEndReturns = (flags & 1) != 0;
    options.removeParagraphReturns = (flags & 2) != 0;
    options.spacesToTab = (flags & 4) != 0;
    options.spacesToTabCount = static_cast<std::int32_t>((flags >> 4) & 7) - 1;  // -1 to 6
    options.shiftJisSpaces = (flags & 8) != 0;
    return options;
  }

  std::vector<std::uint16_t> Units(bool bigEndian) const {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const unsigned first = bytes[i];
      const unsigned second = bytes[i + 1];
      units.push_back(
          static_cast<std::uint16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
  }
};

}  // namespace cvfuzz

#endif  // CORVANE_FUZZ_FUZZ_INPUT_H_
