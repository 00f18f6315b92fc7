// The block loops of the text scan's vector paths (text_scan_sse2.cc, text_scan_avx2.cc,
// text_scan_avx512.cc), which the scan (text_scan.cc) runs between its byte-by-byte steps.
// Internal to text_facts/.
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_SCAN_KERNELS_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_SCAN_KERNELS_H_

#include <cstddef>
#include <cstdint>

#include "hostside/text_facts/text_scan.h"

namespace cvhostside {

// For a lookup of an UpperByteSet's rows by a byte's low nibble: the bit of the row that its
// high nibble picks (none for ASCII).
alignas(16) inline constexpr std::uint8_t kUpperByteBits[16] = {0, 0, 0, 0, 0,  0,  0,  0,
                                                                1, 2, 4, 8, 16, 32, 64, 128};

// What the loops found in the bytes they took.
struct ScanTally {
  unsigned long long dropped = 0;
  unsigned long long undefined = 0;
  bool nonAscii = false;
};

struct ScanKernels {
  // The loops take whole blocks of this many bytes.
  std::size_t block;
  // Blocks from `data` on (up to `size` bytes) that are well-formed UTF-8 after the 32 bytes
  // at `before`, a sequence cut at their end allowed; returns how many bytes they hold. Whether
  // they hold a byte from 0x80 is noted, and with `counts` their dropped controls are counted.
  std::size_t (*utf8)(const std::uint8_t* data, std::size_t size, const std::uint8_t* before,
                      bool counts, ScanTally& tally);
  // Blocks of UTF-16 (big-endian with `big`) that hold no surrogate; returns their bytes.
  std::size_t (*utf16)(const std::uint8_t* data, std::size_t size, bool big, ScanTally& tally);
  // Blocks of code-page text: their dropped controls, and with `undefined` the bytes of that set
  // among them, counted. With `stopAtUndefined` the loops stop before a block that holds one.
  // Returns their bytes.
  std::size_t (*codePage)(const std::uint8_t* data, std::size_t size, const UpperByteSet* undefined,
                          bool stopAtUndefined, ScanTally& tally);
  // Blocks of ASCII alone (no byte from 0x80) from `data` on; returns their bytes.
  std::size_t (*ascii)(const std::uint8_t* data, std::size_t size);
};

// Run them only where the processor has their instructions; where they are not built (off
// x86-64) their block size is 0 and kScanPaths says they are not.
extern const ScanKernels kSse2ScanKernels;
extern const ScanKernels kAvx2ScanKernels;
extern const ScanKernels kAvx512ScanKernels;

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_SCAN_KERNELS_H_
