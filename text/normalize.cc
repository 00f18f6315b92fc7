// The text normaliser's entry points: the options pick the instance of the fused sweep.
#include "text/normalize.h"

#include "text/normalize_machine.h"

namespace plaintext {
namespace {

using normalize_detail::ScalarSweep;
using normalize_detail::Settings;

template <typename Unit>
std::size_t Sweep(Unit* text, std::size_t count, const NormalizeOptions& options) {
  const Settings settings = normalize_detail::MakeSettings(options);
  const bool returns = options.removeLineEndReturns || options.removeParagraphReturns;
  if (returns && options.spacesToTab) return ScalarSweep<Unit, true, true>(text, count, settings);
  if (returns) return ScalarSweep<Unit, true, false>(text, count, settings);
  if (options.spacesToTab) return ScalarSweep<Unit, false, true>(text, count, settings);
  return ScalarSweep<Unit, false, false>(text, count, settings);
}

}  // namespace

std::size_t NormalizeBytes(std::uint8_t* text, std::size_t count, const NormalizeOptions& options) {
  return Sweep(text, count, options);
}

std::size_t NormalizeUnits(std::uint16_t* text, std::size_t count,
                           const NormalizeOptions& options) {
  return Sweep(text, count, options);
}

}  // namespace plaintext
