// Streams of the framework: the transfer-bytes store held in memory from the memory service,
// and the memory read stream over any transfer-bytes store.
#include "host/stream.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "host/standin/control.h"
#include "host/standin/framework_state.h"

namespace {

// Stores grow to at least this multiple of bytes; large ones to a multiple of 64 KiB, so that
// the blocks of successive stores have few distinct sizes and the heap reuses them instead of
// handing their pages back and faulting fresh ones in for every store.
constexpr unsigned long kCapacityStep = 16;
constexpr unsigned long kLargeCapacityStep = 65536;
constexpr unsigned long kMaxCapacity = UINT_MAX;

unsigned long long RoundUp(unsigned long long size) {
  const unsigned long long step = size >= kLargeCapacityStep ? kLargeCapacityStep : kCapacityStep;
  return (size + step - 1) / step * step;
}

// The capacity a store of `capacity` bytes grows to for `end` bytes: what the first write needs;
// after that at least twice the capacity while the store is small and a quarter more once it is
// large, so that many small writes cost amortised constant time while a large store holds
// little more than its bytes.
unsigned long GrownCapacity(unsigned long capacity, unsigned long end) {
  unsigned long long wanted = RoundUp(end);
  if (capacity > 0) {
    const unsigned long long ahead =
        capacity < kLargeCapacityStep ? 2ull * capacity : RoundUp(capacity + capacity / 4ull);
    if (wanted < ahead) wanted = ahead;
  }
  return static_cast<unsigned long>(wanted < kMaxCapacity ? wanted : kMaxCapacity);
}

// The new position for `offset` from `origin`, or -1 when it would be negative or unknown.
long NewPosition(long offset, CVSeekFromWhere origin, long current, long end) {
  long base = 0;
  switch (origin) {
    case kCVSeekFromStart:
      base = 0;
      break;
    case kCVSeekFromCurrent:
      base = current;
      break;
    case kCVSeekFromEnd:
      base = end;
      break;
    default:
      return -1;
  }
  if (offset > 0 && base > LONG_MAX - offset) return -1;
  const long position = base + offset;
  return position < 0 ? -1 : position;
}

}  // namespace

CVStream::~CVStream() = default;
CVXferBytes::~CVXferBytes() = default;

#if CV_STREAM_HAS_WRITE
int CVStream::Write(const void* /*data*/, unsigned /*count*/) {
  return 0;
}
#endif

CVMemXferBytes::CVMemXferBytes()
    : data_(nullptr), size_(0), capacity_(0), position_(0), state_(0) {}

CVMemXferBytes::~CVMemXferBytes() {
  cvstandin::internal::Memory().DeAllocate(data_);
}

