// A plain reference of the text normaliser, kept for tests only: it runs the four passes one
// after another, a unit at a time, each on a fresh copy, exactly as the behaviour is described
// in text/normalize.h. Tests compare the module's in-place normaliser against it.
#ifndef PLAINTEXT_TESTS_SUPPORT_REFERENCE_NORMALIZER_H_
#define PLAINTEXT_TESTS_SUPPORT_REFERENCE_NORMALIZER_H_

#include <cstdint>
#include <vector>

#include "text/normalize.h"

namespace plaintext::testing {

// Returns the normalised copy of text; 8-bit and 16-bit units.
std::vector<std::uint8_t> ReferenceNormalize(const std::vector<std::uint8_t>& text,
                                             const NormalizeOptions& options);
std::vector<std::uint16_t> ReferenceNormalize(const std::vector<std::uint16_t>& text,
                                              const NormalizeOptions& options);

}  // namespace plaintext::testing

#endif  // PLAINTEXT_TESTS_SUPPORT_REFERENCE_NORMALIZER_H_
