// The text normaliser's entry points and its list of code paths: the widest of the AVX-512 path,
// the AVX2 kernel and the SSE2 kernel that the processor has, else the scalar sweep.
#include "text/normalize.h"

#include "text/normalize_machine.h"
#include "text/normalize_paths.h"

namespace plaintext {
namespace normalize_detail {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// Both public functions forward to one pair of function pointers, picked from a table of code
// paths on the first call and kept for the life of the process. The scalar pair is built here: it
// turns the run-time options into template arguments of one sweep, while the remaining details
// travel in its settings.
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif
#if defined(__x86_64__)
constexpr bool kX86_64 = true;
#else
constexpr bool kX86_64 = false;
#endif

template <typename Unit, bool kSwapped>
std::size_t ScalarNormalizeAs(Unit* text, std::size_t count, const NormalizeOptions& options) {
  const Settings settings = MakeSettings(options);
  // Either remove option selects the sweep with returns; which of the two is set reaches it only
  // through the settings. With removeParagraphReturns and spacesToTab set, the call is
  // ScalarSweep<Unit, true, true, kSwapped>.
  const bool returns = options.removeLineEndReturns || options.removeParagraphReturns;
  if (returns && options.spacesToTab) {
    return ScalarSweep<Unit, true, true, kSwapped>(text, count, settings);
  }
  if (returns) return ScalarSweep<Unit, true, false, kSwapped>(text, count, settings);
  if (options.spacesToTab) return ScalarSweep<Unit, false, true, kSwapped>(text, count, settings);
  return ScalarSweep<Unit, false, false, kSwapped>(text, count, settings);
}

template <typename Unit>
std::size_t ScalarNormalize(Unit* text, std::size_t count,
                            const NormalizeOptions& options) noexcept {
  // Single bytes have no order to swap, so swapBytes is ignored for 8-bit text.
  if (sizeof(Unit) == 2 && options.swapBytes) {
    return ScalarNormalizeAs<Unit, true>(text, count, options);
  }
  return ScalarNormalizeAs<Unit, false>(text, count, options);
}

constexpr NormalizeFunctions kScalarFunctions = {ScalarNormalize<std::uint8_t>,
                                                 ScalarNormalize<std::uint16_t>};
#if defined(__x86_64__) || defined(__i386__)
constexpr NormalizeFunctions kSse2Functions = {Sse2NormalizeBytes, Sse2NormalizeUnits};
constexpr NormalizeFunctions kAvx2Functions = {Avx2NormalizeBytes, Avx2NormalizeUnits};
#else
// The table names these pairs on every target, so they must exist here too; its rows for them then
// carry kX86 as false.
constexpr NormalizeFunctions kSse2Functions = kScalarFunctions;
constexpr NormalizeFunctions kAvx2Functions = kScalarFunctions;
#endif
#if defined(__x86_64__)
constexpr NormalizeFunctions kAvx512Functions = {Avx512NormalizeBytes, Avx512NormalizeUnits};
#else
constexpr NormalizeFunctions kAvx512Functions = kScalarFunctions;
#endif

}  // namespace

// Rows run from narrowest to widest. The scalar row asks for no processor feature and is marked
// true on every target, which leaves a path to fall back on. The AVX-512 row lists the AVX2, BMI
// and POPCNT flags as well as its own.
const NormalizePaths kNormalizePaths = {{{
    {NormalizePath::kScalar, "scalar", 0, true, kScalarFunctions},
    {NormalizePath::kSse2, "sse2", kCpuSse2, kX86, kSse2Functions},
    {NormalizePath::kAvx2, "avx2", kCpuAvx2 | kCpuBmi1 | kCpuBmi2 | kCpuPopcnt, kX86,
     kAvx2Functions},
    {NormalizePath::kAvx512, "avx512", kCpuAvx512 | kCpuAvx2 | kCpuBmi1 | kCpuBmi2 | kCpuPopcnt,
     kX86_64, kAvx512Functions},
}}};

}  // namespace normalize_detail

namespace {

// The widest path that runs, chosen once.
const normalize_detail::NormalizeFunctions& Best() {
  // A local static is initialised once even if several threads make the first call together, so
  // callers need no lock or set-up call.
  static const normalize_detail::NormalizeFunctions& best =
      normalize_detail::kNormalizePaths.Best().functions;
  return best;
}

}  // namespace

std::size_t NormalizeBytes(std::uint8_t* text, std::size_t count, const NormalizeOptions& options) {
  return Best().bytes(text, count, options);
}

// The count is in 16-bit units, not bytes: ten bytes of UTF-16 are a count of 5.
std::size_t NormalizeUnits(std::uint16_t* text, std::size_t count,
                           const NormalizeOptions& options) {
  return Best().units(text, count, options);
}

}  // namespace plaintext
