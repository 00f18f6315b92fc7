// The control masks: which control values (1 to 31 except 28, bit v for value v) belong to
// text, and which of the others recognition tolerates. The one definition of the control filter
// that the normaliser, the slice cutting and the slice reader apply: a control outside the text
// mask is dropped from the text.
#ifndef CORVANE_BASE_CONTROL_MASKS_H_
#define CORVANE_BASE_CONTROL_MASKS_H_

#include <cstdint>

namespace plaintext {

inline constexpr std::uint32_t kTextControlMask = 0x2600;           // tab, LF, CR
inline constexpr std::uint32_t kToleratedControlMask = 0xacbafec9;  // rarer controls, counted
// Value 28 is never treated as a control.
inline constexpr unsigned kNeverControl = 28;
// Bits of the control values: 1 to 31 except 28.
inline constexpr std::uint32_t kControlValueMask = 0xFFFFFFFEu & ~(1u << kNeverControl);

// Whether `unit` is a control value at all.
constexpr bool IsControl(unsigned unit) {
  return unit >= 1 && unit <= 31 && unit != kNeverControl;
}

// Whether the control filter drops `unit` under `textControlMask`.
constexpr bool IsDroppedControl(unsigned unit, std::uint32_t textControlMask) {
  return IsControl(unit) && (textControlMask >> unit & 1) == 0;
}

}  // namespace plaintext

#endif  // CORVANE_BASE_CONTROL_MASKS_H_
