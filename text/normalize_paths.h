// The normaliser's code paths: the portable scalar sweep and the vector kernels, with the
// dispatch that NormalizeBytes and NormalizeUnits use. Internal to the module; tests and
// benchmarks use it to run each path on its own.
#ifndef CORVANE_TEXT_NORMALIZE_PATHS_H_
#define CORVANE_TEXT_NORMALIZE_PATHS_H_

#include <cstddef>
#include <cstdint>

#include "text/normalize.h"

namespace plaintext::normalize_detail {

enum class NormalizePath { kScalar, kSse2, kAvx2 };

// Whether this build and this processor can run the path. kScalar always can.
bool PathAvailable(NormalizePath path) noexcept;

// The fastest available path, chosen once from the processor's features.
NormalizePath BestPath() noexcept;

// NormalizeBytes and NormalizeUnits on the given path, which must be available.
std::size_t NormalizeBytesOn(NormalizePath path, std::uint8_t* text, std::size_t count,
                             const NormalizeOptions& options) noexcept;
std::size_t NormalizeUnitsOn(NormalizePath path, std::uint16_t* text, std::size_t count,
                             const NormalizeOptions& options) noexcept;

// The vector kernels (text/normalize_sse2.cc, text/normalize_avx2.cc). Each runs the
// processor instructions its name says (the AVX2 kernel also BMI1, BMI2 and POPCNT); call
// only when PathAvailable says so.
std::size_t Sse2NormalizeBytes(std::uint8_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Sse2NormalizeUnits(std::uint16_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Avx2NormalizeBytes(std::uint8_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Avx2NormalizeUnits(std::uint16_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;

}  // namespace plaintext::normalize_detail

#endif  // CORVANE_TEXT_NORMALIZE_PATHS_H_
