// The in-place normaliser against the plain reference, 8-bit and 16-bit (also with the bytes of
// each unit swapped), on every path the processor can run (scalar, SSE2, AVX2), on any input.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "hostside/reference/reference_normalizer.h"
#include "text/normalize.h"
#include "text/normalize_paths.h"

namespace {

using plaintext::normalize_detail::NormalizePath;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cvfuzz::FuzzInput input(data, size);
  const plaintext::NormalizeOptions options = input.Options();
  const std::vector<std::uint8_t> expectedBytes =
      cvhostside::reference::ReferenceNormalize(input.bytes, options);
  const std::vector<std::uint16_t> originalUnits = input.Units(false);
  const std::vector<std::uint16_t> expectedUnits =
      cvhostside::reference::ReferenceNormalize(originalUnits, options);

  for (const auto& entry : plaintext::normalize_detail::kNormalizePaths) {
    if (!entry.Runs()) continue;
    const NormalizePath path = entry.path;
    std::vector<std::uint8_t> bytes = input.bytes;
    bytes.resize(
        plaintext::normalize_detail::NormalizeBytesOn(path, bytes.data(), bytes.size(), options));
    if (bytes != expectedBytes) std::abort();
    std::vector<std::uint16_t> units = originalUnits;
    units.resize(
        plaintext::normalize_detail::NormalizeUnitsOn(path, units.data(), units.size(), options));
    if (units != expectedUnits) std::abort();
    // The same units big-endian, read swapped.
    plaintext::NormalizeOptions swappedOptions = options;
    swappedOptions.swapBytes = true;
    units = originalUnits;
    for (std::uint16_t& unit : units)
      unit = static_cast<std::uint16_t>((unit << 8) | (unit >> 8));
    units.resize(plaintext::normalize_detail::NormalizeUnitsOn(path, units.data(), units.size(),
                                                               swappedOptions));
    if (units != expectedUnits) std::abort();
  }
  return 0;
}