CV_XFER_READ_RESULT CVMemXferBytes::Read(void* buffer, unsigned count) {
  if (buffer == nullptr || position_ >= size_) return 0;
  const unsigned long available = size_ - position_;
  const unsigned n = count < available ? count : static_cast<unsigned>(available);
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

CV_XFER_WRITE_RESULT CVMemXferBytes::Write(CV_XFER_WRITE_DATA data, unsigned count) {
  if (count == 0) return 0;
  // A signed count can tell no more than its largest value.
  if (data == nullptr || position_ > kMaxCapacity - count ||
      std::cmp_greater(count, std::numeric_limits<CV_XFER_WRITE_RESULT>::max())) {
    state_ = 1;
    return 0;
  }
  const unsigned long end = position_ + count;
  if (end > capacity_) {
    // The block grows in place where the heap can (the bytes stored stay where they are and the
    // new room is not filled), else it moves; `data` may lie in it.
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const auto from = reinterpret_cast<std::uintptr_t>(data_);
    const bool inside = data_ != nullptr && at >= from && at < from + capacity_;
    const unsigned long wanted = GrownCapacity(capacity_, end);
    auto* grown = static_cast<unsigned char*>(cvstandin::internal::ReallocateBytes(data_, wanted));
    if (grown == nullptr) {
      state_ = 1;
      return 0;
    }
    if (inside) data = grown + (at - from);
    data_ = grown;
    capacity_ = wanted;
  }
  // A write after a seek beyond the end leaves zero bytes in the gap.
  if (position_ > size_) std::memset(data_ + size_, 0, position_ - size_);
  std::memmove(data_ + position_, data, count);
  position_ = end;
  if (end > size_) size_ = end;
  return static_cast<CV_XFER_WRITE_RESULT>(count);
}

int CVMemXferBytes::Seek(long offset, CVSeekFromWhere origin) {
  const long position =
      NewPosition(offset, origin, static_cast<long>(position_), static_cast<long>(size_));
  if (position < 0) return 1;
  position_ = static_cast<unsigned long>(position);
  return 0;
}

long CVMemXferBytes::Tell() {
  return static_cast<long>(position_);
}

int CVMemXferBytes::Flush() {
  return 0;
}

int CVMemXferBytes::GetStreamState() {
  return state_;
}

int CVMemXferBytes::SetEndOfStream() {
  if (position_ <= size_) {
    size_ = position_;
    return 0;
  }
  // Beyond the end the store grows to the position, the new bytes zero: a write of one zero
  // byte just before the position fills the gap.
  const unsigned long position = position_;
  position_ = position - 1;
  unsigned char zero = 0;
  if (Write(&zero, 1) != 1) {
    position_ = position;
    return 1;
  }
  return 0;
}

namespace {

// The read stream of CreateMemoryStreamRead. It keeps its own position; over a CVMemXferBytes
// it reads the stored bytes directly, over any other store through the store's own Seek and
// Read, putting the store's position back afterwards so that its writer is not disturbed.
class MemoryReadStream final : public CVStream {
 public:
  explicit MemoryReadStream(CVXferBytes* bytes)
      : bytes_(bytes), memory_(dynamic_cast<CVMemXferBytes*>(bytes)) {}

  static void* operator new(std::size_t size) noexcept {
    return cvstandin::internal::AllocateBytes(size);
  }
  static void operator delete(void* block) noexcept {
    cvstandin::internal::Memory().DeAllocate(block);
  }

  int Read(void* buffer, unsigned count) override {
    if (buffer == nullptr) return -1;
    if (count > INT_MAX) count = INT_MAX;
    if (memory_ != nullptr) {
      const unsigned long size = memory_->GetSize();
      if (position_ >= size) return 0;
      const unsigned long available = size - position_;
      const unsigned n = count < available ? count : static_cast<unsigned>(available);
      std::memcpy(buffer, memory_->GetData() + position_, n);
      position_ += n;
      return static_cast<int>(n);
    }
    const long saved = bytes_->Tell();
    if (saved < 0) return -1;
    if (bytes_->Seek(static_cast<long>(position_), kCVSeekFromStart) != 0) return -1;
    const unsigned n = bytes_->Read(buffer, count);
    if (bytes_->Seek(saved, kCVSeekFromStart) != 0) return -1;
    if (n > count) return -1;
    position_ += n;
    return static_cast<int>(n);
  }

  int Seek(long offset, CVSeekFromWhere origin) override {
    const long end = origin == kCVSeekFromEnd ? Size() : 0;
    if (end < 0) return 1;
    const long position = NewPosition(offset, origin, static_cast<long>(position_), end);
    if (position < 0) return 1;
    position_ = static_cast<unsigned long>(position);
    return 0;
  }

  long Tell() override { return static_cast<long>(position_); }

  // What Read would deliver from here to the end, in place (cvstandin::TakeStoredBytes).
  bool Take(const unsigned char*& data, unsigned long& size) {
    if (memory_ == nullptr) return false;
    const unsigned long stored = memory_->GetSize();
    data = memory_->GetData() + (position_ < stored ? position_ : stored);
    size = position_ < stored ? stored - position_ : 0;
    if (position_ < stored) position_ = stored;
    return true;
  }

 private:
  // The number of bytes stored now, or -1 when the store cannot say.
  long Size() {
    if (memory_ != nullptr) return static_cast<long>(memory_->GetSize());
    const long saved = bytes_->Tell();
    if (saved < 0 || bytes_->Seek(0, kCVSeekFromEnd) != 0) return -1;
    const long size = bytes_->Tell();
    if (bytes_->Seek(saved, kCVSeekFromStart) != 0) return -1;
    return size;
  }

  CVXferBytes* bytes_;
  CVMemXferBytes* memory_;
  unsigned long position_ = 0;
};

}  // namespace

CVStream* CVStreamUtilRef::CreateMemoryStreamRead(CVXferBytes* bytes) {
  if (bytes == nullptr) return nullptr;
  return new MemoryReadStream(bytes);
}

namespace cvstandin {

bool TakeStoredBytes(CVStream* stream, const unsigned char*& data, unsigned long& size) {
  auto* memory = dynamic_cast<MemoryReadStream*>(stream);
  return memory != nullptr && memory->Take(data, size);
}

}  // namespace cvstandin
