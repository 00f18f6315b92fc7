// CVReader: the framework's base class of every reader. A reader module exports
// `CVReader* GetReader()`; the host drives the reader it returns through these virtual
// operations, in this slot order.
#ifndef CORVANE_HOST_READER_H_
#define CORVANE_HOST_READER_H_

#include "host/cv_api.h"

class CVStream;
class CVPreferenceList;
class Element;
struct Format;

class CV_API CVReader {
 public:
  CVReader();
  virtual ~CVReader();
  CVReader(const CVReader&) = delete;
  CVReader& operator=(const CVReader&) = delete;

  // Whether the reader imports `stream`; leaves the stream at its start.
  virtual bool CanRead(CVStream* stream) = 0;
  // Adds the import options the reader offers for `stream` to `list`.
  virtual void GetImportPrefs(CVStream* stream, CVPreferenceList* list) = 0;
  // Starts an import of `stream` with the confirmed options (may be null). Overrides call the
  // base first.
  virtual void Init(CVStream* stream, CVPreferenceList* list);
  // Ends an import. Overrides call the base last.
  virtual void Reset();
  // A publication element owned by the caller, or null after a failure.
  virtual Element* GetPublication() = 0;
  // The next element of the document, owned by the caller; null at the end or after a failure
  // (the global error code then says which).
  virtual Element* GetNextElement() = 0;
  // Stores an array of the supported formats and its length. Format has no array operators of
  // its own, so the reader makes the array in one block of the memory service with the count
  // stored in front of the records as new[] stores it; the host destroys the records and hands
  // the block back to the memory service (cvstandin::DeleteFormatArray), where a delete[]
  // would give it to the C heap.
  virtual void GetSupportedFormats(Format** formats, unsigned short* count) = 0;
  // Options of the framework's own export side; the framework's base adds nothing.
  virtual void GetMEPrefs(CVPreferenceList* list);
  // Version of the file format of `stream`; the base reports 0.
  virtual int GetFileVersion(CVStream* stream);
  // Whether positions in 16-bit text count bytes (true) or 16-bit units; the base ignores it.
  virtual void SetPositionsInBytes(bool inBytes);
  virtual int GetNoOfWarnings();
  // Warning n (0-based), or 0 when there is none.
  virtual int GetNthWarningCode(int n);
  virtual void AddWarning(int code);

  // The framework's protocol level that the reader speaks.
  int GetInterfaceVersion() const { return interfaceVersion; }

  // For the stand-in's sources (see host/value.h): GetFileVersion's parameters.
#define CV_FILE_VERSION_PARAMETERS CVStream* /*stream*/

 protected:
  int interfaceVersion;
  CVStream* baseStream;

 private:
  static const int kMaxWarnings = 16;
  int warningCount_;
  int warnings_[kMaxWarnings];
};

// The entry point every reader module exports under this plain name.
extern "C" typedef CVReader* (*CVGetReaderFunction)();

#endif  // CORVANE_HOST_READER_H_
