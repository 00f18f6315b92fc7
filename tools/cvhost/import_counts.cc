#include "tools/cvhost/import_counts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CV_COUNTS_X86 1
#endif

#include <cstring>

#include "host/preferences.h"
#include "hostside/preference_access.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/utf8_lookup.h"

namespace cvhost {
namespace {

// Control values the reader drops: 1 to 31 but 9, 10, 13 and 28.
constexpr bool IsDropped(unsigned v) {
  return v >= 1 && v <= 31 && v != 9 && v != 10 && v != 13 && v != 28;
}

constexpr std::size_t kBlock = 16;
constexpr std::size_t kGroup = 64;

bool& BlocksSetting() {
#if defined(CV_COUNTS_X86)
  static bool blocks = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
#else
  static bool blocks = false;
#endif
  return blocks;
}

#if defined(CV_COUNTS_X86)
#define CV_COUNTS_AVX2 [[gnu::target("avx2,popcnt")]]

// The bytes of `input` shifted by N, with the last N bytes of `previous` in front.
template <int N>
CV_COUNTS_AVX2 inline __m256i Earlier(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

// A table of 16 bytes in both halves, for Lookup.
CV_COUNTS_AVX2 inline __m256i Table(const std::uint8_t (&bytes)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

CV_COUNTS_AVX2 inline __m256i Lookup(__m256i index, __m256i table) {
  return _mm256_shuffle_epi8(table, index);
}

// Whether the 32 bytes of `input` are well-formed UTF-8 given the 32 before them (`previous`),
// a sequence cut at the end counting as well-formed: the lookup test of byte pairs for the
// special cases (overlongs, surrogates, values above U+10FFFF, a continuation where none may
// be, a lead without one), and the third and fourth bytes of longer sequences.
CV_COUNTS_AVX2 inline __m256i Utf8Errors(__m256i input, __m256i previous) {
  using namespace utf8_lookup;
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i prev1 = Earlier<1>(input, previous);
  const __m256i byte1High =
      Lookup(_mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4), Table(kFirstHigh));
  const __m256i byte1Low = Lookup(_mm256_and_si256(prev1, low4), Table(kFirstLow));
  const __m256i byte2High =
      Lookup(_mm256_and_si256(_mm256_srli_epi16(input, 4), low4), Table(kSecondHigh));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
  // Third and fourth bytes of a sequence must be continuations, where `special` says
  // "two continuations".
  const __m256i prev2 = Earlier<2>(input, previous);
  const __m256i prev3 = Earlier<3>(input, previous);
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must23 =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must23, special);
}

// Dropped controls among the 32 bytes of `block`: by its low half, a table says whether the
// byte is dropped when its high half is 0 (bit 0) or 1 (bit 1); by the high half, which bit.
CV_COUNTS_AVX2 inline __m256i DroppedBytes(__m256i block) {
  static constexpr std::uint8_t kByLow[16] = {2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 1, 2, 3, 3};
  static_assert([] {
    for (unsigned low = 0; low < 16; ++low) {
      const unsigned bits = (IsDropped(low) ? 1 : 0) | (IsDropped(16 + low) ? 2 : 0);
      if (kByLow[low] != bits) return false;
    }
    return true;
  }());
  static constexpr std::uint8_t kByHigh[16] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i byLow = Lookup(_mm256_and_si256(block, low4), Table(kByLow));
  const __m256i byHigh =
      Lookup(_mm256_and_si256(_mm256_srli_epi16(block, 4), low4), Table(kByHigh));
  const __m256i kept = _mm256_cmpeq_epi8(_mm256_and_si256(byLow, byHigh), _mm256_setzero_si256());
  return _mm256_andnot_si256(kept, _mm256_set1_epi8(-1));
}

// Up to `groups` groups of 64 bytes at `data`, after the 32 bytes of `tail`: returns how many
// from the first on are well-formed UTF-8 (a cut end allowed), their dropped controls added to
// `dropped`; the group after them needs counting byte by byte.
CV_COUNTS_AVX2 std::size_t Utf8Groups(const std::uint8_t* data, std::size_t groups,
                                      const std::uint8_t* tail, unsigned long long& dropped) {
  __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail));
  const __m256i incompleteLimit =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  // Dropped controls counted per byte position, at most two a group, so added up every 127
  // groups before a lane can overflow.
  __m256i lanes = _mm256_setzero_si256();
  __m256i sums = _mm256_setzero_si256();
  std::size_t g = 0;
  for (; g < groups; ++g) {
    if (g % 127 == 126) {
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
      lanes = _mm256_setzero_si256();
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 64 * g));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 64 * g + 32));
    __m256i errors;
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      // ASCII: well-formed unless the bytes before end in a lead that wants a continuation.
      errors = _mm256_subs_epu8(previous, incompleteLimit);
    } else {
      errors = _mm256_or_si256(Utf8Errors(a, previous), Utf8Errors(b, a));
    }
    if (!_mm256_testz_si256(errors, errors)) break;
    lanes = _mm256_sub_epi8(_mm256_sub_epi8(lanes, DroppedBytes(a)), DroppedBytes(b));
    previous = b;
  }
  sums = _mm256_add_epi64(sums, _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
  std::uint64_t parts[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(parts), sums);
  dropped += parts[0] + parts[1] + parts[2] + parts[3];
  return g;
}

