// Elements and their child lists, the chunk bookkeeping, the global error code, the format
// record and the reader base class of the stand-in framework.
#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"

// Storage from the memory service for a new-expression of an array (see
// FormatArraysGoBackToTheMemoryService).
struct FormatsFromService {};
void* operator new[](std::size_t size, FormatsFromService) {
  void* block = CVMemoryHandler::GetMemoryService()->Allocate(static_cast<unsigned>(size));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete[](void* block, FormatsFromService) {
  CVMemoryHandler::GetMemoryService()->DeAllocate(block);
}

namespace {

using cvstandin::ChunkCall;

class Framework : public testing::Test {
 protected:
  void SetUp() override { cvstandin::ResetFramework(); }
  void TearDown() override { cvstandin::ResetFramework(); }
};

// An element that writes its name into a log when it is destroyed.
class LoggedElement : public Element {
 public:
  LoggedElement(std::string name, std::vector<std::string>& log)
      : Element(kCVElementRunList), name_(std::move(name)), log_(log) {}
  ~LoggedElement() override { log_.push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST_F(Framework, ChildrenKeepTheirOrderAndDieWithTheParent) {
  std::vector<std::string> destroyed;
  {
    Element root(kCVElementParentStory);
    EXPECT_EQ(root.GetNumberOfChildren(), 0);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    auto* a = new LoggedElement("a", destroyed);
    auto* b = new LoggedElement("b", destroyed);
    auto* c = new LoggedElement("c", destroyed);
    root.AddChild(a);
    root.AddChild(nullptr);
    root.AddChild(b);
    root.AddChild(&root);  // an element is never its own child
    root.AddChild(c);
    b->AddChild(new LoggedElement("b1", destroyed));

    EXPECT_EQ(root.GetElementType(), kCVElementParentStory);
    EXPECT_EQ(root.GetNumberOfChildren(), 3);
    EXPECT_EQ(root.GetFirstChild(), a);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetNextSibling(), c);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    EXPECT_EQ(root.GetNthChild(0), a);
    EXPECT_EQ(root.GetNthChild(2), c);
    EXPECT_EQ(root.GetNthChild(3), nullptr);
    EXPECT_EQ(root.GetNthChild(-1), nullptr);
    EXPECT_EQ(b->GetNumberOfChildren(), 1);
    EXPECT_TRUE(destroyed.empty());
  }
  // Each child through its own destructor, in order; the grandchild goes in the Element part of
  // its parent's destruction, after the parent's own destructor body.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b", "b1", "c"}));
}

TEST_F(Framework, ChunkCallsAreLoggedAndCounted) {
  ElementUtil::BeginChunk();
  ElementUtil::BeginChunk();
  EXPECT_EQ(cvstandin::OpenChunks(), 2u);
  EXPECT_EQ(ElementUtil::GetChunkStatus(), 2);
  ElementUtil::EndChunk();
  ElementUtil::EndChunk();
  ElementUtil::EndChunk();  // one too many: the count stays at 0
  EXPECT_EQ(cvstandin::OpenChunks(), 0u);
  EXPECT_EQ(ElementUtil::GetChunkStatus(), 0);
  EXPECT_EQ(cvstandin::ChunkCalls(),
            (std::vector<ChunkCall>{ChunkCall::kBegin, ChunkCall::kBegin, ChunkCall::kEnd,
                                    ChunkCall::kEnd, ChunkCall::kEnd}));
  ElementUtil::BeginChunk();
  cvstandin::ClearChunkCalls();  // the log starts afresh; the open chunk stays open
  EXPECT_TRUE(cvstandin::ChunkCalls().empty());
  EXPECT_EQ(cvstandin::OpenChunks(), 1u);
  cvstandin::ResetFramework();
  EXPECT_EQ(cvstandin::OpenChunks(), 0u);
}

TEST_F(Framework, ChunkStatusReportsTheShortfall) {
  for (int i = 0; i < 3; ++i)
    ElementUtil::BeginChunk();
  const struct {
    unsigned shortfall;
    unsigned short status;
  } cases[] = {{0, 3}, {1, 2}, {3, 0}, {5, 0}};
  for (const auto& c : cases) {
    cvstandin::SetChunkStatusShortfall(c.shortfall);
    EXPECT_EQ(ElementUtil::GetChunkStatus(), c.status) << c.shortfall;
    EXPECT_EQ(cvstandin::OpenChunks(), 3u);
  }
  // The status still rises by one with each BeginChunk.
  cvstandin::SetChunkStatusShortfall(1);
  ElementUtil::BeginChunk();
  EXPECT_EQ(ElementUtil::GetChunkStatus(), 3);
}

struct ObserverLog {
  std::vector<ChunkCall> calls;
  std::vector<unsigned> openAtCall;
  std::vector<std::size_t> loggedAtCall;
};

void Observe(ChunkCall call, void* context) {
  auto* log = static_cast<ObserverLog*>(context);
  log->calls.push_back(call);
  log->openAtCall.push_back(cvstandin::OpenChunks());
  log->loggedAtCall.push_back(cvstandin::ChunkCalls().size());
}

TEST_F(Framework, ObserverSeesEachCallAfterItIsRecorded) {
  ObserverLog log;
  cvstandin::SetChunkObserver(Observe, &log);
  ElementUtil::BeginChunk();
  ElementUtil::EndChunk();
  cvstandin::SetChunkObserver(nullptr, nullptr);
  ElementUtil::BeginChunk();
  EXPECT_EQ(log.calls, (std::vector<ChunkCall>{ChunkCall::kBegin, ChunkCall::kEnd}));
  EXPECT_EQ(log.openAtCall, (std::vector<unsigned>{1, 0}));
  EXPECT_EQ(log.loggedAtCall, (std::vector<std::size_t>{1, 2}));

  cvstandin::SetChunkObserver(Observe, &log);
  cvstandin::ResetFramework();  // removes the observer
  ElementUtil::EndChunk();
  EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(Framework, GlobalErrorCodeAndDetail) {
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 0);
  CVErrorUtils::CVSetGlobalErrorCode(4, 17);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 4);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorDetail(), 17u);
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 0);
  CVErrorUtils::CVSetGlobalErrorCode(9, 1);
  cvstandin::ResetFramework();
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 0);
}

