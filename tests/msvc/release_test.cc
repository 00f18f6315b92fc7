// What a reader hands over goes back as it was made, whatever the declaration set: the format
// array (made with Format's own new[] where the declarations give it one, else in the memory
// service with its count in front) released as a host releases it, and the offered preference
// list released with its groups' member lists and value-id arrays, also when an allocation
// fails part way. Every block goes back to the memory service (the live count is as before);
// run through tests/msvc/wine_no_stubs.py, a block given to the C heap fails the run too.
//
//     msvc_release_test [--plain-delete] [MODULE]   (default: plaintext.cvrd beside the program)
//
// With --plain-delete it releases the format array with delete[], as a host that takes Format
// for a type with array operators of its own would: with declarations whose Format has none,
// the block then goes to the C heap, which the run under wine_no_stubs.py must show.
#include <cstring>
#include <new>
#include <string>

#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "hostside/loaded_module.h"
#include "tests/msvc/check.h"

// After the declarations: the adapter header names Format's fields.
#include "corvane_sdk.h"

namespace {

unsigned long LiveBlocks() {
  return cvstandin::GetMemoryStats().liveBlocks;
}

void FormatArray(CVReader* reader, bool plainDelete) {
  const unsigned long before = LiveBlocks();
  Format* formats = nullptr;
  unsigned short count = 0;
  reader->GetSupportedFormats(&formats, &count);
  if (!CHECK(count == 2 && formats != nullptr)) return;
  CHECK(formats[0].CV_FORMAT_FILE_TYPE == 0x54455854);
  CHECK(formats[0].CV_FORMAT_SECOND_FIELD == 0);
  CHECK(std::strcmp(formats[0].CV_FORMAT_EXTENSION, "txt") == 0);
  CHECK(formats[1].CV_FORMAT_FILE_TYPE == 0x75747874);
  CHECK(formats[1].CV_FORMAT_SECOND_FIELD == 0);
  CHECK(std::strcmp(formats[1].CV_FORMAT_EXTENSION, "utxt") == 0);
  CHECK(LiveBlocks() == before + 1);
  if (plainDelete) {
    delete[] formats;
    return;
  }
  cvstandin::DeleteFormatArray(formats);
  CHECK(LiveBlocks() == before);

  // Without memory for the array: none, and nothing held.
  cvstandin::FailAllocation(1, cvstandin::FailureMode::kTransient);
  formats = nullptr;
  count = 7;
  reader->GetSupportedFormats(&formats, &count);
  cvstandin::ClearAllocationFailure();
  CHECK(formats == nullptr && count == 0);
  CHECK(LiveBlocks() == before);
}

// The offered list in a list of the host's, with the k-th allocation failing (k = 0: none).
// True when the offering ran to its end.
bool Offer(CVReader* reader, unsigned long k) {
  cvstandin::MemoryStream stream(std::string("\xef\xbb\xbfplain text\r\n"));
  CVPreferenceList list;
  if (k != 0) cvstandin::FailAllocation(k, cvstandin::FailureMode::kTransient);
  bool complete = true;
  try {
    reader->GetImportPrefs(&stream, &list);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  cvstandin::ClearAllocationFailure();
  if (k == 0) CHECK(list.GetCount() == 7);
  return complete && list.GetCount() == 7;
}

void PreferenceLists(CVReader* reader) {
  const unsigned long before = LiveBlocks();
  CHECK(Offer(reader, 0));
  CHECK(LiveBlocks() == before);
  // Each allocation in turn fails, until one past the last: whatever was made goes back.
  unsigned long k = 1;
  for (; k < 200 && !Offer(reader, k); ++k)
    CHECK(LiveBlocks() == before);
  CHECK(k > 10 && k < 200);
  CHECK(LiveBlocks() == before);
}

}  // namespace

int main(int argc, char** argv) {
  const bool plainDelete = argc > 1 && std::strcmp(argv[1], "--plain-delete") == 0;
  const int path = plainDelete ? 2 : 1;
  cvhostside::LoadedModule module(argc > path ? argv[path] : "plaintext.cvrd");
  if (!CHECK(module.Loaded())) return 1;
  CVReader* reader = module.GetReader();
  if (!CHECK(reader != nullptr)) return 1;
  FormatArray(reader, plainDelete);
  if (plainDelete) return 0;
  PreferenceLists(reader);
  delete reader;
  std::printf("%d failures\n", cvmsvctest::Failures());
  return cvmsvctest::Failures() != 0;
}