// 16 UTF-16 units at `data` in little-endian order.
CV_COUNTS_AVX2 inline __m256i LoadUnits(const std::uint8_t* data, bool big) {
  const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
  if (!big) return units;
  return _mm256_shuffle_epi8(
      units, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                              4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

CV_COUNTS_AVX2 inline __m256i Surrogates(__m256i units) {
  return _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                            _mm256_set1_epi16(static_cast<short>(0xD800)));
}

// 1 in each 16-bit lane that holds a dropped control. A unit up to 31 is its low byte, whose
// high byte is 0 and never dropped: a dropped unit's lane is 0x00FF, which the shift makes 1.
CV_COUNTS_AVX2 inline __m256i DroppedUnits(__m256i units) {
  const __m256i max = _mm256_set1_epi16(31);
  const __m256i small = _mm256_cmpeq_epi16(_mm256_max_epu16(units, max), max);
  return _mm256_srli_epi16(_mm256_and_si256(DroppedBytes(units), small), 7);
}

// Up to `blocks` blocks of 16 UTF-16 units (32 bytes) at `data`, big-endian with `big`: returns
// how many from the first on hold no surrogate, their dropped controls added to `dropped`; the
// block after them needs converting unit by unit. Four blocks at a time, the dropped controls
// counted per unit position in 16-bit lanes (at most one a block, so up to 32767 blocks a call
// cannot overflow them).
CV_COUNTS_AVX2 std::size_t Utf16Blocks(const std::uint8_t* data, std::size_t blocks, bool big,
                                       unsigned long long& dropped) {
  if (blocks > 32767) blocks = 32767;
  __m256i lanes = _mm256_setzero_si256();
  std::size_t k = 0;
  for (; blocks - k >= 4; k += 4) {
    const __m256i u0 = LoadUnits(data + 32 * k, big);
    const __m256i u1 = LoadUnits(data + 32 * k + 32, big);
    const __m256i u2 = LoadUnits(data + 32 * k + 64, big);
    const __m256i u3 = LoadUnits(data + 32 * k + 96, big);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(Surrogates(u0), Surrogates(u1)),
                                        _mm256_or_si256(Surrogates(u2), Surrogates(u3)));
    if (!_mm256_testz_si256(any, any)) break;
    lanes = _mm256_add_epi16(
        lanes, _mm256_add_epi16(_mm256_add_epi16(DroppedUnits(u0), DroppedUnits(u1)),
                                _mm256_add_epi16(DroppedUnits(u2), DroppedUnits(u3))));
  }
  for (; k < blocks; ++k) {
    const __m256i units = LoadUnits(data + 32 * k, big);
    const __m256i any = Surrogates(units);
    if (!_mm256_testz_si256(any, any)) break;
    lanes = _mm256_add_epi16(lanes, DroppedUnits(units));
  }
  std::int32_t parts[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(parts),
                      _mm256_madd_epi16(lanes, _mm256_set1_epi16(1)));
  for (std::int32_t part : parts)
    dropped += static_cast<std::uint32_t>(part);
  return k;
}
#endif

