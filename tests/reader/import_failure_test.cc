// Allocation failures during an import: every allocation of a three-slice import fails in turn,
// once or from then on. Each run ends either with the complete, correct document or with null
// and error code 4 after a true prefix of it; nothing leaks and nothing crashes.
#include <string>

#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "tests/support/module_harness.h"

namespace {

using cvstandin::FailureMode;
using cvtest::ImportOutcome;
using cvtest::ImportRequest;

std::string ThreeSlices() {
  std::string text;
  while (text.size() < 2 * 524288 + 1000)
    text += "line of text\r\n\r\nand\tmore  \r\n";
  return text;
}

TEST(ImportFailure, EveryAllocationInTurn) {
  cvstandin::ResetFramework();
  cvtest::LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);

  ImportRequest request;
  request.input = ThreeSlices();
  request.textInDump = false;
  request.getPublication = false;
  const unsigned long before = cvstandin::GetMemoryStats().calls;
  const ImportOutcome sound = cvtest::RunImport(reader, request);
  const unsigned long allocations = cvstandin::GetMemoryStats().calls - before;
  ASSERT_EQ(sound.errorCode, 0);
  ASSERT_EQ(sound.stories.size(), 3u);
  ASSERT_GT(allocations, 10u);
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;

  for (FailureMode mode : {FailureMode::kTransient, FailureMode::kPersistent}) {
    for (unsigned long k = 1; k <= allocations + 1; ++k) {
      SCOPED_TRACE((mode == FailureMode::kTransient ? "transient k=" : "persistent k=") +
                   std::to_string(k));
      cvstandin::FailAllocation(k, mode);
      const ImportOutcome outcome = cvtest::RunImport(reader, request);
      cvstandin::ClearAllocationFailure();
      if (outcome.errorCode == 0) {
        EXPECT_EQ(outcome.dump, sound.dump);
        EXPECT_EQ(outcome.text, sound.text);
      } else {
        EXPECT_EQ(outcome.errorCode, 4);
        const std::string last = "null err=4\n";
        ASSERT_GE(outcome.dump.size(), last.size());
        EXPECT_EQ(outcome.dump.substr(outcome.dump.size() - last.size()), last);
        const std::string delivered = outcome.dump.substr(0, outcome.dump.size() - last.size());
        EXPECT_EQ(sound.dump.compare(0, delivered.size(), delivered), 0) << outcome.dump;
      }
      EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
    }
  }
  delete reader;
  cvstandin::ResetFramework();
}

// A publication that cannot be made is reported, and the import itself goes on.
TEST(ImportFailure, GetPublicationWithoutMemory) {
  cvstandin::ResetFramework();
  cvtest::LoadedModule module;
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  cvstandin::MemoryStream stream(std::string("x"));
  reader->Init(&stream, nullptr);
  for (unsigned long k = 1; k <= 2; ++k) {
    CVErrorUtils::CVSetGlobalErrorCode(0, 0);
    cvstandin::FailAllocation(k, FailureMode::kTransient);
    EXPECT_EQ(reader->GetPublication(), nullptr);
    EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 4);
    cvstandin::ClearAllocationFailure();
  }
  int elements = 0;
  while (Element* element = reader->GetNextElement()) {
    ++elements;
    delete element;
  }
  EXPECT_EQ(elements, 3);
  reader->Reset();
  delete reader;
  cvstandin::ResetFramework();
}

}  // namespace
