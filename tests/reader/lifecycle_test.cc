// The reader's lifecycle as a host sees it through the loaded module: one reader until the host
// destroys it, Init and Reset, the supported formats, memory through the framework's service,
// and the documented results when that service fails.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/standin/control.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/streams.h"
#include "tests/support/module_harness.h"

namespace {

using cvstandin::FailureMode;

class ReaderLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    ASSERT_TRUE(module.Loaded());
    liveBefore = cvstandin::GetMemoryStats().liveBlocks;
  }
  void TearDown() override { cvstandin::ResetFramework(); }

  unsigned long LiveBlocks() const { return cvstandin::GetMemoryStats().liveBlocks - liveBefore; }

  cvtest::LoadedModule module;
  unsigned long liveBefore = 0;
};

TEST_F(ReaderLifecycle, OneReaderUntilTheHostDestroysIt) {
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(module.GetReader(), reader);
  EXPECT_EQ(reader->GetInterfaceVersion(), 9);
  delete reader;
  EXPECT_EQ(LiveBlocks(), 0u);
  CVReader* next = module.GetReader();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(module.GetReader(), next);
  delete next;
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ReaderLifecycle, InitResetAndDestroyLeaveNoBlock) {
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  cvstandin::MemoryStream stream(std::string("hello\r\n"));
  reader->Reset();  // without an Init: only clears
  reader->Init(&stream, nullptr);
  reader->Init(&stream, nullptr);  // twice without Reset
  reader->Reset();
  reader->Reset();
  reader->Init(&stream, nullptr);
  delete reader;  // destroyed while an import is open
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ReaderLifecycle, SupportedFormats) {
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  Format* formats = nullptr;
  unsigned short count = 0;
  reader->GetSupportedFormats(&formats, &count);
  ASSERT_EQ(count, 2);
  ASSERT_NE(formats, nullptr);
  EXPECT_EQ(formats[0].fileType, 0x54455854u);
  EXPECT_EQ(formats[0].fileCreator, 0u);
  EXPECT_STREQ(formats[0].extension, "txt");
  EXPECT_EQ(formats[1].fileType, 0x75747874u);
  EXPECT_EQ(formats[1].fileCreator, 0u);
  EXPECT_STREQ(formats[1].extension, "utxt");
  cvstandin::DeleteFormatArray(formats);
  delete reader;
  EXPECT_EQ(LiveBlocks(), 0u);
}

// Every allocation of each operation fails in turn, once or from then on: no crash, no leak,
// and the documented result.
TEST_F(ReaderLifecycle, AllocationFailuresInEveryOperation) {
  for (FailureMode mode : {FailureMode::kTransient, FailureMode::kPersistent}) {
    for (unsigned long k = 1; k <= 12; ++k) {
      SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + " k " + std::to_string(k));
      cvstandin::FailAllocation(k, mode);
      CVReader* reader = nullptr;
      try {
        reader = module.GetReader();
      } catch (const std::bad_alloc&) {
        // The queue's storage could not be had: nothing is kept.
        EXPECT_EQ(LiveBlocks(), 0u);
      }
      if (reader == nullptr) {
        EXPECT_EQ(LiveBlocks(), 0u);
        cvstandin::ClearAllocationFailure();
        continue;
      }

      cvstandin::MemoryStream stream(std::string("text\r\n"));
      EXPECT_TRUE(reader->CanRead(&stream));
      reader->Init(&stream, nullptr);
      Format* formats = nullptr;
      unsigned short count = 7;
      reader->GetSupportedFormats(&formats, &count);
      if (formats == nullptr) {
        EXPECT_EQ(count, 0);
      } else {
        EXPECT_EQ(count, 2);
        EXPECT_STREQ(formats[1].extension, "utxt");
        cvstandin::DeleteFormatArray(formats);
      }

      // An Init that could not make its record or settings fails the import cleanly.
      CVErrorUtils::CVSetGlobalErrorCode(0, 0);
      Element* publication = reader->GetPublication();
      if (publication == nullptr) {
        EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 4);
      }
      delete publication;
      reader->Reset();
      delete reader;
      cvstandin::ClearAllocationFailure();
      EXPECT_EQ(LiveBlocks(), 0u);
    }
  }
}

TEST_F(ReaderLifecycle, CanReadLeavesStreamAtStartAndRefusesEmptyOrFailingStreams) {
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  cvstandin::MemoryStream text(std::string("plain text\r\n"));
  text.Seek(5, kCVSeekFromStart);
  EXPECT_TRUE(reader->CanRead(&text));
  EXPECT_EQ(text.Tell(), 0);

  cvstandin::MemoryStream empty{std::string()};
  EXPECT_FALSE(reader->CanRead(&empty));

  cvstandin::StreamScript failing;
  failing.failReadAt = 1;
  cvstandin::ScriptedStream broken(std::vector<unsigned char>{'a', 'b'}, failing);
  EXPECT_FALSE(reader->CanRead(&broken));

  // A stream that delivers one byte at a time is sampled whole.
  cvstandin::StreamScript trickle;
  trickle.maxRead = 1;
  std::vector<unsigned char> refused = {'a', 'b', 'c', 0x01};
  cvstandin::ScriptedStream slow(refused, trickle);
  EXPECT_FALSE(reader->CanRead(&slow));
  delete reader;
}

}  // namespace

namespace {

// A module loaded while the framework offers no memory service makes no reader, and looks the
// service up again once there is one.
TEST(ModuleLoad, WithoutMemoryServiceThenWithOne) {
  cvstandin::ResetFramework();
  // The module must really be loaded afresh for its load-time lookup to run.
  ASSERT_FALSE(cvstandin::IsLibraryLoaded(CV_MODULE_PATH))
      << "the module is still loaded from an earlier test";
  cvstandin::SetMemoryServiceAvailable(false);
  {
    cvtest::LoadedModule module;
    ASSERT_TRUE(module.Loaded());
    EXPECT_EQ(module.GetReader(), nullptr);
    EXPECT_EQ(module.GetReader(), nullptr);
    cvstandin::SetMemoryServiceAvailable(true);
    CVReader* reader = module.GetReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(module.GetReader(), reader);
    delete reader;
  }
  cvstandin::ResetFramework();
}

}  // namespace