#if defined(__SSE2__)
// 0xFF in each byte of `block` that is a control the reader drops (1 to 31 but tab, LF, CR and
// 28; NUL is kept), 0 elsewhere.
inline __m128i DroppedLanes(__m128i block) {
  const __m128i max = _mm_set1_epi8(31);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, max), max);
  const __m128i kept =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8(9))),
                   _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(10)),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8(13))),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8(28))));
  return _mm_andnot_si128(kept, control);
}
#endif

}  // namespace

void ImportCounts::UseBlocks(bool blocks) {
#if defined(CV_COUNTS_X86)
  __builtin_cpu_init();
  BlocksSetting() = blocks && __builtin_cpu_supports("avx2");
#else
  (void)blocks;
#endif
}

ExpectedEncoding ExpectEncoding(const std::string& head, CVPreferenceList* list) {
  auto at = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  const std::size_t n = head.size();
  ExpectedEncoding e;
  if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    e = {InputEncoding::kUtf16Le, 2};
  } else if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    e = {InputEncoding::kUtf16Be, 2};
  } else if (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    e = {InputEncoding::kUtf8, 3};
  }
  if (n < 2 || list == nullptr) return e;
  // The options override the mark (never the bytes skipped).
  std::optional<std::string> charset, platform;
  if (CVPreference* p =
          cvhostside::FindPreference(list, 1000, cvhostside::PreferenceKind::kEnumeration)) {
    charset = cvhostside::CurrentText(*p);
  }
  if (CVPreference* p =
          cvhostside::FindPreference(list, 2000, cvhostside::PreferenceKind::kEnumeration)) {
    platform = cvhostside::CurrentText(*p);
  }
  if (charset == "Unicode UTF16") {
    e.encoding = platform == "Macintosh" ? InputEncoding::kUtf16Be : InputEncoding::kUtf16Le;
  } else if (charset == "Unicode UTF8") {
    e.encoding = InputEncoding::kUtf8;
  }
  return e;
}

std::optional<std::array<bool, 128>> UndefinedUpperBytes(
    int codePage, const plaintext::TextConversion* conversion) {
  const std::optional<CodePage> page = FindCodePage(codePage);
  if (!page || page->multiByte) return std::nullopt;
  if (conversion == nullptr) conversion = page->conversion;
  if (conversion == nullptr) return std::nullopt;
  ByteEntries entries;
  if (!FillByteTable(*conversion, entries)) return std::nullopt;
  std::array<bool, 128> undefined = {};
  for (std::size_t b = 0; b < 128; ++b) {
    const ByteEntry& entry = entries[0x80 + b];
    undefined[b] = entry.count == 0 || (entry.count == 1 && entry.codePoints[0] == 0xFFFD);
  }
  return undefined;
}

ImportCounts::ImportCounts(ExpectedEncoding expected)
    : expected_(expected), counted_(expected.markLength) {}

void ImportCounts::Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) {
  const unsigned long long end = position + size;
  if (end <= counted_) return;  // read before, or the mark
  if (position > counted_) {
    // The reader skipped bytes: the counts would miss them.
    gap_ = true;
    counted_ = end;
    return;
  }
  const std::size_t skip = static_cast<std::size_t>(counted_ - position);
  Count(data + skip, size - skip);
  counted_ = end;
}

