// The text scan's steps one byte or unit at a time, which are the scalar path and the reference
// the vector paths are tested against, and the choice of the block loops between them.
#include "hostside/text_facts/text_scan.h"

#include <cstring>

#include "hostside/text_facts/dropped_controls.h"
#include "hostside/text_facts/scan_kernels.h"
#include "hostside/text_facts/utf8_rule.h"

namespace cvhostside {

#if defined(__x86_64__)
constexpr bool kX86_64 = true;
#else
constexpr bool kX86_64 = false;
#endif

const ScanPathList kScanPaths = {{{
    {ScanPath::kScalar, "scalar", 0, true, {nullptr}},
    {ScanPath::kSse2, "sse2", plaintext::kCpuSse2, kX86_64, {&kSse2ScanKernels}},
    {ScanPath::kAvx2,
     "avx2",
     plaintext::kCpuAvx2 | plaintext::kCpuSsse3 | plaintext::kCpuPopcnt,
     kX86_64,
     {&kAvx2ScanKernels}},
    {ScanPath::kAvx512,
     "avx512",
     plaintext::kCpuAvx512 | plaintext::kCpuAvx2 | plaintext::kCpuSsse3 | plaintext::kCpuPopcnt,
     kX86_64,
     {&kAvx512ScanKernels}},
}}};

namespace {

const ScanPathList::Entry*& InUse() {
  static const ScanPathList::Entry* path = &kScanPaths.Best();
  return path;
}

}  // namespace

void UseScanPath(ScanPath path) {
  InUse() = &kScanPaths.OrBest(path);
}

ScanPath ScanPathInUse() {
  return InUse()->path;
}

TextScan::TextScan(ScanForm form, const UpperByteSet* undefined, ScanGoal goal)
    : form_(form),
      goal_(goal),
      kernels_(InUse()->functions.kernels),
      undefined_(undefined != nullptr ? *undefined : UpperByteSet{}),
      hasSet_(undefined != nullptr && form == ScanForm::kSingleByte) {}

std::optional<unsigned long long> TextScan::IllFormed() const {
  if (form_ == ScanForm::kMultiByte || (form_ == ScanForm::kSingleByte && !hasSet_)) {
    return std::nullopt;
  }
  return ill_;
}

void TextScan::Ill(unsigned long long offset) {
  if (ill_++ == 0) first_ = offset;
  if (goal_ == ScanGoal::kVerdict) stopped_ = true;
}

void TextScan::Add(const std::uint8_t* data, std::size_t size) {
  if (stopped_ || size == 0) return;
  switch (form_) {
    case ScanForm::kUtf8:
      Utf8Add(data, size);
      break;
    case ScanForm::kUtf16Le:
    case ScanForm::kUtf16Be:
      Utf16Add(data, size);
      break;
    case ScanForm::kSingleByte:
    case ScanForm::kMultiByte:
      CodePageAdd(data, size);
      break;
  }
}

void TextScan::Finish() {
  if (stopped_) return;
  if (fromTail_) TakeStateFromTail();
  if (needs_ != 0) Ill(leadAt_);
  needs_ = 0;
  if (highSurrogate_) Ill(highAt_);
  highSurrogate_ = false;
  if (oddByte_) oddFinal_ = oddAt_;
  oddByte_.reset();
}

// --- UTF-8.

void TextScan::Remember(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof tail_) {
    std::memcpy(tail_, data + size - sizeof tail_, sizeof tail_);
  } else {
    std::memmove(tail_, tail_ + size, sizeof tail_ - size);
    std::memcpy(tail_ + sizeof tail_ - size, data, size);
  }
}

void TextScan::TakeStateFromTail() {
  fromTail_ = false;
  needs_ = 0;
  // The blocks have checked every byte against the ones before it, but not a sequence that the
  // last three bytes cut, whose lead may also be one that starts none (C0, C1, F5 to FF): those
  // bytes are looked at again from the lead on. tail_[k] is at at_ - 32 + k.
  for (std::size_t back = 1; back <= 3; ++back) {
    if ((tail_[sizeof tail_ - back] & 0xC0) == 0x80) continue;
    for (std::size_t k = sizeof tail_ - back; k < sizeof tail_; ++k) {
      if (tail_[k] >= 0x80) Utf8Byte(tail_[k], at_ - sizeof tail_ + k);
    }
    return;
  }
}

