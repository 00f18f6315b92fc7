// The stand-in framework's memory service: blocks from the C heap behind a small header that
// records the block's size, with counts of what is live and a plan of allocation failures that
// tests and the host tool set through host/standin/control.h.
#include "host/memory.h"

#ifdef _WIN32
#include <malloc.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "host/standin/framework_state.h"

namespace cvstandin::internal {
namespace {

// The header in front of every block. Its size keeps the block behind it aligned for any
// object; the tag marks blocks of this service, so that a release of a foreign block or a
// second release of the same block stops the process instead of corrupting the heap. The tag
// sits past the first 16 bytes, which the C heap reuses for its own lists once a block is free.
struct alignas(16) BlockHeader {
  std::uint64_t size;
  std::uint64_t unused[2];
  std::uint64_t tag;
};
static_assert(sizeof(BlockHeader) == 32);

// C heap blocks aligned for the header: malloc's blocks are on 64-bit Linux; 32-bit Windows
// gives 8-byte alignment unless asked. Null as well when the size with the header overflows.
void* HeapAllocate(unsigned size) {
  const std::size_t total = sizeof(BlockHeader) + static_cast<std::size_t>(size);
  if (total < sizeof(BlockHeader)) return nullptr;  // wrapped around (32-bit size_t)
#ifdef _WIN32
  return _aligned_malloc(total, alignof(BlockHeader));
#else
  static_assert(alignof(std::max_align_t) >= 16, "malloc must return 16-byte aligned blocks");
  return std::malloc(total);
#endif
}

// A C heap block from HeapAllocate grown or shrunk to hold `size` bytes behind the header;
// null, with the block left as it was, when the heap cannot.
void* HeapReallocate(void* block, unsigned size) {
  const std::size_t total = sizeof(BlockHeader) + static_cast<std::size_t>(size);
  if (total < sizeof(BlockHeader)) return nullptr;
#ifdef _WIN32
  return _aligned_realloc(block, total, alignof(BlockHeader));
#else
  return std::realloc(block, total);
#endif
}

void HeapRelease(void* block) {
#ifdef _WIN32
  _aligned_free(block);
#else
  std::free(block);
#endif
}

constexpr std::uint64_t kLiveTag = 0x43564d454d4c4956;      // "CVMEMLIV"
constexpr std::uint64_t kReleasedTag = 0x43564d454d46524d;  // "CVMEMFRM"

[[noreturn]] void BadRelease(const void* block, const char* why) {
  std::fprintf(stderr, "corvane memory service: DeAllocate(%p): %s\n", block, why);
  std::abort();
}

// The service's bookkeeping, behind whichever form of CVMemoryService the declarations give.
class CountingMemory {
 public:
  void* Allocate(unsigned size) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++stats_.calls;
    if (ShouldFail()) {
      ++stats_.failures;
      return nullptr;
    }
    void* raw = HeapAllocate(size);
    if (raw == nullptr) {
      ++stats_.failures;
      return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    header->tag = kLiveTag;
    ++stats_.allocations;
    ++stats_.liveBlocks;
    stats_.liveBytes += size;
    if (stats_.liveBytes > stats_.peakBytes) stats_.peakBytes = stats_.liveBytes;
    return header + 1;
  }

  // Grows or shrinks a live block of this service, with the failure plan and counts of Allocate.
  void* Reallocate(void* block, unsigned size) {
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag != kLiveTag) BadRelease(block, "block not live in this service");
    std::lock_guard<std::mutex> lock(mutex_);
    ++stats_.calls;
    if (ShouldFail()) {
      ++stats_.failures;
      return nullptr;
    }
    const std::uint64_t before = header->size;
    void* raw = HeapReallocate(header, size);
    if (raw == nullptr) {
      ++stats_.failures;
      return nullptr;
    }
    header = static_cast<BlockHeader*>(raw);
    header->size = size;
    ++stats_.allocations;
    stats_.liveBytes = stats_.liveBytes - before + size;
    if (stats_.liveBytes > stats_.peakBytes) stats_.peakBytes = stats_.liveBytes;
    return header + 1;
  }

  void DeAllocate(void* block) {
    if (block == nullptr) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag == kReleasedTag) BadRelease(block, "block released twice");
    if (header->tag != kLiveTag) BadRelease(block, "block not from this service");
    header->tag = kReleasedTag;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --stats_.liveBlocks;
      stats_.liveBytes -= header->size;
    }
    HeapRelease(header);
  }

  MemoryStats Stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
  }

  void ResetPeak() {
    std::lock_guard<std::mutex> lock(mutex_);
    stats_.peakBytes = stats_.liveBytes;
  }

  void Plan(unsigned long k, FailureMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    planned_ = k != 0;
    failAt_ = k;
    mode_ = mode;
    callsSincePlan_ = 0;
  }

  void ClearPlan() { Plan(0, FailureMode::kTransient); }

 private:
  // Called with the lock held, once per Allocate call.
  bool ShouldFail() {
    if (!planned_) return false;
    ++callsSincePlan_;
    if (callsSincePlan_ < failAt_) return false;
    if (mode_ == FailureMode::kTransient) planned_ = false;
    return true;
  }

  std::mutex mutex_;
  MemoryStats stats_;
  bool planned_ = false;
  unsigned long failAt_ = 0;
  FailureMode mode_ = FailureMode::kTransient;
  unsigned long callsSincePlan_ = 0;
};

// Never destroyed, so that blocks released while the process exits still find it.
CountingMemory& Counts() {
  static CountingMemory* counts = new CountingMemory;
  return *counts;
}

#if CV_MEMORY_SERVICE_VIRTUAL
class CountingMemoryService final : public CVMemoryService {
 public:
  void* Allocate(unsigned size) override { return Counts().Allocate(size); }
  void DeAllocate(void* block) override { Counts().DeAllocate(block); }
};
#else
using CountingMemoryService = CVMemoryService;
#endif

CVMemoryService& Service() {
  static CVMemoryService* service = new CountingMemoryService;
  return *service;
}

bool serviceAvailable = true;

}  // namespace

CVMemoryService& Memory() {
  return Service();
}

void* AllocateBytes(std::size_t size) noexcept {
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  return Counts().Allocate(static_cast<unsigned>(size));
}

void* ReallocateBytes(void* block, std::size_t size) noexcept {
  if (block == nullptr) return AllocateBytes(size);
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  return Counts().Reallocate(block, static_cast<unsigned>(size));
}

MemoryStats CurrentMemoryStats() {
  return Counts().Stats();
}
void ResetPeak() {
  Counts().ResetPeak();
}
void PlanAllocationFailure(unsigned long k, FailureMode mode) {
  Counts().Plan(k, mode);
}
void ClearAllocationPlan() {
  Counts().ClearPlan();
}
void SetServiceAvailable(bool available) {
  serviceAvailable = available;
}

}  // namespace cvstandin::internal

#if CV_MEMORY_SERVICE_VIRTUAL
CVMemoryService::~CVMemoryService() = default;
#else
void* CVMemoryService::Allocate(unsigned size) {
  return cvstandin::internal::Counts().Allocate(size);
}
void CVMemoryService::DeAllocate(void* block) {
  cvstandin::internal::Counts().DeAllocate(block);
}
#endif

#if CV_MEMORY_SERVICE_HAS_AVAILABLE
unsigned long CVMemoryService::GetAvailableBytes() {
  return 0;
}
#endif

CVMemoryService* CVMemoryHandler::GetMemoryService() {
  if (!cvstandin::internal::serviceAvailable) return nullptr;
  return &cvstandin::internal::Service();
}
