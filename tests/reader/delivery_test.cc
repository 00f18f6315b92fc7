// Element delivery as the host sees it: the elements in order, bracketed by chunk calls, and
// what happens around the edges of an import (before Init, after the end, after Reset, when
// the stream or the memory service fails).
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/document_model.h"
#include "host/errors.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvtest::ImportOutcome;
using cvtest::ImportRequest;
using cvtest::RunImport;

const char kPub0[] = "pub0 pub(platform=-,quotes=-,second=-,valign=0)\n";
const char kPub[] = "pub(platform=507,quotes=1,second=1,valign=0)\n";
const char kParent[] = "parent(info=-)\n";
const char kCodePageAttrs[] = "attrs(enc=2,uni=0,ws=0,cp=27,dict=-)";

// Lines of "abcdefghij" + CR LF: 12 bytes each, cleaned to 11.
std::string Lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += "abcdefghij\r\n";
  return text;
}

class Delivery : public cvtest::ReaderTest {
 protected:
  ImportOutcome Import(const std::string& input) {
    ImportRequest request;
    request.input = input;
    return RunImport(reader, request);
  }
};

TEST_F(Delivery, EmptyInputGivesPublicationAndParentStory) {
  const ImportOutcome outcome = Import("");
  EXPECT_EQ(outcome.dump,
            std::string(kPub0) + "begin\n" + kPub + "begin\n" + kParent + "end\nend\nnull err=0\n");
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Delivery, OneSlice) {
  const ImportOutcome outcome = Import("x\r\n\r\ny\nz");
  EXPECT_EQ(outcome.dump, std::string(kPub0) + "begin\n" + kPub + "begin\n" + kParent + "begin\n" +
                              "child(\"x\\r\\ry\\rz\"){runs{run(0,5){" + kCodePageAttrs + "}}}\n" +
                              "end\nend\nend\nnull err=0\n");
  EXPECT_EQ(LiveBlocks(), 0u);
}

// The walkthrough of a two-slice import: the chunks nest, the first opened being the last
// closed, and only the first child story opens one.
TEST_F(Delivery, TwoSlices) {
  const std::string input = Lines(50000);  // 600000 bytes
  ImportRequest request;
  request.input = input;
  request.textInDump = false;
  const ImportOutcome outcome = RunImport(reader, request);
  ASSERT_EQ(outcome.stories.size(), 2u);
  const std::size_t first = outcome.stories[0].size();
  const std::size_t second = outcome.stories[1].size();
  EXPECT_EQ(first + second, 50000u * 11);
  EXPECT_EQ(outcome.dump, std::string(kPub0) + "begin\n" + kPub + "begin\n" + kParent + "begin\n" +
                              "child(#" + std::to_string(first) + "){runs{run(0," +
                              std::to_string(first - 1) + "){" + kCodePageAttrs + "}}}\n" +
                              "child(#" + std::to_string(second) + "){runs{run(0," +
                              std::to_string(second - 1) + "){" + kCodePageAttrs + "}}}\n" +
                              "end\nend\nend\nnull err=0\n");
  // The first slice ends right after a line end.
  EXPECT_EQ(outcome.stories[0].back(), '\r');
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Delivery, WithoutGetPublicationTheSequenceIsTheSame) {
  ImportRequest request;
  request.input = "x\r\n";
  request.getPublication = false;
  const ImportOutcome outcome = RunImport(reader, request);
  EXPECT_EQ(outcome.dump, std::string("begin\n") + kPub + "begin\n" + kParent + "begin\n" +
                              "child(\"x\\r\"){runs{run(0,1){" + kCodePageAttrs + "}}}\n" +
                              "end\nend\nend\nnull err=0\n");
}

TEST_F(Delivery, AfterTheEndEveryCallReturnsNullWithoutChunkCalls) {
  cvstandin::MemoryStream stream(std::string("abc"));
  reader->Init(&stream, nullptr);
  int elements = 0;
  while (Element* element = reader->GetNextElement()) {
    ++elements;
    delete element;
  }
  EXPECT_EQ(elements, 3);
  const std::size_t calls = cvstandin::ChunkCalls().size();
  EXPECT_EQ(calls, 6u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(reader->GetNextElement(), nullptr);
  EXPECT_EQ(cvstandin::ChunkCalls().size(), calls);
  reader->Reset();
}

TEST_F(Delivery, ChunkStatusShortfallIsMadeUpBeforeTheElement) {
  cvstandin::SetChunkStatusShortfall(1);
  const ImportOutcome outcome = Import("x");
  EXPECT_EQ(outcome.dump, std::string(kPub0) + "begin\nbegin\n" + kPub + "begin\n" + kParent +
                              "begin\n" + "child(\"x\"){runs{run(0,0){" + kCodePageAttrs + "}}}\n" +
                              "end\nend\nend\nnull err=0\n");
}

TEST_F(Delivery, TwoPublicationsMakeOneParentStory) {
  cvstandin::MemoryStream stream(std::string("x"));
  reader->Init(&stream, nullptr);
  Element* first = reader->GetPublication();
  Element* second = reader->GetPublication();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  delete first;
  delete second;
  std::vector<int> types;
  while (Element* element = reader->GetNextElement()) {
    types.push_back(element->GetElementType());
    delete element;
  }
  EXPECT_EQ(types, (std::vector<int>{162, 156, 35}));
  reader->Reset();
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Delivery, ParentStoryMadeAfterDeliveryStartedIsReleasedByReset) {
  cvstandin::MemoryStream stream(std::string("x"));
  reader->Init(&stream, nullptr);
  delete reader->GetNextElement();
  Element* publication = reader->GetPublication();
  ASSERT_NE(publication, nullptr);
  delete publication;
  std::vector<int> types;
  while (Element* element = reader->GetNextElement()) {
    types.push_back(element->GetElementType());
    delete element;
  }
  EXPECT_EQ(types, (std::vector<int>{156, 35}));
  reader->Reset();
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Delivery, NothingBeforeInitOrAfterReset) {
  cvstandin::MemoryStream stream(std::string("text"));
  EXPECT_EQ(reader->GetPublication(), nullptr);
  EXPECT_EQ(reader->GetNextElement(), nullptr);
  reader->Init(&stream, nullptr);
  const int readsAtInit = stream.ReadCalls();
  reader->Reset();
  EXPECT_EQ(reader->GetNextElement(), nullptr);
  EXPECT_EQ(reader->GetPublication(), nullptr);
  EXPECT_EQ(stream.ReadCalls(), readsAtInit);
  EXPECT_TRUE(cvstandin::ChunkCalls().empty());
  EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 0);
}

