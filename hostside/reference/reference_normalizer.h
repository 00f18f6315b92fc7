// A plain reference of the text normaliser, kept for tests only: it runs the four passes one
// after another, a unit at a time, each on a fresh copy, exactly as the behaviour is described
// in text/normalize.h. Tests compare the module's in-place normaliser against it, on inputs
// from the generators below.
#ifndef CORVANE_HOSTSIDE_REFERENCE_REFERENCE_NORMALIZER_H_
#define CORVANE_HOSTSIDE_REFERENCE_REFERENCE_NORMALIZER_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "text/normalize.h"

namespace cvhostside::reference {

using plaintext::NormalizeOptions;

// Returns the normalised copy of text; 8-bit and 16-bit units.
std::vector<std::uint8_t> ReferenceNormalize(const std::vector<std::uint8_t>& text,
                                             const NormalizeOptions& options);
std::vector<std::uint16_t> ReferenceNormalize(const std::vector<std::uint16_t>& text,
                                              const NormalizeOptions& options);

// text[0, k) and text[k, end) cleaned one after the other, as the reader cleans two slices, and
// joined: when the last unit of the first that the control filter keeps is a CR (in 16-bit text
// also U+2029) and the first one of the second is an LF (U+2028), that LF is left out, as
// cleaning the whole text leaves it out. Where parting the text there changes nothing, this is
// the whole text cleaned.
std::vector<std::uint8_t> ReferenceNormalizeParted(const std::vector<std::uint8_t>& text,
                                                   std::size_t k, const NormalizeOptions& options);
std::vector<std::uint16_t> ReferenceNormalizeParted(const std::vector<std::uint16_t>& text,
                                                    std::size_t k, const NormalizeOptions& options);

// Every combination of the options that the normaliser branches on: three control masks, both
// return options, spaces to tab off or with counts -1, 0, 1, 2, 3, 4 and 8, Shift-JIS on or off.
std::vector<NormalizeOptions> NormalizerOptionSets();

// Random units biased towards those the passes treat specially (CR, LF, space, tab, dropped
// controls, NUL, 28, 0x81, 0x40, separators, high values), with runs of them.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t length);
std::vector<std::uint16_t> RandomUnits(std::mt19937& random, std::size_t length);

// Text shaped like a document of about length units: words (ASCII or high bytes), space runs
// of every length, full-width spaces, every kind of line end and blank line, a few controls.
std::vector<std::uint8_t> DocumentBytes(std::mt19937& random, std::size_t length);
std::vector<std::uint16_t> DocumentUnits(std::mt19937& random, std::size_t length);

// Prose as an import meets it: lines of 40 to 100 units (words of ASCII letters or now and then
// of high units, single spaces), blank lines between paragraphs, some paragraphs indented by
// spaces or a tab, every line ended as lineEnd says. Now and then (about one line in
// oddOneIn, none for 0) a line holds something else: a trailing space run, a tab, a dropped
// control, a NUL or 28, a full-width space, a separator in 16-bit text, or a line end of
// another kind.
enum class ProseLineEnd { kCrLf, kLf, kCr };
std::vector<std::uint8_t> ProseBytes(std::mt19937& random, std::size_t length, ProseLineEnd lineEnd,
                                     unsigned oddOneIn);
std::vector<std::uint16_t> ProseUnits(std::mt19937& random, std::size_t length,
                                      ProseLineEnd lineEnd, unsigned oddOneIn);

}  // namespace cvhostside::reference

// The name the module's tests still use.
namespace plaintext {
namespace testing = ::cvhostside::reference;
}  // namespace plaintext

#endif  // CORVANE_HOSTSIDE_REFERENCE_REFERENCE_NORMALIZER_H_