void TextScan::Utf8Byte(std::uint8_t b, unsigned long long offset) {
  if (b < 0x80) {
    if (IsDroppedUnit(b)) {
      if (goal_ == ScanGoal::kCounts) ++dropped_;
      return;  // gone before the text is decoded: it parts no sequence
    }
    if (needs_ != 0) {
      needs_ = 0;
      Ill(leadAt_);
    }
    return;
  }
  nonAscii_ = true;
  if (needs_ != 0) {
    if (b >= low_ && b <= high_) {
      --needs_;
      low_ = 0x80;
      high_ = 0xBF;
      return;
    }
    // The piece so far is one replacement; `b` starts afresh.
    needs_ = 0;
    Ill(leadAt_);
    if (stopped_) return;
  }
  const Utf8Lead lead = Utf8LeadOf(b);
  if (lead.StartsNone()) {
    Ill(offset);  // a stray continuation byte, C0, C1, F5 to FF
    return;
  }
  needs_ = lead.needs;
  low_ = lead.low;
  high_ = lead.high;
  leadAt_ = offset;
}

void TextScan::Utf8Bytes(const std::uint8_t* data, std::size_t size) {
  if (fromTail_) TakeStateFromTail();
  for (std::size_t i = 0; i < size && !stopped_; ++i)
    Utf8Byte(data[i], at_ + i);
}

void TextScan::Utf8Add(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  if (kernels_ != nullptr) {
    const std::size_t block = kernels_->block;
    while (size - i >= block && !stopped_) {
      // The blocks take up where the bytes before were well-formed (a run of blocks), or after
      // bytes one by one once these have closed every sequence and the last three bytes are
      // ASCII: the blocks judge a byte by the three before it as read, which an ill-formed
      // piece or a dropped control before may make look well-formed. A verdict has met no
      // ill-formed piece yet, so there the last three bytes need only hold no dropped control
      // (text without ASCII, as in most Cyrillic or Chinese words, then goes on in blocks after
      // the bytes that the end of an Add left to the one-by-one steps).
      const std::uint8_t* last = tail_ + sizeof tail_ - 3;
      const bool clean = needs_ == 0 && (goal_ == ScanGoal::kVerdict
                                             ? !IsDroppedUnit(last[0]) && !IsDroppedUnit(last[1]) &&
                                                   !IsDroppedUnit(last[2])
                                             : (last[0] | last[1] | last[2]) < 0x80);
      std::size_t taken = 0;
      if (fromTail_ || clean) {
        ScanTally tally;
        taken = kernels_->utf8(data + i, size - i, tail_, goal_ == ScanGoal::kCounts, tally);
        dropped_ += tally.dropped;
        nonAscii_ = nonAscii_ || tally.nonAscii;
      }
      if (taken == 0) {
        taken = block;
        Utf8Bytes(data + i, block);
      } else {
        fromTail_ = true;
      }
      Remember(data + i, taken);
      i += taken;
      at_ += taken;
    }
  }
  Utf8Bytes(data + i, size - i);
  Remember(data + i, size - i);
  at_ += size - i;
}

// --- UTF-16.

void TextScan::Unit(std::uint32_t u, unsigned long long offset) {
  if (IsDroppedUnit(u)) {
    ++dropped_;
    return;  // gone before the text is decoded: it parts no pair
  }
  if (highSurrogate_) {
    highSurrogate_ = false;
    if (u >= 0xDC00 && u <= 0xDFFF) return;
    Ill(highAt_);
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    highSurrogate_ = true;
    highAt_ = offset;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    Ill(offset);
  }
}