// The array form a reader's GetSupportedFormats hands over: made by the compiler's own
// new-expression of Format[] in memory-service storage, so that the cookie is the compiler's; the
// host's release finds the count there, destroys the records and returns the block.
TEST_F(Framework, FormatArraysGoBackToTheMemoryService) {
  const Format single;
  EXPECT_EQ(single.fileType, 0u);
  EXPECT_EQ(single.fileCreator, 0u);
  for (char c : single.extension)
    EXPECT_EQ(c, '\0');

  for (std::size_t count : {1u, 2u, 5u}) {
    SCOPED_TRACE(count);
    const cvstandin::MemoryStats before = cvstandin::GetMemoryStats();
    Format* formats = new (FormatsFromService{}) Format[count];
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, before.liveBlocks + 1);
    // The block holds the records and the compiler's count in front of them.
    EXPECT_GT(cvstandin::GetMemoryStats().liveBytes, before.liveBytes + count * sizeof(Format));
    EXPECT_EQ(formats[count - 1].fileType, 0u);
    EXPECT_STREQ(formats[count - 1].extension, "");
    cvstandin::DeleteFormatArray(formats);
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBytes, before.liveBytes);
  }
  cvstandin::DeleteFormatArray(nullptr);
}

// The least a reader must add to the base: nothing of its own.
class BareReader : public CVReader {
 public:
  bool CanRead(CVStream*) override { return false; }
  void GetImportPrefs(CVStream*, CVPreferenceList*) override {}
  Element* GetPublication() override { return nullptr; }
  Element* GetNextElement() override { return nullptr; }
  void GetSupportedFormats(Format** formats, unsigned short* count) override {
    *formats = nullptr;
    *count = 0;
  }
  CVStream* BaseStream() const { return baseStream; }
};

TEST_F(Framework, ReaderBaseKeepsStreamAndWarnings) {
  BareReader reader;
  EXPECT_EQ(reader.GetInterfaceVersion(), 0);
  EXPECT_EQ(reader.BaseStream(), nullptr);

  cvstandin::MemoryStream stream(std::string("text"));
  CVPreferenceList list;
  reader.Init(&stream, &list);
  EXPECT_EQ(reader.BaseStream(), &stream);
  reader.GetMEPrefs(&list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(reader.GetFileVersion(&stream), 0);
  reader.SetPositionsInBytes(false);
  EXPECT_EQ(stream.ReadCalls() + stream.SeekCalls(), 0);  // the base never touches the stream
  reader.Reset();
  EXPECT_EQ(reader.BaseStream(), nullptr);

  EXPECT_EQ(reader.GetNoOfWarnings(), 0);
  EXPECT_EQ(reader.GetNthWarningCode(0), 0);
  for (int code = 101; code <= 120; ++code)
    reader.AddWarning(code);
  ASSERT_EQ(reader.GetNoOfWarnings(), 16);
  EXPECT_EQ(reader.GetNthWarningCode(0), 101);
  EXPECT_EQ(reader.GetNthWarningCode(15), 116);
  EXPECT_EQ(reader.GetNthWarningCode(16), 0);
  EXPECT_EQ(reader.GetNthWarningCode(-1), 0);
}

}  // namespace