void ImportCounts::Count(const std::uint8_t* data, std::size_t size) {
  if (expected_.encoding == InputEncoding::kUtf16Le ||
      expected_.encoding == InputEncoding::kUtf16Be) {
    CountUnits(data, size);
  } else {
    CountBytes(data, size);
  }
}

void ImportCounts::Remember(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof tail_) {
    std::memcpy(tail_, data + size - sizeof tail_, sizeof tail_);
  } else {
    std::memmove(tail_, tail_ + size, sizeof tail_ - size);
    std::memcpy(tail_ + sizeof tail_ - size, data, size);
  }
}

void ImportCounts::TakeStateFromTail() {
  fromTail_ = false;
  needs_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
  // The blocks have checked every byte against the ones before it, but not a sequence that the
  // last three bytes cut, whose lead may also be one that starts none (C0, C1, F5 to FF): those
  // bytes are counted again from the lead on.
  for (std::size_t back = 1; back <= 3; ++back) {
    if ((tail_[sizeof tail_ - back] & 0xC0) == 0x80) continue;
    for (std::size_t k = sizeof tail_ - back; k < sizeof tail_; ++k) {
      if (tail_[k] >= 0x80) Utf8Byte(tail_[k]);
    }
    return;
  }
}

void ImportCounts::Utf8Bytes(const std::uint8_t* data, std::size_t size, bool countDropped) {
  if (fromTail_) TakeStateFromTail();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b < 0x80) {
      if (IsDropped(b)) {
        if (countDropped) ++dropped_;
        continue;  // gone before the text is decoded: it parts no sequence
      }
      if (needs_ != 0) {
        ++illFormed_;
        needs_ = 0;
      }
    } else {
      Utf8Byte(b);
    }
  }
}

void ImportCounts::CountBytes(const std::uint8_t* data, std::size_t size) {
  const bool utf8 = expected_.encoding == InputEncoding::kUtf8;
  std::size_t i = 0;
#if defined(CV_COUNTS_X86)
  if (utf8 && BlocksSetting()) {
    while (size - i >= kGroup) {
      // The blocks take up where the bytes before were well-formed (a run of blocks), or after
      // counting one by one once that has closed every sequence and the last three bytes are
      // ASCII: the blocks judge a byte by the three before it as read, which an ill-formed piece
      // or a dropped control before may make look well-formed.
      const bool clean = needs_ == 0 && (tail_[sizeof tail_ - 1] | tail_[sizeof tail_ - 2] |
                                         tail_[sizeof tail_ - 3]) < 0x80;
      const std::size_t groups =
          fromTail_ || clean ? Utf8Groups(data + i, (size - i) / kGroup, tail_, dropped_) : 0;
      if (groups > 0) {
        i += groups * kGroup;
        Remember(data + i - kGroup, kGroup);
        fromTail_ = true;
        continue;
      }
      Utf8Bytes(data + i, kGroup, true);
      i += kGroup;
      Remember(data + i - kGroup, kGroup);
    }
    Utf8Bytes(data + i, size - i, true);
    Remember(data + i, size - i);
    return;
  }
#endif
#if defined(__SSE2__)
  if (!utf8) {
    // Code-page text: the controls of a block counted at once, and only its bytes from 0x80 on
    // one by one, which the code page's table judges at the end.
    // The dropped controls added up in two 64-bit lanes, a 1 for each.
    __m128i sums = _mm_setzero_si128();
    for (; size - i >= kBlock; i += kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i ones = _mm_and_si128(DroppedLanes(block), _mm_set1_epi8(1));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(ones, _mm_setzero_si128()));
      for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0;
           high &= high - 1) {
        ++upper_[data[i + static_cast<unsigned>(__builtin_ctz(high))] - 0x80];
      }
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
    dropped_ += lanes[0] + lanes[1];
  }
#endif
  while (i < size) {
#if defined(__SSE2__)
    // Blocks of ASCII with no sequence open need only their controls counted.
    if (needs_ == 0) {
      while (size - i >= kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(block) != 0) break;
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(DroppedLanes(block)));
        dropped_ += static_cast<unsigned>(__builtin_popcount(mask));
        i += kBlock;
      }
    }
