// The multi-byte character sets that cvhost decodes with tables of its own, in one list: each
// set's byte structure (which bytes lead, which continue a character) and what each byte, pair
// of bytes and four-byte sequence stands for, generated when cvhost is built by
// make_multibyte_tables.pl from Perl's Encode module or ICU (each table says which). A
// catalogue row names its table with `multiByteTable` (options/catalogue_names.h). Used by the
// multi-byte decoder (multibyte_decoder.cc) and `cvhost charsets`.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_TABLES_H_
#define CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_TABLES_H_

#include <cstdint>
#include <span>

namespace cvhost {

// A lead byte's entry in `leads`, when the byte begins no character of two or four bytes.
inline constexpr std::uint8_t kNotLead = 0xFF;
// A byte's entry in `trails` when it cannot be the second byte of a character, and when it is a
// digit that makes the character one of four bytes (GB18030).
inline constexpr std::uint8_t kNotTrail = 0xFF;
inline constexpr std::uint8_t kFourByteDigit = 0xFE;
// A pair's value from here on is an index into `sequences` (the values D800 to DFFF, which no
// mapping gives, as they are surrogates).
inline constexpr std::uint16_t kSequenceBase = 0xD800;

// The four-byte characters from `pointer` on (the sequences in order: ((b1 - 0x81) * 10 +
// (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30)) stand for consecutive code points from
// `codePoint`, up to the next range; a `codePoint` of 0 starts sequences that stand for nothing.
struct FourByteRange {
  std::uint32_t pointer;
  std::uint32_t codePoint;
};

struct MultiByteTable {
  const char* name;    // the source's name for the set, which catalogue rows give
  const char* source;  // where the mappings came from ("Perl Encode 3.17", "ICU 72.1")
  // Bytes 80 to FF: the index of each byte that begins a character of two or four bytes, or
  // kNotLead. Bytes 00 to 7F are ASCII, and no lead.
  std::uint8_t leads[128];
  // Every byte: its index among the second bytes of a pair, kNotTrail or kFourByteDigit.
  std::uint8_t trails[256];
  // Bytes 80 to FF that are no lead: the code point each stands for alone, or 0 for none.
  std::uint16_t singles[128];
  unsigned leadCount;
  unsigned trailCount;
  // The pairs by lead index, then trail index: a code point, 0 for a pair that stands for
  // nothing, or kSequenceBase + k for sequences[k].
  const std::uint16_t* pairs;
  // Pairs that stand for more than one code point (up to four, the rest 0) or one above U+FFFF.
  const std::uint32_t (*sequences)[4];
  unsigned sequenceCount;
  // The four-byte characters, by pointer; none when the set has none.
  const FourByteRange* ranges;
  unsigned rangeCount;
};

// Every table the build made.
std::span<const MultiByteTable> MultiByteTables();

// The table called `name`, or null.
const MultiByteTable* FindMultiByteTable(const char* name);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_MULTIBYTE_TABLES_H_
