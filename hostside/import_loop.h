// The import loop of a host, from Init to the final null: Init with a preference list, the
// positions' unit, GetPublication, GetNextElement until null (or a bound), with every event
// handed to an observer and every element deleted after it. Used by the import dump (tests,
// fuzzers), the benchmarks and both cvhost programs.
#ifndef CORVANE_HOSTSIDE_IMPORT_LOOP_H_
#define CORVANE_HOSTSIDE_IMPORT_LOOP_H_

#include "host/standin/control.h"

class CVPreferenceList;
class CVReader;
class CVStream;
class Element;

namespace cvhostside {

// Told, in order, what the host sees. The elements stay the loop's: it deletes each after the
// call.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // Init returned (so the import needs a Reset at its end).
  virtual void Initialised() {}
  // `publication` may be null (GetPublication failed).
  virtual void Publication(Element* /*publication*/) {}
  // A BeginChunk or EndChunk call of the reader.
  virtual void Chunk(cvstandin::ChunkCall /*call*/) {}
  virtual void NextElement(Element& /*element*/) {}
};

enum class PositionUnit { kBytes, kUnits };
enum class PublicationStep {
  kAsk,            // GetPublication, then GetNextElement even when it gave null
  kAskAndRequire,  // GetPublication, and no GetNextElement when it gave null
  kSkip,           // no GetPublication
};

struct ImportSteps {
  PositionUnit positions = PositionUnit::kBytes;  // kUnits: SetPositionsInBytes(false)
  PublicationStep publication = PublicationStep::kAsk;
  // At most this many GetNextElement calls (a guard against a reader that never ends); 0 for
  // no bound.
  long maxCalls = 0;
};

struct ImportEnd {
  bool published = false;  // GetPublication gave an element (false when not asked)
  bool endedByNull = false;
  long calls = 0;     // GetNextElement calls made
  int errorCode = 0;  // the global error code after the loop
};

// Runs Init on `stream` with `list` (which stays the caller's) and the steps after it. The
// reader's chunk calls reach `observer` from Init to the end. Reset is the caller's.
ImportEnd DriveImport(CVReader& reader, CVStream* stream, CVPreferenceList* list,
                      const ImportSteps& steps, ImportObserver& observer);

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_IMPORT_LOOP_H_
