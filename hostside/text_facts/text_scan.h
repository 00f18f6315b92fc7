// The host side's one scan of an input's text as the reader keeps it: the controls it drops, and
// the ill-formed pieces that the text output writes as U+FFFD (UTF-8 and UTF-16 that is not
// well formed, the bytes a single-byte code page leaves undefined), with where the first one
// begins. A dropped control is no part of the text: it neither parts a sequence nor ends one,
// so `C3 0C A9` is the well-formed "é" that the reader stores, and the text output writes, once
// the 0C is gone. The odd final byte of UTF-16, which the reader ignores and the text output
// never sees, is no replacement: it is reported apart. Multi-byte code-page text has its
// controls counted only (its decoders count what they replace).
//
// The scan runs the widest of its code paths (kScanPaths, in base/code_paths.h's list form)
// that this processor has: vectors check UTF-8, look for surrogates, test bytes against the
// code page's set and count controls a block at a time, and bytes go one at a time only where
// a block holds something to look at closely. Used by cvhost's counting tap (summary, --strict,
// the UTF-8 hint; tools/cvhost/import_counts.h) and by --charset auto, which also watches an
// import's bytes for the first that is not ASCII (AsciiLength).
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_TEXT_SCAN_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_TEXT_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/code_paths.h"

namespace cvhostside {

enum class ScanForm { kUtf8, kUtf16Le, kUtf16Be, kSingleByte, kMultiByte };

// A set of the bytes 80 to FF: byte b is in it when bit (b >> 4) - 8 of rows[b & 15] is set,
// the shape of a vector's table lookup.
struct UpperByteSet {
  alignas(16) std::uint8_t rows[16] = {};

  void Add(std::uint8_t byte) {
    if (byte >= 0x80) rows[byte & 15] |= static_cast<std::uint8_t>(1u << ((byte >> 4) - 8));
  }
  bool Has(std::uint8_t byte) const {
    return byte >= 0x80 && ((rows[byte & 15] >> ((byte >> 4) - 8)) & 1) != 0;
  }
};

enum class ScanGoal {
  kCounts,   // count everything
  kVerdict,  // whether the text is well formed: stops at the first ill-formed piece and
             // counts no controls
};

struct ScanKernels;

class TextScan {
 public:
  // `undefined`: for kSingleByte, the bytes its code page leaves undefined; null: its
  // replacements are not counted. kVerdict is for kUtf8.
  explicit TextScan(ScanForm form, const UpperByteSet* undefined = nullptr,
                    ScanGoal goal = ScanGoal::kCounts);

  // The next bytes of the input, in order.
  void Add(const std::uint8_t* data, std::size_t size);
  // The end of the input: a sequence it cuts is ill-formed.
  void Finish();

  ScanForm Form() const { return form_; }
  // Bytes added so far.
  unsigned long long Scanned() const { return at_; }
  // Control characters the reader drops (1 to 31 but tab, line feed, return and 28).
  unsigned long long DroppedControls() const { return dropped_; }
  // Ill-formed pieces, each one U+FFFD in the text output; none for multi-byte code pages and
  // a single-byte one without its set. With kVerdict, 0 or 1.
  std::optional<unsigned long long> IllFormed() const;
  // Where the first of them begins, counted from the first byte added.
  std::optional<unsigned long long> FirstIllFormed() const { return first_; }
  // UTF-16: where the odd final byte is, when there is one (once Finish has run).
  std::optional<unsigned long long> OddFinalByte() const { return oddFinal_; }
  // UTF-8: whether a byte from 0x80 was seen (up to the first ill-formed piece, with kVerdict).
  bool NonAscii() const { return nonAscii_; }
  // kVerdict: well-formed so far, or once Finish has run, all through.
  bool WellFormed() const { return ill_ == 0; }

 private:
  void Ill(unsigned long long offset);
  void Remember(const std::uint8_t* data, std::size_t size);
  void TakeStateFromTail();
  void Utf8Add(const std::uint8_t* data, std::size_t size);
  void Utf8Bytes(const std::uint8_t* data, std::size_t size);
  void Utf8Byte(std::uint8_t byte, unsigned long long offset);
  void Utf16Add(const std::uint8_t* data, std::size_t size);
  void Unit(std::uint32_t unit, unsigned long long offset);
  void CodePageAdd(const std::uint8_t* data, std::size_t size);
  void CodePageBytes(const std::uint8_t* data, std::size_t size, unsigned long long offset);

  ScanForm form_;
  ScanGoal goal_;
  const ScanKernels* kernels_;
  UpperByteSet undefined_;
  bool hasSet_;
  unsigned long long at_ = 0;  // the offset of the next byte
  unsigned long long dropped_ = 0;
  unsigned long long ill_ = 0;
  std::optional<unsigned long long> first_;
  bool stopped_ = false;
  bool nonAscii_ = false;
  // UTF-8: continuation bytes still needed, the range of the next one and where the sequence
  // began.
  unsigned needs_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;
  unsigned long long leadAt_ = 0;
  // The last 32 bytes added, as read; after bytes a block took the state above is stale
  // (`fromTail_`) and is taken from them when the bytes are next looked at one by one.
  std::uint8_t tail_[32] = {};
  bool fromTail_ = false;
  // UTF-16: a byte of a unit that the end of an Add cut, and a high surrogate waiting for its
  // partner.
  std::optional<std::uint8_t> oddByte_;
  unsigned long long oddAt_ = 0;
  bool highSurrogate_ = false;
  unsigned long long highAt_ = 0;
  std::optional<unsigned long long> oddFinal_;
};

// How many bytes from `data` on are ASCII (below 0x80) before the first that is not: `size` when
// all are. On the widest path that runs, like the scan.
std::size_t AsciiLength(const std::uint8_t* data, std::size_t size);

// Line ends as the reader sees them (LF, CR and CR LF, each one; a dropped control between CR
// and LF is no part of the text), for naming the line of an offset: the line of the unit at
// `offset` is 1 + the line ends counted before it.
class LineCount {
 public:
  explicit LineCount(ScanForm form) : form_(form) {}
  void Add(const std::uint8_t* data, std::size_t size);
  unsigned long long LineEnds() const { return ends_; }

 private:
  void Unit(std::uint32_t unit);
  ScanForm form_;
  unsigned long long ends_ = 0;
  bool afterCr_ = false;
  std::optional<std::uint8_t> oddByte_;
};

// The scan's code paths: scalar (the reference), SSE2 (the x86-64 baseline: blocks of ASCII
// and of units without surrogates, controls counted by comparisons), AVX2 (UTF-8 checked,
// code-page bytes tested against their set and controls counted by table lookups) and AVX-512
// (the same tests on 64 bytes in one register, their hits counted from masks).
enum class ScanPath { kScalar, kSse2, kAvx2, kAvx512 };

struct ScanFunctions {
  const ScanKernels* kernels;  // null for the scalar path
};

using ScanPathList = plaintext::CodePaths<ScanPath, ScanFunctions, 4>;
extern const ScanPathList kScanPaths;

// Makes new scans use `path`, or the best there is when it does not run. For tests and
// measurements that compare them.
void UseScanPath(ScanPath path);
ScanPath ScanPathInUse();

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_TEXT_SCAN_H_
