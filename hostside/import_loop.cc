/*
 * Runs one import in a fixed order: Init, the positions' unit, the optional publication, then
 * elements until null or the bound. A scoped watch forwards chunk calls to the same observer for
 * the whole run, so they reach it interleaved with the other events.
 */
#include "hostside/import_loop.h"

#include "host/element.h"
#include "host/errors.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "hostside/element_reading.h"

namespace cvhostside {
namespace {

// Sends the reader's chunk calls to the observer while it is alive.
class ChunkWatch {
 public:
  explicit ChunkWatch(ImportObserver& observer) {
    cvstandin::SetChunkObserver(&ChunkWatch::Observe, &observer);
  }
  // Clears the registration instead of restoring an earlier one, so two watches must not overlap.
  ~ChunkWatch() { cvstandin::SetChunkObserver(nullptr, nullptr); }
  ChunkWatch(const ChunkWatch&) = delete;
  ChunkWatch& operator=(const ChunkWatch&) = delete;

 private:
  static void Observe(cvstandin::ChunkCall call, void* context) {
    static_cast<ImportObserver*>(context)->Chunk(call);
  }
};

}  // namespace

ImportEnd DriveImport(CVReader& reader, CVStream* stream, CVPreferenceList* list,
                      const ImportSteps& steps, ImportObserver& observer) {
  ImportEnd end;
  // Stands before Init so that chunk calls made during Init are seen too, and ends on both return
  // paths.
  ChunkWatch chunks(observer);
  reader.Init(stream, list);
  observer.Initialised();
  if (steps.positions == PositionUnit::kUnits) reader.SetPositionsInBytes(false);

  if (steps.publication != PublicationStep::kSkip) {
    OwnedElement publication(reader.GetPublication());
    end.published = publication != nullptr;
    observer.Publication(publication.get());
    if (!end.published && steps.publication == PublicationStep::kAskAndRequire) {
      end.errorCode = CVErrorUtils::CVGetGlobalErrorCode();
      return end;
    }
  }
  // The null call counts as well: two elements and then null give calls = 3.
  while (steps.maxCalls == 0 || end.calls < steps.maxCalls) {
    ++end.calls;
    OwnedElement element(reader.GetNextElement());
    if (!element) {
      end.endedByNull = true;
      break;
    }
    observer.NextElement(*element);
  }
  end.errorCode = CVErrorUtils::CVGetGlobalErrorCode();
  return end;
}

}  // namespace cvhostside
