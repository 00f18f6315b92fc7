// PlainTextReader's lifecycle: construction, Init, Reset, destruction, the clearing of
// per-import state, and the supported formats.
#include "reader/plain_text_reader.h"

#include "base/module_memory.h"
#include "model/elements.h"

namespace plaintext {
namespace {

// The value of the framework's integer member (CV_READER_VERSION_MEMBER of corvane_sdk.h) that
// a reader sets.
constexpr int kInterfaceVersion = 9;

// The size CVStrlcpy is given for an extension: at most 10 characters and the terminator,
// whatever room the framework's field has beyond that.
constexpr int kExtensionSize = 11;
static_assert(sizeof(Format::CV_FORMAT_EXTENSION) >= kExtensionSize,
              "Format's extension field holds fewer than 11 bytes");
static_assert(sizeof(Format::CV_FORMAT_FILE_TYPE) == 4 &&
                  sizeof(Format::CV_FORMAT_SECOND_FIELD) == 4,
              "Format's first two fields are 32-bit");

// The file platform the publication reports for the platform option.
FilePlatform FilePlatformFor(Platform platform) {
  switch (platform) {
    case Platform::kPc:
      return FilePlatform::kPc;
    case Platform::kMacintosh:
      return FilePlatform::kMacintosh;
    case Platform::kMactel:
      return FilePlatform::kMactel;
  }
  return FilePlatform::kNone;
}

}  // namespace

PlainTextReader* moduleReader = nullptr;

PlainTextReader::PlainTextReader() {
  CV_READER_VERSION_MEMBER = kInterfaceVersion;
}

PlainTextReader::~PlainTextReader() {
  moduleReader = nullptr;
  ClearState();
  delete importOptions;
  importOptions = nullptr;
}

void PlainTextReader::ClearState() {
  delete publicationSettings;
  publicationSettings = nullptr;
  while (!elementQueue.Empty())
    delete elementQueue.Pop().element;
  ClearSliceState();
  openChunks = 0;
  publicationQueued = false;
  childStoryQueued = false;
  encoding = Encoding::kCodePage;
  delete parentStory;
  parentStory = nullptr;
  positionsInBytes = true;
}

void PlainTextReader::Init(CVStream* stream, CVPreferenceList* list) {
  CVReader::Init(stream, list);
  ClearState();

  ImportOptions* options = list != nullptr ? ReadImportOptions(list) : new ImportOptions;
  delete importOptions;
  importOptions = options;
  swapBytes = false;
  this->stream = stream;

  // Without an option record, a stream or a stream positioned after its mark there is no
  // import; the delivery then reports the failure.
  importState = ImportState::kFailed;
  if (importOptions == nullptr || stream == nullptr || !SelectEncoding()) return;

  if (publicationSettings == nullptr) publicationSettings = new PublicationSettings;
  if (publicationSettings == nullptr) return;
  const FilePlatform platform = FilePlatformFor(importOptions->platform);
  if (platform != FilePlatform::kNone) publicationSettings->filePlatform = platform;
  importState = ImportState::kOpen;
}

void PlainTextReader::Reset() {
  ClearState();
  delete importOptions;
  importOptions = nullptr;
  importState = ImportState::kNone;
  CVReader::Reset();
}

void PlainTextReader::SetPositionsInBytes(bool inBytes) {
  positionsInBytes = inBytes;
}

void PlainTextReader::GetSupportedFormats(Format** formats, unsigned short* count) {
  if (formats == nullptr || count == nullptr) return;
  // An array that the host releases as an array: Format's own new[] where it declares one,
  // else the module's array allocation with the count stored as new[] stores it.
  Format* records = NewFrameworkArray<Format>(2);
  *formats = records;
  if (records == nullptr) {
    *count = 0;
    return;
  }
  *count = 2;
  records[0].CV_FORMAT_FILE_TYPE = 0x54455854;  // 'TEXT'
  records[0].CV_FORMAT_SECOND_FIELD = 0;
  CVStrlcpy(records[0].CV_FORMAT_EXTENSION, "txt", kExtensionSize);
  records[1].CV_FORMAT_FILE_TYPE = 0x75747874;  // 'utxt'
  records[1].CV_FORMAT_SECOND_FIELD = 0;
  CVStrlcpy(records[1].CV_FORMAT_EXTENSION, "utxt", kExtensionSize);
}

}  // namespace plaintext
