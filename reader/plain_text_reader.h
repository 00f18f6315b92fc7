// PlainTextReader: the module's one reader object. The host obtains it through GetReader and
// drives it through CVReader's virtual operations: CanRead and GetImportPrefs at any time, then
// Init, GetPublication, GetNextElement until null, and Reset. Its non-virtual helpers are the
// steps of an import; they live in the layer that owns each step (text/, options/, model/).
#ifndef PLAINTEXT_READER_PLAIN_TEXT_READER_H_
#define PLAINTEXT_READER_PLAIN_TEXT_READER_H_

#include <cstdint>

#include "host/reader.h"
#include "reader/element_queue.h"
#include "reader/import_options.h"
#include "reader/module_memory.h"
#include "text/recognition.h"
#include "text/slice_size.h"

class CVPreferenceList;
class CVStream;
class Element;

namespace plaintext {

class TextRunList;
class TextParentStory;
class TextChildStory;

// Encoding codes of the reader's `encoding`.
inline constexpr std::int32_t kEncodingUtf8 = 0;
inline constexpr std::int32_t kEncodingUtf16 = 1;
inline constexpr std::int32_t kEncodingCodePage = 2;

// The module's single static input buffer, shared by recognition, encoding selection, the
// offered preferences and the slice reading. Each user fills it before looking at it. It holds
// a slice and the recognition sample, whichever is larger.
inline constexpr std::size_t kTextBufferSize =
    kSliceBytes > kSampleSize ? kSliceBytes : kSampleSize;
alignas(64) extern std::uint8_t textBuffer[kTextBufferSize];

class PlainTextReader;
// The one reader, made by GetReader and forgotten by its destructor.
extern PlainTextReader* moduleReader;

class PlainTextReader : public CVReader, public ModuleObject {
 public:
  // Fields as the host's first import finds them; throws std::bad_alloc when the queue's
  // storage cannot be had.
  PlainTextReader();
  ~PlainTextReader() override;

  bool CanRead(CVStream* stream) override;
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
  std::int32_t Encoding() const { return encoding; }
  bool SwapBytes() const { return swapBytes != 0; }
  bool PositionsInBytes() const { return positionsInBytes; }
  int QueuedElements() const { return elementQueue.Size(); }

  // Import steps, in the order an import runs them.

  // Releases what an import made and returns the per-import fields to their starting values.
  void ClearState();
  // Reads the confirmed options into a new record (initial values for a null list); may make
  // publicationSettings. Null when the record cannot be allocated.
  ImportOptions* ReadImportOptions(CVPreferenceList* list);
  // Chooses encoding and swapBytes from the byte-order mark and the options and leaves the
  // stream after the mark. False when the stream could not be positioned or read.
  bool SelectEncoding();

  // One slice: ClearSliceState, ReadSlice, FinishSlice. Throws on failure.
  void ProcessNextSlice();
  void ReadSlice();
  // Cleans textBuffer-held text in place and appends it to the current child story.
  void NormalizeText8(std::uint8_t* text, std::int32_t count);
  void NormalizeText16(std::uint16_t* text, std::int32_t count);

  // Story assembly. Each throws std::bad_alloc when an element cannot be made or its text
  // cannot be stored, so that no text is ever dropped silently.
  void AppendText8(const std::uint8_t* text, std::int32_t count);
  void AppendText16(const std::uint16_t* text, std::int32_t count);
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
  TextRunList* runList = nullptr;
  std::int32_t endPosition = -1;
  std::int32_t emittedPosition = -1;
  TextParentStory* parentStory = nullptr;
  TextChildStory* childStory = nullptr;
  std::int32_t publicationQueued = 0;
  std::int32_t childStoryQueued = 0;
  std::uint16_t openChunks = 0;
  bool positionsInBytes = true;
  CVStream* stream = nullptr;
  std::int32_t swapBytes = 0;
  std::int32_t encoding = kEncodingCodePage;
  std::uint32_t toleratedControlMask = 0xacbafec9;
  std::uint32_t textControlMask = 0x2600;
  ImportOptions* importOptions = nullptr;
  ImportState importState = ImportState::kNone;
};

}  // namespace plaintext

#endif  // PLAINTEXT_READER_PLAIN_TEXT_READER_H_
