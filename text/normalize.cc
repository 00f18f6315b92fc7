// The text normaliser's entry points and the choice of code path: the AVX2 kernel where the
// processor has it, else the SSE2 kernel, else the scalar sweep.
#include "text/normalize.h"

#include "text/normalize_machine.h"
#include "text/normalize_paths.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace plaintext {
namespace normalize_detail {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif

template <typename Unit, bool kSwapped>
std::size_t ScalarNormalizeAs(Unit* text, std::size_t count, const NormalizeOptions& options) {
  const Settings settings = MakeSettings(options);
  const bool returns = options.removeLineEndReturns || options.removeParagraphReturns;
  if (returns && options.spacesToTab) {
    return ScalarSweep<Unit, true, true, kSwapped>(text, count, settings);
  }
  if (returns) return ScalarSweep<Unit, true, false, kSwapped>(text, count, settings);
  if (options.spacesToTab) return ScalarSweep<Unit, false, true, kSwapped>(text, count, settings);
  return ScalarSweep<Unit, false, false, kSwapped>(text, count, settings);
}

template <typename Unit>
std::size_t ScalarNormalize(Unit* text, std::size_t count, const NormalizeOptions& options) {
  if (sizeof(Unit) == 2 && options.swapBytes) {
    return ScalarNormalizeAs<Unit, true>(text, count, options);
  }
  return ScalarNormalizeAs<Unit, false>(text, count, options);
}

#ifdef _MSC_VER
// The Microsoft ABI build has no compiler runtime for __builtin_cpu_supports: the processor's
// features come from CPUID, and AVX2 counts only when the system saves the YMM state.
__attribute__((target("xsave"))) bool CpuidSays(NormalizePath path) noexcept {
  int info[4];
  __cpuid(info, 0);
  const int highest = info[0];
  __cpuid(info, 1);
  if (path == NormalizePath::kSse2) return (info[3] >> 26) & 1;
  const bool popcnt = (info[2] >> 23) & 1, osxsave = (info[2] >> 27) & 1;
  const bool avx = (info[2] >> 28) & 1;
  if (highest < 7 || !popcnt || !osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
  __cpuidex(info, 7, 0);
  const bool bmi1 = (info[1] >> 3) & 1, avx2 = (info[1] >> 5) & 1, bmi2 = (info[1] >> 8) & 1;
  return bmi1 && avx2 && bmi2;
}
#endif

}  // namespace

bool PathAvailable(NormalizePath path) noexcept {
  if (path == NormalizePath::kScalar) return true;
  if constexpr (kX86) {
#ifdef _MSC_VER
    if (path == NormalizePath::kSse2 || path == NormalizePath::kAvx2) return CpuidSays(path);
#else
    __builtin_cpu_init();
    if (path == NormalizePath::kSse2) return __builtin_cpu_supports("sse2");
    if (path == NormalizePath::kAvx2) {
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }
#endif
  }
  return false;
}

NormalizePath BestPath() noexcept {
  static const NormalizePath best = PathAvailable(NormalizePath::kAvx2)   ? NormalizePath::kAvx2
                                    : PathAvailable(NormalizePath::kSse2) ? NormalizePath::kSse2
                                                                          : NormalizePath::kScalar;
  return best;
}

std::size_t NormalizeBytesOn(NormalizePath path, std::uint8_t* text, std::size_t count,
                             const NormalizeOptions& options) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (path == NormalizePath::kAvx2) return Avx2NormalizeBytes(text, count, options);
  if (path == NormalizePath::kSse2) return Sse2NormalizeBytes(text, count, options);
#endif
  (void)path;
  return ScalarNormalize(text, count, options);
}

std::size_t NormalizeUnitsOn(NormalizePath path, std::uint16_t* text, std::size_t count,
                             const NormalizeOptions& options) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (path == NormalizePath::kAvx2) return Avx2NormalizeUnits(text, count, options);
  if (path == NormalizePath::kSse2) return Sse2NormalizeUnits(text, count, options);
#endif
  (void)path;
  return ScalarNormalize(text, count, options);
}

}  // namespace normalize_detail

std::size_t NormalizeBytes(std::uint8_t* text, std::size_t count, const NormalizeOptions& options) {
  return normalize_detail::NormalizeBytesOn(normalize_detail::BestPath(), text, count, options);
}

std::size_t NormalizeUnits(std::uint16_t* text, std::size_t count,
                           const NormalizeOptions& options) {
  return normalize_detail::NormalizeUnitsOn(normalize_detail::BestPath(), text, count, options);
}

}  // namespace plaintext