void TextScan::Utf16Add(const std::uint8_t* data, std::size_t size) {
  const bool big = form_ == ScanForm::kUtf16Be;
  auto unitAt = [data, big](std::size_t at) {
    return big ? static_cast<std::uint32_t>(data[at] << 8 | data[at + 1])
               : static_cast<std::uint32_t>(data[at + 1] << 8 | data[at]);
  };
  std::size_t i = 0;
  if (oddByte_) {
    const std::uint8_t first = *oddByte_;
    oddByte_.reset();
    Unit(big ? static_cast<std::uint32_t>(first << 8 | data[0])
             : static_cast<std::uint32_t>(data[0] << 8 | first),
         oddAt_);
    i = 1;
  }
  if (kernels_ != nullptr) {
    // Blocks without surrogates need only their controls counted; one with a surrogate, or
    // after a high surrogate that waits for its partner, goes unit by unit.
    const std::size_t block = kernels_->block;
    while (size - i >= block) {
      if (!highSurrogate_) {
        ScanTally tally;
        i += kernels_->utf16(data + i, size - i, big, tally);
        dropped_ += tally.dropped;
        if (size - i < block) break;
      }
      for (const std::size_t end = i + block; i < end; i += 2)
        Unit(unitAt(i), at_ + i);
    }
  }
  for (; i + 2 <= size; i += 2)
    Unit(unitAt(i), at_ + i);
  if (i < size) {
    oddByte_ = data[i];
    oddAt_ = at_ + i;
  }
  at_ += size;
}

// --- Code pages.

void TextScan::CodePageBytes(const std::uint8_t* data, std::size_t size,
                             unsigned long long offset) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (IsDroppedUnit(b)) {
      ++dropped_;
    } else if (hasSet_ && undefined_.Has(b)) {
      Ill(offset + i);
    }
  }
}

void TextScan::CodePageAdd(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  if (kernels_ != nullptr) {
    const std::size_t block = kernels_->block;
    while (size - i >= block) {
      // Until the first undefined byte is found, the loops stop before its block, which is
      // looked at byte by byte for where it is.
      ScanTally tally;
      i += kernels_->codePage(data + i, size - i, hasSet_ ? &undefined_ : nullptr,
                              hasSet_ && !first_, tally);
      dropped_ += tally.dropped;
      ill_ += tally.undefined;
      if (size - i < block) break;
      CodePageBytes(data + i, block, at_ + i);
      i += block;
    }
  }
  CodePageBytes(data + i, size - i, at_ + i);
  at_ += size;
}

// --- ASCII.

std::size_t AsciiLength(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  if (const ScanKernels* kernels = InUse()->functions.kernels) i = kernels->ascii(data, size);
  while (i < size && data[i] < 0x80)
    ++i;
  return i;
}

// --- Lines.

void LineCount::Unit(std::uint32_t unit) {
  if (unit == '\n') {
    if (!afterCr_) ++ends_;
    afterCr_ = false;
  } else if (unit == '\r') {
    ++ends_;
    afterCr_ = true;
  } else if (!IsDroppedUnit(unit)) {
    afterCr_ = false;
  }
}

void LineCount::Add(const std::uint8_t* data, std::size_t size) {
  if (form_ != ScanForm::kUtf16Le && form_ != ScanForm::kUtf16Be) {
    for (std::size_t i = 0; i < size; ++i)
      Unit(data[i]);
    return;
  }
  const bool big = form_ == ScanForm::kUtf16Be;
  std::size_t i = 0;
  if (oddByte_ && size > 0) {
    const std::uint8_t first = *oddByte_;
    oddByte_.reset();
    Unit(big ? static_cast<std::uint32_t>(first << 8 | data[0])
             : static_cast<std::uint32_t>(data[0] << 8 | first));
    i = 1;
  }
  for (; i + 2 <= size; i += 2) {
    Unit(big ? static_cast<std::uint32_t>(data[i] << 8 | data[i + 1])
             : static_cast<std::uint32_t>(data[i + 1] << 8 | data[i]));
  }
  if (i < size) oddByte_ = data[i];
}

}  // namespace cvhostside
