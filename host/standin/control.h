// Observation and fault injection of the stand-in framework. Tests and the host tool use these
// to watch what a reader does with the framework (memory, chunks, errors) and to make the
// framework fail in chosen ways. A reader module never includes this header.
#ifndef CORVANE_HOST_STANDIN_CONTROL_H_
#define CORVANE_HOST_STANDIN_CONTROL_H_

#include <vector>

#include "host/cv_api.h"

struct Format;
class CVPreferenceList;
class CVStream;

namespace cvstandin {

// Memory service.
struct MemoryStats {
  unsigned long liveBlocks = 0;   // blocks allocated and not yet released
  unsigned long liveBytes = 0;    // bytes in those blocks
  unsigned long peakBytes = 0;    // highest liveBytes since the last ResetMemoryPeak
  unsigned long allocations = 0;  // Allocate calls that succeeded, in all
  unsigned long failures = 0;     // Allocate calls that were made to fail, in all
  unsigned long calls = 0;        // Allocate calls in all
};
CV_API MemoryStats GetMemoryStats();
CV_API void ResetMemoryPeak();

enum class FailureMode {
  kTransient,   // only the k-th call fails
  kPersistent,  // the k-th call and every later one fail
};
// Makes the k-th Allocate call from now on fail (k = 1 is the next call; k = 0 plans nothing).
// Replaces any earlier plan.
CV_API void FailAllocation(unsigned long k, FailureMode mode);
CV_API void ClearAllocationFailure();
// With false, CVMemoryHandler::GetMemoryService reports no service. Blocks already handed out
// can still be released.
CV_API void SetMemoryServiceAvailable(bool available);

// Releases, as the host does, an array that a reader's GetSupportedFormats handed over: destroys
// the records (their count is stored in front of them, as new[] stores it) and returns the
// block to the memory service. Null is ignored.
CV_API void DeleteFormatArray(Format* formats);

// A new, empty preference list in the memory service, as the member list that a host gives a
// group must be (the group hands it back there); null when the service refuses. A list the
// host keeps itself may be made any way.
CV_API CVPreferenceList* NewGroupList();

// Chunk bookkeeping.
enum class ChunkCall { kBegin, kEnd };
// Every BeginChunk and EndChunk since the last ClearChunkCalls, in order.
CV_API std::vector<ChunkCall> ChunkCalls();
CV_API void ClearChunkCalls();
// Chunks open now (BeginChunk calls minus EndChunk calls, never below 0).
CV_API unsigned OpenChunks();
// Makes GetChunkStatus report `shortfall` fewer open chunks than there are (not below 0).
CV_API void SetChunkStatusShortfall(unsigned shortfall);
// Called on every chunk call, after it has been recorded; null removes the observer.
using ChunkObserver = void (*)(ChunkCall call, void* context);
CV_API void SetChunkObserver(ChunkObserver observer, void* context);

// Preferences: GetCurrentValue and GetDefaultValue of a preference with this id throw a
// cvstandin::FrameworkFault from now on. Id 0 switches the fault off.
CV_API void FailPreferenceReads(unsigned id);

// Values: what GetContent returns. The content is copied as always; only the result changes, as
// with a framework whose GetContent has no result (what the caller sees is then whatever the
// register held) or reports false for kinds it converts anyway.
enum class ContentResult {
  kHonest,       // true when the content was copied, false when the kind does not fit
  kAlwaysFalse,  // false, whether or not it copied
  kAlwaysTrue,   // true, whether or not it copied
};
CV_API void SetContentResult(ContentResult result);

// Streams: where `stream` is a read stream of CreateMemoryStreamRead over a CVMemXferBytes (a
// child story's text), the stored bytes from its position to their end, without a copy; the
// stream is then at their end, as a read of them all leaves it. `data` stays valid until the
// store is written or released. False, and the stream untouched, for any other stream.
CV_API bool TakeStoredBytes(CVStream* stream, const unsigned char*& data, unsigned long& size);

// The exception the stand-in framework throws for an injected fault.
struct CV_API FrameworkFault {
  const char* what;
};

// Back to a sound framework: no allocation failures, service available, chunk log and counts
// cleared, shortfall 0, no observer, no preference fault, honest GetContent results, global
// error code 0. Live blocks
// stay as they are.
CV_API void ResetFramework();

}  // namespace cvstandin

#endif  // CORVANE_HOST_STANDIN_CONTROL_H_
