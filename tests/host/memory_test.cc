// The stand-in memory service: what it counts, how it fails on request, and the absent service.
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/memory.h"
#include "host/standin/control.h"

namespace {

using cvstandin::FailureMode;

// Runs the memory service through allocation, planned failure, absence and bad release, and checks
// the counters after each. The service and its counters are shared by the whole process, so the
// framework is reset before and after each test, and `service` is fetched only after the first
// reset. Tests compare counters with a snapshot taken at their start instead of expecting absolute
// values.
class MemoryService : public testing::Test {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    service = CVMemoryHandler::GetMemoryService();
    ASSERT_NE(service, nullptr);
  }
  void TearDown() override { cvstandin::ResetFramework(); }

  CVMemoryService* service = nullptr;
};

TEST_F(MemoryService, CountsLiveBlocksBytesPeakAndCalls) {
  const cvstandin::MemoryStats before = cvstandin::GetMemoryStats();
  // The sizes lie on both sides of the 16-byte alignment checked below, plus an empty and a large
  // block; together they ask for 528433 bytes.
  const std::vector<unsigned> sizes = {0, 1, 15, 16, 17, 4096, 512 * 1024};
  std::vector<void*> blocks;
  unsigned long bytes = 0;
  for (unsigned size : sizes) {
    void* block = service->Allocate(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    // The whole block is usable.
    if (size > 0) static_cast<unsigned char*>(block)[size - 1] = 0xAB;
    blocks.push_back(block);
    bytes += size;
  }
  // Compares each pair, so the zero-size block must have an address of its own too.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t j = i + 1; j < blocks.size(); ++j)
      EXPECT_NE(blocks[i], blocks[j]);

  cvstandin::MemoryStats during = cvstandin::GetMemoryStats();
  EXPECT_EQ(during.liveBlocks - before.liveBlocks, sizes.size());
  EXPECT_EQ(during.liveBytes - before.liveBytes, bytes);
  // Not an equality, because the peak may stem from an earlier moment with more live bytes.
  EXPECT_GE(during.peakBytes, during.liveBytes);
  EXPECT_EQ(during.calls - before.calls, sizes.size());
  EXPECT_EQ(during.allocations - before.allocations, sizes.size());
  EXPECT_EQ(during.failures, before.failures);

  // Release the large block first: the peak stays, the live counts fall.
  service->DeAllocate(blocks.back());
  blocks.pop_back();
  const cvstandin::MemoryStats afterLarge = cvstandin::GetMemoryStats();
  EXPECT_EQ(afterLarge.liveBytes, during.liveBytes - 512 * 1024);
  EXPECT_EQ(afterLarge.peakBytes, during.peakBytes);
  // Restarts the peak from what is live now: 4145 bytes above `before`, the large block being
  // gone.
  cvstandin::ResetMemoryPeak();
  EXPECT_EQ(cvstandin::GetMemoryStats().peakBytes, afterLarge.liveBytes);

  for (void* block : blocks)
    service->DeAllocate(block);
  // Releasing null must be accepted and change no count, as the checks below show.
  service->DeAllocate(nullptr);
  const cvstandin::MemoryStats after = cvstandin::GetMemoryStats();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.liveBytes, before.liveBytes);
  EXPECT_EQ(after.calls, during.calls);  // DeAllocate is not an Allocate call
}

