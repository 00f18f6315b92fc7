// PlainTextReader: the module's one reader object. The host obtains it through GetReader and
// drives it through CVReader's virtual operations: CanRead and GetImportPrefs at any time, then
// Init, GetPublication, GetNextElement until null, and Reset. Its non-virtual helpers are the
// steps of an import: thin members (reader/import_steps.cc) that call the functions of the layer
// that owns each step (text/, options/, model/) with the reader's state as explicit arguments.
#ifndef CORVANE_READER_PLAIN_TEXT_READER_H_
#define CORVANE_READER_PLAIN_TEXT_READER_H_

#include <cstdint>
#include <utility>

#include "base/control_masks.h"
#include "base/encoding.h"
#include "base/framework.h"
#include "base/import_options.h"
#include "base/module_memory.h"
#include "model/story_builder.h"
#include "reader/element_queue.h"
#include "text/slice_reader.h"
#include "text/slice_rules.h"

class CVPreferenceList;
class CVStream;
class Element;

namespace plaintext {

class TextParentStory;

class PlainTextReader;
// The one reader, made by GetReader and forgotten by its destructor.
extern PlainTextReader* moduleReader;

// CanRead's result as the framework declares it (a bool, or an integer that is nonzero for yes).
using CanReadResult = decltype(std::declval<CVReader&>().CanRead(nullptr));

class PlainTextReader : public CVReader, public ModuleObject {
 public:
  // Fields as the host's first import finds them; throws std::bad_alloc when the queue's
  // storage cannot be had.
  PlainTextReader();
  ~PlainTextReader() override;

  CanReadResult CanRead(CVStream* stream) override;
  void GetImportPrefs(CVStream* stream, CVPreferenceList* list) override;
  void Init(CVStream* stream, CVPreferenceList* list) override;
  void Reset() override;
  Element* GetPublication() override;
  Element* GetNextElement() override;
  void GetSupportedFormats(Format** formats, unsigned short* count) override;
  void SetPositionsInBytes(bool inBytes) override;

  // Read-only views for tests of the module's internals.
  const ImportOptions* Options() const { return importOptions; }
  const PublicationSettings* Settings() const { return publicationSettings; }
  plaintext::Encoding Encoding() const { return encoding; }
  bool SwapBytes() const { return swapBytes; }
  int QueuedElements() const { return elementQueue.Size(); }

  // Import steps, in the order an import runs them.

  // Releases what an import made and returns the per-import fields to their starting values.
  void ClearState();
  // Reads the confirmed options into a new record (initial values for a null list); may make
  // publicationSettings. Null when the record cannot be allocated.
  ImportOptions* ReadImportOptions(CVPreferenceList* list);
  // Chooses encoding and swapBytes from the byte-order mark and the options, builds the
  // import's slice rules from them, and leaves the stream after the mark. False when the stream
  // could not be positioned or read.
  bool SelectEncoding();

  // One slice: ClearSliceState, ReadSlice, FinishSlice. Throws on failure.
  void ProcessNextSlice();
  // The slice reader (text/) reads, cuts and cleans the slice and hands the cleaned text to the
  // story builder; then EmitCharacterRun.
  void ReadSlice();

  // Story assembly. Each throws std::bad_alloc when an element cannot be made, so that no text
  // is ever dropped silently.
  void ClearSliceState();
  void EmitCharacterRun();
  void FinishSlice();

  // Appends what the latest slice produced to the queue. Throws on failure.
  void QueueElements();

 private:
  // The state of the import, beyond the fields the import steps share.
  enum class ImportState : std::uint8_t {
    kNone,    // no Init yet, or Reset since
    kOpen,    // Init succeeded
    kFailed,  // Init could not make the option record or the settings, or position the stream
  };

  // Fails the import from GetNextElement: error code 4 unless one is set, then Reset.
  void FailImport();

  PublicationSettings* publicationSettings = nullptr;
  ElementQueue elementQueue;
  StoryBuilder storyBuilder;
  TextParentStory* parentStory = nullptr;
  bool publicationQueued = false;
  bool childStoryQueued = false;
  std::uint16_t openChunks = 0;
  bool positionsInBytes = true;
  CVStream* stream = nullptr;
  bool swapBytes = false;
  plaintext::Encoding encoding = Encoding::kCodePage;
  std::uint32_t toleratedControlMask = kToleratedControlMask;
  std::uint32_t textControlMask = kTextControlMask;
  ImportOptions* importOptions = nullptr;
  // How the import's slices are read and cleaned: built once, by SelectEncoding, which also
  // starts the carry from one slice to the next afresh.
  SliceRules sliceRules;
  SliceCarry sliceCarry;
  ImportState importState = ImportState::kNone;
};

}  // namespace plaintext

#endif  // CORVANE_READER_PLAIN_TEXT_READER_H_
