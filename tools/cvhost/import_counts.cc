#include "tools/cvhost/import_counts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/preferences.h"
#include "hostside/preference_access.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {
namespace {

// Control values the reader drops: 1 to 31 but 9, 10, 13 and 28.
constexpr bool IsDropped(unsigned v) {
  return v >= 1 && v <= 31 && v != 9 && v != 10 && v != 13 && v != 28;
}

constexpr std::size_t kBlock = 16;

}  // namespace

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

std::optional<std::array<bool, 128>> UndefinedUpperBytes(int codePage) {
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr || page->multiByte) return std::nullopt;
  for (const SystemConverter& converter : SystemConverters()) {
    ByteEntries entries;
    if (!converter.fillTable(*page, entries)) continue;
    std::array<bool, 128> undefined = {};
    for (std::size_t b = 0; b < 128; ++b) {
      const ByteEntry& entry = entries[0x80 + b];
      undefined[b] = entry.count == 0 || (entry.count == 1 && entry.codePoints[0] == 0xFFFD);
    }
    return undefined;
  }
  return std::nullopt;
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

void ImportCounts::CountBytes(const std::uint8_t* data, std::size_t size) {
  const bool utf8 = expected_.encoding == InputEncoding::kUtf8;
  std::size_t i = 0;
  while (i < size) {
#if defined(__SSE2__)
    // Blocks of ASCII with no sequence open need only their controls counted.
    if (needs_ == 0) {
      const __m128i kMax = _mm_set1_epi8(31);
      const __m128i kZero = _mm_setzero_si128();
      const __m128i kTab = _mm_set1_epi8(9);
      const __m128i kLf = _mm_set1_epi8(10);
      const __m128i kCr = _mm_set1_epi8(13);
      const __m128i k28 = _mm_set1_epi8(28);
      while (size - i >= kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(block) != 0) break;
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, kMax), kMax);
        const __m128i kept = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, kZero), _mm_cmpeq_epi8(block, kTab)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, kLf), _mm_cmpeq_epi8(block, kCr)),
                         _mm_cmpeq_epi8(block, k28)));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(kept, control)));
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
  for (; i + 2 <= size; i += 2) {
    Unit(big ? static_cast<std::uint16_t>(data[i] << 8 | data[i + 1])
             : static_cast<std::uint16_t>(data[i + 1] << 8 | data[i]));
  }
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