#endif
    // A block at a time byte by byte, then back to the blocks.
    const std::size_t stop = size - i < kBlock ? size : i + kBlock;
    for (; i < stop; ++i) {
      const std::uint8_t b = data[i];
      if (b < 0x80) {
        if (IsDropped(b)) {
          ++dropped_;
          continue;  // gone before the text is decoded: it parts no sequence
        }
        if (utf8 && needs_ != 0) {
          ++illFormed_;
          needs_ = 0;
        }
      } else if (utf8) {
        Utf8Byte(b);
      } else {
        ++upper_[b - 0x80];
      }
    }
  }
}

void ImportCounts::Utf8Byte(std::uint8_t b) {
  if (needs_ != 0) {
    if (b >= low_ && b <= high_) {
      --needs_;
      low_ = 0x80;
      high_ = 0xBF;
      return;
    }
    // The piece so far is one replacement; `b` starts afresh.
    ++illFormed_;
    needs_ = 0;
  }
  low_ = 0x80;
  high_ = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needs_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    needs_ = 2;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    needs_ = 3;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  } else {
    ++illFormed_;  // a stray continuation byte, C0, C1, F5 to FF
  }
}

void ImportCounts::CountUnits(const std::uint8_t* data, std::size_t size) {
  const bool big = expected_.encoding == InputEncoding::kUtf16Be;
  std::size_t i = 0;
  if (oddByte_ && size > 0) {
    const std::uint8_t first = *oddByte_;
    oddByte_.reset();
    Unit(big ? static_cast<std::uint16_t>(first << 8 | data[0])
             : static_cast<std::uint16_t>(data[0] << 8 | first));
    i = 1;
  }
  auto unitAt = [data, big](std::size_t at) {
    return big ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1])
               : static_cast<std::uint16_t>(data[at + 1] << 8 | data[at]);
  };
#if defined(CV_COUNTS_X86)
  // Blocks without surrogates need only their controls counted; one with a surrogate, or after
  // a high surrogate that waits for its partner, goes unit by unit.
  if (BlocksSetting()) {
    constexpr std::size_t kUnitsBlock = 32;
    while (size - i >= kUnitsBlock) {
      if (!highSurrogate_) {
        i += kUnitsBlock * Utf16Blocks(data + i, (size - i) / kUnitsBlock, big, dropped_);
        if (size - i < kUnitsBlock) break;
      }
      for (const std::size_t end = i + kUnitsBlock; i < end; i += 2)
        Unit(unitAt(i));
    }
  }
#endif
  for (; i + 2 <= size; i += 2)
    Unit(unitAt(i));
  if (i < size) oddByte_ = data[i];
}

void ImportCounts::Unit(std::uint16_t u) {
  if (IsDropped(u)) {
    ++dropped_;
    return;
  }
  if (highSurrogate_) {
    highSurrogate_ = false;
    if (u >= 0xDC00 && u <= 0xDFFF) return;
    ++illFormed_;
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    highSurrogate_ = true;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    ++illFormed_;
  }
}

void ImportCounts::Finish() {
  if (fromTail_) TakeStateFromTail();
  if (needs_ != 0) ++illFormed_;
  needs_ = 0;
  if (highSurrogate_) ++illFormed_;
  highSurrogate_ = false;
  if (oddByte_) ++illFormed_;
  oddByte_.reset();
}

std::optional<unsigned long long> ImportCounts::Replacements(
    const std::array<bool, 128>* undefined) const {
  if (gap_) return std::nullopt;
  if (expected_.encoding != InputEncoding::kCodePage) return illFormed_;
  if (undefined == nullptr) return std::nullopt;
  unsigned long long replaced = 0;
  for (std::size_t b = 0; b < 128; ++b) {
    if ((*undefined)[b]) replaced += upper_[b];
  }
  return replaced;
}

}  // namespace cvhost
