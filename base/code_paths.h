// Code paths of a routine that has loops for several instruction sets: the instruction sets a
// path needs, what this processor has, and the list type in which each such routine names its
// paths once, narrowest first, each with its functions. Dispatch takes the widest path the list
// says can run; tests, benchmarks and fuzzers walk the same list. Used by the normaliser
// (text/normalize_paths.h), by cvhost's decoders (tools/cvhost/decode/decoder_loops.h) and by the
// host side's text scan (hostside/text_facts/text_scan.h), which include it without linking the
// module: it is header-only and needs only the standard library.
#ifndef CORVANE_BASE_CODE_PATHS_H_
#define CORVANE_BASE_CODE_PATHS_H_

#include <array>
#include <cstddef>

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace plaintext {

// Instruction sets, one bit each.
enum CpuFeature : unsigned {
  kCpuSse2 = 1u << 0,
  kCpuSsse3 = 1u << 1,
  kCpuPopcnt = 1u << 2,
  kCpuAvx2 = 1u << 3,  // with the system saving the 256-bit registers
  kCpuBmi1 = 1u << 4,
  kCpuBmi2 = 1u << 5,
  kCpuAvx512 = 1u << 6,      // F, BW and VBMI2, with the system saving the 512-bit registers
  kCpuAvx512Vbmi = 1u << 7,  // VBMI's byte permutes, with the system saving the 512-bit registers
};

namespace code_paths_detail {

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#ifdef _MSC_VER
// The Microsoft ABI build has no compiler runtime for __builtin_cpu_supports: the features come
// from CPUID, and AVX2 counts only when the system saves the YMM state.
__attribute__((target("xsave"))) inline unsigned ReadCpuFeatures() noexcept {
  int info[4];
  __cpuid(info, 0);
  const int highest = info[0];
  __cpuid(info, 1);
  unsigned features = 0;
  if ((info[3] >> 26) & 1) features |= kCpuSse2;
  if ((info[2] >> 9) & 1) features |= kCpuSsse3;
  if ((info[2] >> 23) & 1) features |= kCpuPopcnt;
  const bool osxsave = (info[2] >> 27) & 1, avx = (info[2] >> 28) & 1;
  const unsigned long long saved = osxsave && avx ? _xgetbv(0) : 0;
  const bool ymmSaved = (saved & 6) == 6;
  const bool zmmSaved = (saved & 0xE6) == 0xE6;
  if (highest >= 7) {
    __cpuidex(info, 7, 0);
    if ((info[1] >> 3) & 1) features |= kCpuBmi1;
    if (((info[1] >> 5) & 1) && ymmSaved) features |= kCpuAvx2;
    if ((info[1] >> 8) & 1) features |= kCpuBmi2;
    const bool f = (info[1] >> 16) & 1, bw = (info[1] >> 30) & 1, vbmi2 = (info[2] >> 6) & 1;
    if (f && bw && vbmi2 && zmmSaved) features |= kCpuAvx512;
    if (((info[2] >> 1) & 1) && zmmSaved) features |= kCpuAvx512Vbmi;
  }
  return features;
}
#else
inline unsigned ReadCpuFeatures() noexcept {
  __builtin_cpu_init();
  unsigned features = 0;
  if (__builtin_cpu_supports("sse2")) features |= kCpuSse2;
  if (__builtin_cpu_supports("ssse3")) features |= kCpuSsse3;
  if (__builtin_cpu_supports("popcnt")) features |= kCpuPopcnt;
  if (__builtin_cpu_supports("avx2")) features |= kCpuAvx2;
  if (__builtin_cpu_supports("bmi")) features |= kCpuBmi1;
  if (__builtin_cpu_supports("bmi2")) features |= kCpuBmi2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2")) {
    features |= kCpuAvx512;
  }
  if (__builtin_cpu_supports("avx512vbmi")) features |= kCpuAvx512Vbmi;
  return features;
}
#endif
#else
inline unsigned ReadCpuFeatures() noexcept {
  return 0;
}
#endif

}  // namespace code_paths_detail

// The instruction sets of this processor (CpuFeature bits), read once.
inline unsigned CpuFeatures() noexcept {
  static const unsigned features = code_paths_detail::ReadCpuFeatures();
  return features;
}

// One code path: its identifier, its name in tests and benchmarks, the instruction sets it
// needs, whether this build has it, and its functions (a struct of function pointers).
template <typename Path, typename Functions>
struct CodePath {
  Path path;
  const char* name;
  unsigned needs;
  bool built;
  Functions functions;

  // Whether this build and this processor can run it.
  bool Runs() const noexcept { return built && (CpuFeatures() & needs) == needs; }
};

// A routine's paths, narrowest first; the first one (the portable path) always runs.
template <typename Path, typename Functions, std::size_t kCount>
struct CodePaths {
  using Entry = CodePath<Path, Functions>;
  std::array<Entry, kCount> paths;

  const Entry* begin() const noexcept { return paths.data(); }
  const Entry* end() const noexcept { return paths.data() + kCount; }

  // The entry of `path`; the first for a value the list does not name.
  const Entry& Of(Path path) const noexcept {
    for (const Entry& entry : paths) {
      if (entry.path == path) return entry;
    }
    return paths[0];
  }
  bool Available(Path path) const noexcept {
    const Entry& entry = Of(path);
    return entry.path == path && entry.Runs();
  }
  // The widest path that runs.
  const Entry& Best() const noexcept {
    const Entry* best = &paths[0];
    for (const Entry& entry : paths) {
      if (entry.Runs()) best = &entry;
    }
    return *best;
  }
  // `path` if it runs, else the widest that does.
  const Entry& OrBest(Path path) const noexcept { return Available(path) ? Of(path) : Best(); }
};

}  // namespace plaintext

#endif  // CORVANE_BASE_CODE_PATHS_H_
