// The in-place normaliser against the plain reference, 8-bit and 16-bit, on any input.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "tests/support/reference_normalizer.h"
#include "text/normalize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cvfuzz::FuzzInput input(data, size);
  const plaintext::NormalizeOptions options = input.Options();

  std::vector<std::uint8_t> bytes = input.bytes;
  const std::size_t kept = plaintext::NormalizeBytes(bytes.data(), bytes.size(), options);
  bytes.resize(kept);
  if (bytes != plaintext::testing::ReferenceNormalize(input.bytes, options)) std::abort();

  const std::vector<std::uint16_t> original = input.Units(false);
  std::vector<std::uint16_t> units = original;
  units.resize(plaintext::NormalizeUnits(units.data(), units.size(), options));
  if (units != plaintext::testing::ReferenceNormalize(original, options)) std::abort();
  return 0;
}
