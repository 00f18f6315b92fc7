// The normaliser's code paths: the portable scalar sweep and the vector kernels, in one list
// from which NormalizeBytes and NormalizeUnits take the widest that runs, and tests, benchmarks
// and fuzzers every path this build and processor have. Internal to the module.
#ifndef CORVANE_TEXT_NORMALIZE_PATHS_H_
#define CORVANE_TEXT_NORMALIZE_PATHS_H_

#include <cstddef>
#include <cstdint>

#include "base/code_paths.h"
#include "text/normalize.h"

namespace plaintext::normalize_detail {

enum class NormalizePath { kScalar, kSse2, kAvx2, kAvx512 };

struct NormalizeFunctions {
  std::size_t (*bytes)(std::uint8_t* text, std::size_t count,
                       const NormalizeOptions& options) noexcept;
  std::size_t (*units)(std::uint16_t* text, std::size_t count,
                       const NormalizeOptions& options) noexcept;
};

using NormalizePaths = CodePaths<NormalizePath, NormalizeFunctions, 4>;

// scalar, sse2, avx2 (which also needs BMI1, BMI2 and POPCNT) and avx512 (the AVX2 kernel with
// passes 1 and 2 by AVX-512 F, BW and VBMI2); the vector paths are built for x86 only, avx512
// for x86-64 only.
extern const NormalizePaths kNormalizePaths;

// Whether this build and this processor can run the path. kScalar always can.
inline bool PathAvailable(NormalizePath path) noexcept {
  return kNormalizePaths.Available(path);
}

// NormalizeBytes and NormalizeUnits on the given path, which must be available.
inline std::size_t NormalizeBytesOn(NormalizePath path, std::uint8_t* text, std::size_t count,
                                    const NormalizeOptions& options) noexcept {
  return kNormalizePaths.Of(path).functions.bytes(text, count, options);
}
inline std::size_t NormalizeUnitsOn(NormalizePath path, std::uint16_t* text, std::size_t count,
                                    const NormalizeOptions& options) noexcept {
  return kNormalizePaths.Of(path).functions.units(text, count, options);
}

// The vector kernels (text/normalize_sse2.cc, text/normalize_avx2.cc), built for x86 only (the
// AVX-512 one for x86-64). Each runs the processor instructions its name says (the AVX2 kernel
// also BMI1, BMI2 and POPCNT, the AVX-512 one also AVX2's); call only when PathAvailable says so.
std::size_t Sse2NormalizeBytes(std::uint8_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Sse2NormalizeUnits(std::uint16_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Avx2NormalizeBytes(std::uint8_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Avx2NormalizeUnits(std::uint16_t* text, std::size_t count,
                               const NormalizeOptions& options) noexcept;
std::size_t Avx512NormalizeBytes(std::uint8_t* text, std::size_t count,
                                 const NormalizeOptions& options) noexcept;
std::size_t Avx512NormalizeUnits(std::uint16_t* text, std::size_t count,
                                 const NormalizeOptions& options) noexcept;

}  // namespace plaintext::normalize_detail

#endif  // CORVANE_TEXT_NORMALIZE_PATHS_H_
