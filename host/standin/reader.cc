// The reader base class: the stream of the current import and the warning list. The member a
// reader sets to 9 is named as the adapter header names it.
#include "host/reader.h"

// After the declarations: the adapter names the members the framework names its own way.
#include "corvane_sdk.h"

CVReader::CVReader()
    : CV_READER_VERSION_MEMBER(0), baseStream(nullptr), warningCount_(0), warnings_() {}

CVReader::~CVReader() = default;

void CVReader::Init(CVStream* stream, CVPreferenceList* /*list*/) {
  baseStream = stream;
}

void CVReader::Reset() {
  baseStream = nullptr;
}

void CVReader::GetMEPrefs(CVPreferenceList* /*list*/) {}

int CVReader::GetFileVersion(CV_FILE_VERSION_PARAMETERS) {
  return 0;
}

void CVReader::SetPositionsInBytes(bool /*inBytes*/) {}

int CVReader::GetNoOfWarnings() {
  return warningCount_;
}

int CVReader::GetNthWarningCode(int n) {
  if (n < 0 || n >= warningCount_) return 0;
  return warnings_[n];
}

void CVReader::AddWarning(int code) {
  // Codes beyond the list's room are dropped; the first ones are the telling ones.
  if (warningCount_ < kMaxWarnings) warnings_[warningCount_++] = code;
}
