// The story builder on its own: the positions its runs cover in bytes or 16-bit units, a run
// per emission over the text since the last one, the run list under the story once finished,
// and a story that stays the builder's until it is released.
#include "model/story_builder.h"

#include <cstdint>
#include <new>
#include <string>

#include "gtest/gtest.h"
#include "host/standin/control.h"
#include "model/elements.h"
#include "tests/support/module_harness.h"

namespace {

using plaintext::Encoding;
using plaintext::ImportOptions;
using plaintext::StoryBuilder;
using plaintext::TextChildStory;

// The start and end positions of each run under the finished story, as "start-end ...".
std::string Runs(TextChildStory* story) {
  std::string out;
  Element* runList = story->GetFirstChild();
  for (int i = 0; runList != nullptr && i < runList->GetNumberOfChildren(); ++i) {
    auto* run = static_cast<plaintext::TextCharacterRun*>(runList->GetNthChild(i));
    if (!out.empty()) out += ' ';
    out +=
        cvtest::TakeValue(run->GetStartPosition()) + "-" + cvtest::TakeValue(run->GetEndPosition());
  }
  return out;
}

class StoryBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { cvstandin::ResetFramework(); }
  ImportOptions options;
};

TEST_F(StoryBuilderTest, SixteenBitPositionsInBytesOrUnits) {
  const std::uint16_t text[] = {'a', 'b', 'c'};
  const struct {
    bool inBytes;
    const char* runs;
  } cases[] = {{true, "0-5 6-7"}, {false, "0-2 3-3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inBytes ? "bytes" : "units");
    StoryBuilder builder;
    builder.SetPositionsInBytes(c.inBytes);
    builder.AppendText16(text, 3);
    builder.EmitRun(options, Encoding::kUtf16);
    builder.AppendText16(text, 1);
    builder.Finish(options, Encoding::kUtf16);
    TextChildStory* story = builder.Story();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(Runs(story), c.runs);
    EXPECT_EQ(story->TextBytes()->GetSize(), 8u);
  }
}

// An emission with no new text adds no run; nor does finishing after the last emission.
TEST_F(StoryBuilderTest, EmptyEmissionsAddNothing) {
  StoryBuilder builder;
  builder.EmitRun(options, Encoding::kUtf8);
  const std::uint8_t text[] = {'x', 'y'};
  builder.AppendText8(text, 2);
  builder.EmitRun(options, Encoding::kUtf8);
  builder.EmitRun(options, Encoding::kUtf8);
  builder.AppendText8(text, 0);
  builder.Finish(options, Encoding::kUtf8);
  ASSERT_NE(builder.Story(), nullptr);
  EXPECT_EQ(Runs(builder.Story()), "0-1");
}

// Without text there is no story, and finishing makes none; a released story is the caller's,
// and clearing afterwards leaves it alone and starts the positions again.
TEST_F(StoryBuilderTest, StoryOwnership) {
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  StoryBuilder builder;
  builder.Finish(options, Encoding::kCodePage);
  EXPECT_EQ(builder.Story(), nullptr);

  const std::uint8_t text[] = {'a'};
  builder.AppendText8(text, 1);
  builder.Finish(options, Encoding::kCodePage);
  TextChildStory* story = builder.Story();
  ASSERT_NE(story, nullptr);
  builder.ReleaseStory();
  builder.Clear();
  EXPECT_EQ(builder.Story(), nullptr);
  EXPECT_EQ(Runs(story), "0-0");

  builder.AppendText8(text, 1);
  builder.Finish(options, Encoding::kCodePage);
  ASSERT_NE(builder.Story(), nullptr);
  EXPECT_NE(builder.Story(), story);
  EXPECT_EQ(Runs(builder.Story()), "0-0");
  builder.Clear();
  delete story;
  EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
}

// Every allocation that fails while a story is made and finished throws std::bad_alloc, and
// nothing is kept that the builder cannot release.
TEST_F(StoryBuilderTest, AllocationFailuresThrow) {
  const std::uint8_t text[] = {'a', 'b'};
  const auto build = [&](StoryBuilder& builder) {
    builder.AppendText8(text, 2);
    builder.Finish(options, Encoding::kUtf8);
  };
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  const unsigned long before = cvstandin::GetMemoryStats().calls;
  {
    StoryBuilder builder;
    build(builder);
  }
  const unsigned long calls = cvstandin::GetMemoryStats().calls - before;
  ASSERT_GT(calls, 0u);
  for (unsigned long k = 1; k <= calls; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << calls);
    {
      StoryBuilder builder;
      cvstandin::FailAllocation(k, cvstandin::FailureMode::kTransient);
      EXPECT_THROW(build(builder), std::bad_alloc);
      cvstandin::ClearAllocationFailure();
    }
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
  }
}

}  // namespace
