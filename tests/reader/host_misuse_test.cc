// A host that calls the reader with null arguments or hands it a stream that cannot be
// positioned: each call gives its documented result without a crash, a read or a leaked block.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/preferences.h"
#include "host/standin/streams.h"
#include "tests/options/option_lists.h"
#include "tests/support/reader_test.h"

namespace {

using HostMisuse = cvtest::ReaderTest;

// After a failed Init the delivery reports the failure: null with error code 4, no chunk call.
void ExpectFailedImport(CVReader* reader) {
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  cvstandin::ClearChunkCalls();
  EXPECT_EQ(reader->GetNextElement(), nullptr);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 4);
  EXPECT_TRUE(cvstandin::ChunkCalls().empty());
  reader->Reset();
}

TEST_F(HostMisuse, NullArguments) {
  EXPECT_FALSE(reader->CanRead(nullptr));

  unsigned short count = 7;
  reader->GetSupportedFormats(nullptr, &count);
  EXPECT_EQ(count, 7);
  Format* formats = nullptr;
  reader->GetSupportedFormats(&formats, nullptr);
  EXPECT_EQ(formats, nullptr);
  EXPECT_EQ(LiveBlocks(), 0u);

  cvstandin::MemoryStream stream(std::vector<unsigned char>{0xFF, 0xFE, 'a', 0});
  reader->GetImportPrefs(&stream, nullptr);
  EXPECT_EQ(stream.ReadCalls() + stream.SeekCalls(), 0);
  EXPECT_EQ(LiveBlocks(), 0u);

  {
    // Without a stream there is no mark to show.
    CVPreferenceList list;
    reader->GetImportPrefs(nullptr, &list);
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_EQ(cvtest::CurrentText(cvtest::Member(&list, 6, 0)), "0");
  }
  EXPECT_EQ(LiveBlocks(), 0u);

  reader->Init(nullptr, nullptr);
  ExpectFailedImport(reader);
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A stream whose first seek fails can neither show its mark nor be imported.
TEST_F(HostMisuse, StreamThatCannotSeekToItsStart) {
  const std::vector<unsigned char> utf16 = {0xFF, 0xFE, 'a', 0, '\r', 0};
  cvstandin::StreamScript script;
  script.failSeekAt = 1;
  {
    cvstandin::ScriptedStream stream(utf16, script);
    CVPreferenceList list;
    reader->GetImportPrefs(&stream, &list);
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_EQ(cvtest::CurrentText(cvtest::Member(&list, 6, 0)), "0");
    EXPECT_EQ(stream.ReadCalls(), 0);
  }
  {
    cvstandin::ScriptedStream stream(utf16, script);
    reader->Init(&stream, nullptr);
    EXPECT_EQ(stream.ReadCalls(), 0);
    ExpectFailedImport(reader);
  }
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A failure while the host's error code is already set leaves that code as it is.
TEST_F(HostMisuse, FailureKeepsAnErrorCodeAlreadySet) {
  cvtest::ImportRequest request;
  // More than a slice of lines: the first slice is cut, and the cut needs Tell.
  while (request.input.size() < 600000)
    request.input += "text\r\n";
  request.script.failTell = true;
  request.getPublication = false;
  ASSERT_EQ(cvtest::RunImport(reader, request).errorCode, 4);

  cvstandin::ScriptedStream stream(
      std::vector<unsigned char>(request.input.begin(), request.input.end()), request.script);
  reader->Init(&stream, nullptr);
  CVErrorUtils::CVSetGlobalErrorCode(9, 0);
  EXPECT_EQ(reader->GetNextElement(), nullptr);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 9);
  EXPECT_EQ(reader->GetNextElement(), nullptr);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 9);
  reader->Reset();
  EXPECT_EQ(LiveBlocks(), 0u);
}

// Code-page text without any place to cut grows by further pieces; a file that ends during
// that growth still gives all of its text in one story.
TEST_F(HostMisuse, CodePageSliceWithoutCutEndsWithTheFile) {
  cvtest::ImportRequest request;
  request.input.assign(512 * 1024, '\xC4');
  request.textInDump = false;
  const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
  EXPECT_EQ(outcome.errorCode, 0);
  ASSERT_EQ(outcome.stories.size(), 1u);
  EXPECT_EQ(outcome.text, request.input);
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
