// The module's boundary as a host built in the same ABI sees it: a reader driven by vtable slot
// numbers (slot 0 the scalar deleting destructor, then the operations in order), std::bad_alloc
// leaving GetReader, a framework exception raised while the options are read, and an
// allocation failure in an import.
#include <new>
#include <stdexcept>
#include <string>

#include "host/errors.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "tests/msvc/check.h"
#include "tests/support/module_harness.h"

namespace {

// Slots of CVReader's vtable.
enum Slot { kDestructor = 0, kCanRead = 1, kGetImportPrefs = 2, kInit = 3, kReset = 4 };

void* SlotOf(CVReader* reader, int slot) {
  return (*reinterpret_cast<void***>(reader))[slot];
}

bool CanReadBySlot(CVReader* reader, CVStream* stream) {
  return reinterpret_cast<bool(__thiscall*)(CVReader*, CVStream*)>(SlotOf(reader, kCanRead))(
      reader, stream);
}

// The scalar deleting destructor with its flag 1: destroy, then release the storage.
void DeleteBySlot(CVReader* reader) {
  reinterpret_cast<void*(__thiscall*)(CVReader*, unsigned)>(SlotOf(reader, kDestructor))(reader, 1);
}

unsigned long LiveBlocks() {
  return cvstandin::GetMemoryStats().liveBlocks;
}

void ReaderBySlotNumbers(cvtest::LoadedModule& module) {
  const unsigned long before = LiveBlocks();
  CVReader* reader = module.GetReader();
  if (!CHECK(reader != nullptr)) return;
  CHECK(LiveBlocks() > before);
  cvstandin::MemoryStream text(std::string("plain text\r\nsecond line\r\n"));
  CHECK(CanReadBySlot(reader, &text));
  CHECK(text.Tell() == 0);
  cvstandin::MemoryStream binary(std::string("\x01\x02\x03\x00\x04\x05", 6));
  CHECK(!CanReadBySlot(reader, &binary));

  // An import through the ordinary calls, then deletion through slot 0.
  cvtest::ImportRequest request;
  request.input = "one\r\ntwo\r\n";
  request.withOptions = true;
  const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
  CHECK(outcome.errorCode == 0);
  CHECK(outcome.text == "one\rtwo\r");
  DeleteBySlot(reader);
  CHECK(LiveBlocks() == before);

  // delete through the vtable, as a host's `delete reader` does.
  reader = module.GetReader();
  if (!CHECK(reader != nullptr)) return;
  CHECK(reader->CanRead(&text));
  delete reader;
  CHECK(LiveBlocks() == before);
}

// Some allocation of GetReader's fails: either GetReader returns null or std::bad_alloc leaves
// it, and the host catches it as std::bad_alloc and as std::exception.
void BadAllocLeavesGetReader(cvtest::LoadedModule& module) {
  const unsigned long before = LiveBlocks();
  int caughtAsBadAlloc = 0, caughtAsException = 0;
  for (unsigned long k = 1; k <= 4; ++k) {
    for (int asException = 0; asException < 2; ++asException) {
      cvstandin::FailAllocation(k, cvstandin::FailureMode::kPersistent);
      CVReader* reader = nullptr;
      if (asException) {
        try {
          reader = module.GetReader();
        } catch (const std::exception& error) {
          ++caughtAsException;
          CHECK(error.what() != nullptr);
        }
      } else {
        try {
          reader = module.GetReader();
        } catch (const std::bad_alloc&) {
          ++caughtAsBadAlloc;
        }
      }
      cvstandin::ClearAllocationFailure();
      delete reader;
      CHECK(LiveBlocks() == before);
    }
  }
  CHECK(caughtAsBadAlloc > 0);
  CHECK(caughtAsException == caughtAsBadAlloc);
}

// A framework exception while Init reads the options stays in the module: the import goes on
// with the options' initial values.
void FrameworkFaultWhileReadingOptions(cvtest::LoadedModule& module) {
  const unsigned long before = LiveBlocks();
  for (unsigned id : {1000u, 2000u, 5100u, 6200u}) {
    CVReader* reader = module.GetReader();
    if (!CHECK(reader != nullptr)) return;
    cvtest::ImportRequest request;
    request.input = "a  b\r\n";
    request.withOptions = true;
    request.editOptions = [id](CVPreferenceList*) { cvstandin::FailPreferenceReads(id); };
    bool escaped = false;
    cvtest::ImportOutcome outcome;
    try {
      outcome = cvtest::RunImport(reader, request);
    } catch (...) {
      escaped = true;
    }
    cvstandin::FailPreferenceReads(0);
    CHECK(!escaped);
    CHECK(outcome.errorCode == 0);
    CHECK(outcome.text == "a  b\r");
    delete reader;
  }
  CHECK(LiveBlocks() == before);
}

// The k-th allocation from Init on fails: the import ends with error code 4 or completes, and
// nothing leaks.
void AllocationFailureInAnImport(cvtest::LoadedModule& module) {
  const unsigned long before = LiveBlocks();
  int failed = 0;
  for (unsigned long k = 1; k <= 24; ++k) {
    CVReader* reader = module.GetReader();
    if (!CHECK(reader != nullptr)) return;
    cvtest::ImportRequest request;
    request.input = "first line\r\nsecond line\r\n";
    request.withOptions = true;
    request.editOptions = [k](CVPreferenceList*) {
      cvstandin::FailAllocation(k, cvstandin::FailureMode::kPersistent);
    };
    const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
    cvstandin::ClearAllocationFailure();
    if (outcome.errorCode != 0) {
      CHECK(outcome.errorCode == 4);
      ++failed;
    } else {
      CHECK(outcome.text == "first line\rsecond line\r");
    }
    delete reader;
    CHECK(LiveBlocks() == before);
  }
  CHECK(failed > 0);
}

}  // namespace

int main() {
  cvtest::LoadedModule module;
  if (!CHECK(module.Loaded() && module.GetReaderFunction() != nullptr)) return 1;
  ReaderBySlotNumbers(module);
  BadAllocLeavesGetReader(module);
  FrameworkFaultWhileReadingOptions(module);
  AllocationFailureInAnImport(module);
  std::printf("%d failures\n", cvmsvctest::Failures());
  return cvmsvctest::Failures() != 0;
}
