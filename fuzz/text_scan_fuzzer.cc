// The host side's text scan on every code path the processor has against the scalar path, on
// any input, in pieces that the input cuts: the same dropped controls, ill-formed pieces, first
// offset, odd final byte and UTF-8 verdict, for each form of text; and the ASCII at its start.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "hostside/text_facts/text_scan.h"

namespace {

using cvhostside::ScanForm;
using cvhostside::ScanGoal;
using cvhostside::ScanPath;

struct Findings {
  unsigned long long dropped;
  std::optional<unsigned long long> ill, first, odd;
  bool nonAscii;
  bool operator==(const Findings&) const = default;
};

Findings Scan(const std::vector<std::uint8_t>& text, const std::vector<std::size_t>& cuts,
              ScanForm form, const cvhostside::UpperByteSet& set, ScanGoal goal, ScanPath path) {
  cvhostside::UseScanPath(path);
  cvhostside::TextScan scan(form, &set, goal);
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
    // Each piece on its own, so that reading past it is caught.
    const std::vector<std::uint8_t> piece(text.begin() + static_cast<long>(from),
                                          text.begin() + static_cast<long>(to));
    scan.Add(piece.data(), piece.size());
    from = to;
  }
  scan.Finish();
  return {scan.DroppedControls(), scan.IllFormed(), scan.FirstIllFormed(), scan.OddFinalByte(),
          scan.NonAscii()};
}

}  // namespace

// The first byte picks the form (its value modulo 6, 5 meaning UTF-8's verdict) and how many
// pieces (the rest); the second, the undefined bytes of a single-byte code page (0x80 + 16 k
// to 0x8F + 16 k for k its low three bits, and 0xFF); then as many bytes as pieces less one say
// where the pieces end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned choice = data[0] % 6;
  const ScanForm form = choice == 5 ? ScanForm::kUtf8 : static_cast<ScanForm>(choice);
  const ScanGoal goal = choice == 5 ? ScanGoal::kVerdict : ScanGoal::kCounts;
  cvhostside::UpperByteSet set;
  for (unsigned b = 0; b < 16; ++b)
    set.Add(static_cast<std::uint8_t>(0x80 + 16 * (data[1] & 7) + b));
  set.Add(0xFF);
  const std::size_t pieces = std::min<std::size_t>(data[0] / 6, size - 2) + 1;
  const std::vector<std::uint8_t> text(data + 1 + pieces, data + size);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < pieces; ++k)
    cuts.push_back(std::min<std::size_t>(text.size(), data[1 + k] * text.size() / 255));
  std::sort(cuts.begin(), cuts.end());

  const Findings expected = Scan(text, {}, form, set, goal, ScanPath::kScalar);
  for (const auto& path : cvhostside::kScanPaths) {
    if (!path.Runs()) continue;
    if (Scan(text, cuts, form, set, goal, path.path) != expected) std::abort();
  }
  // The ASCII at the start, on every path, as the bytes one by one say.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80)
    ++ascii;
  for (const auto& path : cvhostside::kScanPaths) {
    if (!path.Runs()) continue;
    cvhostside::UseScanPath(path.path);
    const std::vector<std::uint8_t> copy(text);  // its own, so that reading past it is caught
    if (cvhostside::AsciiLength(copy.data(), copy.size()) != ascii) std::abort();
  }
  if (goal == ScanGoal::kVerdict) {
    const Findings counted = Scan(text, {}, form, set, ScanGoal::kCounts, ScanPath::kScalar);
    if (expected.first != counted.first) std::abort();
    if ((counted.ill == 0u) != (expected.ill == 0u)) std::abort();
  }
  return 0;
}
