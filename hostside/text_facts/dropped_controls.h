// The controls that the reader drops from the text, as base/control_masks.h defines them (its
// control filter under the text mask), and the same rule as tables for vector tests. Used by the
// text scan (text_scan.h), whose counts and checks see the text as the reader keeps it.
// Header-only.
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_DROPPED_CONTROLS_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_DROPPED_CONTROLS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/control_masks.h"

namespace cvhostside {

// Whether the reader drops the byte or 16-bit unit `unit` from the text.
constexpr bool IsDroppedUnit(unsigned unit) {
  return plaintext::IsDroppedControl(unit, plaintext::kTextControlMask);
}

// A test of bytes by nibbles: byte b is dropped when kDroppedByLow[b & 15] and
// kDroppedByHigh[b >> 4] share a bit (bit 0 for the bytes 0 to 15, bit 1 for 16 to 31).
alignas(16) inline constexpr std::array<std::uint8_t, 16> kDroppedByLow = [] {
  std::array<std::uint8_t, 16> table{};
  for (unsigned low = 0; low < 16; ++low) {
    table[low] =
        static_cast<std::uint8_t>((IsDroppedUnit(low) ? 1 : 0) | (IsDroppedUnit(16 + low) ? 2 : 0));
  }
  return table;
}();
alignas(16) inline constexpr std::array<std::uint8_t, 16> kDroppedByHigh = {1, 2};

// The values below 32 that are kept (NUL, the text's controls and 28), for tests by comparison.
inline constexpr std::size_t kKeptBelow32Count = [] {
  std::size_t count = 0;
  for (unsigned v = 0; v < 32; ++v)
    count += IsDroppedUnit(v) ? 0 : 1;
  return count;
}();
inline constexpr std::array<std::uint8_t, kKeptBelow32Count> kKeptBelow32 = [] {
  std::array<std::uint8_t, kKeptBelow32Count> kept{};
  std::size_t at = 0;
  for (unsigned v = 0; v < 32; ++v) {
    if (!IsDroppedUnit(v)) kept[at++] = static_cast<std::uint8_t>(v);
  }
  return kept;
}();

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_DROPPED_CONTROLS_H_
