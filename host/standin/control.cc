// The stand-in framework's observation and fault-injection calls: each forwards to the
// facility that keeps the state (memory.cc, element.cc, preferences.cc, errors.cc).
#include "host/standin/control.h"

#include "host/errors.h"
#include "host/standin/framework_state.h"

namespace cvstandin {

// The result is a snapshot copied under the service's lock, so it does not follow later
// allocations.
MemoryStats GetMemoryStats() {
  return internal::CurrentMemoryStats();
}

void ResetMemoryPeak() {
  internal::ResetPeak();
}

// Calls are counted from this point, not from process start. With k = 3 and kTransient, two calls
// go through, the third fails and the plan switches itself off.
void FailAllocation(unsigned long k, FailureMode mode) {
  internal::PlanAllocationFailure(k, mode);
}

void ClearAllocationFailure() {
  internal::ClearAllocationPlan();
}

void SetMemoryServiceAvailable(bool available) {
  internal::SetServiceAvailable(available);
}

std::vector<ChunkCall> ChunkCalls() {
  return internal::RecordedChunkCalls();
}

void ClearChunkCalls() {
  internal::ClearChunkLog();
}

unsigned OpenChunks() {
  return internal::OpenChunkCount();
}

void SetChunkStatusShortfall(unsigned shortfall) {
  internal::SetShortfall(shortfall);
}

void SetChunkObserver(ChunkObserver observer, void* context) {
  internal::SetObserver(observer, context);
}

void FailPreferenceReads(unsigned id) {
  internal::SetPreferenceFault(id);
}

// ResetChunks covers the log, the open count, the shortfall and the observer in one call. The
// memory counters and the peak are left alone, so a test compares them with a snapshot of its own.
void ResetFramework() {
  internal::ClearAllocationPlan();
  internal::SetServiceAvailable(true);
  internal::ResetChunks();
  internal::SetPreferenceFault(0);
  internal::SetContentResultMode(ContentResult::kHonest);
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
}

}  // namespace cvstandin