// The delivered publication belongs to the host and answers the same after the import is over
// and the reader is gone.
TEST_F(Delivery, DeliveredPublicationOutlivesTheReader) {
  cvstandin::MemoryStream stream(std::string("x"));
  reader->Init(&stream, nullptr);
  Element* publication = reader->GetNextElement();
  ASSERT_NE(publication, nullptr);
  ASSERT_EQ(publication->GetElementType(), kCVElementPublication);
  reader->Reset();
  delete reader;
  reader = module.GetReader();  // a fresh one for TearDown
  EXPECT_EQ(cvtest::DumpElement(publication) + "\n", kPub);
  delete publication;
}

// The reader stays at most one slice ahead: with the host discarding each element as it
// arrives, memory never holds more than two slices' text whatever the input's size.
TEST_F(Delivery, MemoryStaysBoundedByTwoChildStories) {
  const std::string input = Lines(500000);  // 6 MB, about 12 slices
  cvstandin::ResetMemoryPeak();
  const unsigned long base = cvstandin::GetMemoryStats().liveBytes;
  ImportRequest request;
  request.input = input;
  request.textInDump = false;
  const ImportOutcome outcome = RunImport(reader, request);
  EXPECT_EQ(outcome.text.size(), 500000u * 11);
  EXPECT_GE(outcome.stories.size(), 11u);
  const unsigned long peak = cvstandin::GetMemoryStats().peakBytes - base;
  EXPECT_LT(peak, 2 * plaintext::kSliceBytes + 64 * 1024) << "peak " << peak;
}

// A stream whose seek or tell fails part-way fails the import with code 4; one that delivers
// its bytes in small pieces imports exactly as a well-behaved one.
TEST_F(Delivery, StreamMisbehaviour) {
  const std::string input = Lines(100000);  // three slices
  const ImportOutcome sound = Import(input);
  ASSERT_EQ(sound.errorCode, 0);
  ASSERT_EQ(sound.stories.size(), 3u);

  struct Case {
    const char* name;
    cvstandin::StreamScript script;
    bool fails;
  };
  std::vector<Case> cases;
  cases.push_back({"short reads", {}, false});
  cases.back().script.maxRead = 1000;
  for (int call = 2; call <= 4; ++call) {
    cases.push_back({"seek fails", {}, true});
    cases.back().script.failSeekAt = call;
  }
  cases.push_back({"tell fails", {}, true});
  cases.back().script.failTell = true;

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " seek " + std::to_string(c.script.failSeekAt));
    ImportRequest request;
    request.input = input;
    request.script = c.script;
    request.textInDump = false;
    const ImportOutcome outcome = RunImport(reader, request);
    if (c.fails) {
      EXPECT_EQ(outcome.errorCode, 4);
      // What was delivered before the failure is a true prefix of the text.
      EXPECT_EQ(sound.text.compare(0, outcome.text.size(), outcome.text), 0);
    } else {
      EXPECT_EQ(outcome.errorCode, 0);
      EXPECT_EQ(outcome.text, sound.text);
      EXPECT_EQ(outcome.stories, sound.stories);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
  }
}

// A stream that ends early gives the text it delivered, cleaned exactly as such a file would,
// whether its end answers 0 or -1; a read answering -1 is no failure.
TEST_F(Delivery, EarlyEndIsTheEndOfTheInput) {
  for (int endResult : {0, -1}) {
    ImportRequest request;
    request.input = "abc\r\ndef\r\n";
    request.script.endAt = 4;
    request.script.endResult = endResult;
    const ImportOutcome outcome = RunImport(reader, request);
    EXPECT_EQ(outcome.errorCode, 0) << endResult;
    EXPECT_EQ(outcome.text, "abc\r") << endResult;
  }
  // After the mark's read, seven bytes, then -1 from the next read on: the document of those
  // seven bytes.
  ImportRequest request;
  request.input = "abc\r\ndefgh";
  request.script.failReadAt = 3;
  request.script.failAllAfter = true;
  request.script.maxRead = 7;
  const ImportOutcome outcome = RunImport(reader, request);
  EXPECT_EQ(outcome.errorCode, 0);
  EXPECT_EQ(outcome.text, "abc\rde");
}

}  // namespace
