// Private bookkeeping shared by the stand-in framework's own sources: each facility (memory,
// chunks, errors, preferences) keeps its state in its own file and offers these calls to the
// control functions (control.cc) and to the other facilities. Not part of the framework's
// interface; nothing here is exported from libcorvane.so.
#ifndef CORVANE_HOST_STANDIN_FRAMEWORK_STATE_H_
#define CORVANE_HOST_STANDIN_FRAMEWORK_STATE_H_

#include <cstddef>
#include <vector>

#include "host/memory.h"
#include "host/standin/control.h"

namespace cvstandin::internal {

// The one memory service of the process. The framework's own allocations (transfer bytes,
// memory read streams, preference lists, format arrays) use it whether or not
// CVMemoryHandler reports it to modules.
CVMemoryService& Memory();
// Allocation of `size` bytes (a size_t request) from Memory(); null when it is too large for
// the service or the service refuses.
void* AllocateBytes(std::size_t size) noexcept;
// A block from AllocateBytes made `size` bytes long, in place where the C heap can grow it (the
// bytes kept, the new ones not filled): the block to use from now on, or null (the old block
// still valid and unchanged) when the service refuses. Counted as an allocation call.
void* ReallocateBytes(void* block, std::size_t size) noexcept;

MemoryStats CurrentMemoryStats();
void ResetPeak();
void PlanAllocationFailure(unsigned long k, FailureMode mode);
void ClearAllocationPlan();
void SetServiceAvailable(bool available);

// Chunk bookkeeping (element.cc).
std::vector<ChunkCall> RecordedChunkCalls();
void ClearChunkLog();
unsigned OpenChunkCount();
void SetShortfall(unsigned shortfall);
void SetObserver(ChunkObserver observer, void* context);
// Closes every chunk, clears the log, the shortfall and the observer.
void ResetChunks();

// Preference read fault (preferences.cc); 0 means none.
void SetPreferenceFault(unsigned id);

// What GetContent returns (value.cc).
void SetContentResultMode(ContentResult result);

}  // namespace cvstandin::internal

#endif  // CORVANE_HOST_STANDIN_FRAMEWORK_STATE_H_