// Which of six Allocate calls succeed after FailAllocation(k, mode): 'o' for a block, 'x' for
// null.
TEST_F(MemoryService, FailsThePlannedCalls) {
  struct Case {
    unsigned long k;
    FailureMode mode;
    std::string pattern;
  };
  // k counts from 1, starting at the FailAllocation call. With k = 3, transient gives "ooxooo" and
  // counts 1 failure and 5 allocations. k = 0 plans no failure, and k = 7 lies beyond the six
  // calls.
  const Case cases[] = {
      {1, FailureMode::kTransient, "xooooo"},  {3, FailureMode::kTransient, "ooxooo"},
      {1, FailureMode::kPersistent, "xxxxxx"}, {4, FailureMode::kPersistent, "oooxxx"},
      {0, FailureMode::kPersistent, "oooooo"}, {7, FailureMode::kTransient, "oooooo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("k=" + std::to_string(c.k) +
                 (c.mode == FailureMode::kTransient ? " transient" : " persistent"));
    const cvstandin::MemoryStats before = cvstandin::GetMemoryStats();
    cvstandin::FailAllocation(c.k, c.mode);
    std::string seen;
    unsigned long failed = 0;
    for (int call = 0; call < 6; ++call) {
      void* block = service->Allocate(8);
      seen += block != nullptr ? 'o' : 'x';
      failed += block == nullptr;
      // Also runs with null after a failed call; releasing at once is what brings liveBlocks back
      // to its start.
      service->DeAllocate(block);
    }
    // Ends the plan before the next case, since a persistent one, or k = 7, would still be
    // pending.
    cvstandin::ClearAllocationFailure();
    EXPECT_EQ(seen, c.pattern);
    const cvstandin::MemoryStats after = cvstandin::GetMemoryStats();
    EXPECT_EQ(after.calls - before.calls, 6u);
    EXPECT_EQ(after.failures - before.failures, failed);
    EXPECT_EQ(after.allocations - before.allocations, 6u - failed);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  }
}

TEST_F(MemoryService, NewPlanReplacesOldAndClearEndsIt) {
  cvstandin::FailAllocation(1, FailureMode::kPersistent);
  // Had the first plan survived, all three calls below would fail; instead only the second does.
  cvstandin::FailAllocation(2, FailureMode::kTransient);
  void* first = service->Allocate(4);
  void* second = service->Allocate(4);
  void* third = service->Allocate(4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // Three calls have already been made, yet k = 1 hits the very next one: each plan starts its own
  // count.
  cvstandin::FailAllocation(1, FailureMode::kPersistent);
  EXPECT_EQ(service->Allocate(4), nullptr);
  cvstandin::ClearAllocationFailure();
  void* fourth = service->Allocate(4);
  EXPECT_NE(fourth, nullptr);
  // `second` is left out because it is null.
  for (void* block : {first, third, fourth})
    service->DeAllocate(block);
}

TEST_F(MemoryService, AbsentServiceStillTakesBackItsBlocks) {
  void* block = service->Allocate(32);
  ASSERT_NE(block, nullptr);
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  cvstandin::SetMemoryServiceAvailable(false);
  EXPECT_EQ(CVMemoryHandler::GetMemoryService(), nullptr);
  // Goes through the pointer saved in SetUp, as GetMemoryService now gives null; blocks handed out
  // earlier can still be returned.
  service->DeAllocate(block);
  EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live - 1);
  cvstandin::SetMemoryServiceAvailable(true);
  EXPECT_EQ(CVMemoryHandler::GetMemoryService(), service);

  // Leaves the service switched off on purpose, to show that ResetFramework alone brings it back,
  // which SetUp relies on.
  cvstandin::SetMemoryServiceAvailable(false);
  cvstandin::ResetFramework();
  EXPECT_EQ(CVMemoryHandler::GetMemoryService(), service);
}

// Releasing a block twice, or one the service never handed out, stops the process at once
// instead of corrupting the heap where the fault would surface much later.
#ifdef _WIN32
constexpr const char* kReleasedTwice = "released twice";  // no alternatives in its regexes
#else
// A sanitizer build reports the read of the freed header first.
constexpr const char* kReleasedTwice = "released twice|use-after-free";
#endif

TEST_F(MemoryService, BadReleaseStopsTheProcess) {
  // The threadsafe style starts the test program anew for each death test instead of only forking,
  // so the child does not inherit a process with other threads in an unknown state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* block = service->Allocate(16);
        service->DeAllocate(block);
        service->DeAllocate(block);
      },
      kReleasedTwice);
  // The pointer lies in the middle of the array, so 64 zero bytes of valid memory precede it, and
  // it keeps the 16-byte alignment of a real block. The release must therefore be refused for its
  // content, not for a stray read or a crooked address.
  EXPECT_DEATH(
      {
        alignas(16) unsigned char foreign[128] = {};
        service->DeAllocate(foreign + 64);
      },
      "not from this service");
}

}  // namespace
