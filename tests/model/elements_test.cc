// The element classes' own getters, made directly as the reader makes them.
#include "model/elements.h"

#include <string>

#include "gtest/gtest.h"
#include "host/standin/control.h"
#include "host/stream.h"
#include "host/value.h"
#include "tests/support/module_harness.h"

namespace {

using cvtest::TakeValue;
using plaintext::PublicationSettings;
using plaintext::TextCharacterAttributes;
using plaintext::TextCharacterRun;
using plaintext::TextChildStory;
using plaintext::TextPublication;

TEST(Elements, PublicationReportsItsSettings) {
  // Without settings the platform and both flags have no value, shown as "-", while the vertical
  // alignment is still reported as 0.
  TextPublication bare;
  EXPECT_EQ(bare.GetElementType(), kCVElementPublication);
  EXPECT_EQ(TakeValue(bare.GetFilePlatform()), "-");
  EXPECT_EQ(TakeValue(bare.GetUseTypographersQuotes()), "-");
  EXPECT_EQ(TakeValue(bare.GetSecondFlag()), "-");
  EXPECT_EQ(TakeValue(bare.GetVerticalAlignment()), "0");

  PublicationSettings settings;
  // Platforms 1 to 3 are reported as 506 plus the number, so 2 gives 508. The numbers around them,
  // 0, 4 and -1, give no value at all.
  const struct {
    int filePlatform;
    const char* reported;
  } platforms[] = {{0, "-"}, {1, "507"}, {2, "508"}, {3, "509"}, {4, "-"}, {-1, "-"}};
  for (const auto& platform : platforms) {
    settings.filePlatform = static_cast<plaintext::FilePlatform>(platform.filePlatform);
    TextPublication publication(&settings);
    EXPECT_EQ(TakeValue(publication.GetFilePlatform()), platform.reported) << platform.filePlatform;
    // Nothing here sets the flags: fresh settings have the quotes on.
    EXPECT_EQ(TakeValue(publication.GetUseTypographersQuotes()), "1");
    EXPECT_EQ(TakeValue(publication.GetSecondFlag()), "1");
  }
  settings.useTypographersQuotes = false;
  TextPublication noQuotes(&settings);
  settings.useTypographersQuotes = true;  // the publication keeps what it was made with
  EXPECT_EQ(TakeValue(noQuotes.GetUseTypographersQuotes()), "0");
  // The second flag does not follow the quotes setting: it stays 1 when the quotes are off.
  EXPECT_EQ(TakeValue(noQuotes.GetSecondFlag()), "1");
  EXPECT_EQ(TakeValue(noQuotes.GetVerticalAlignment()), "0");
}

TEST(Elements, RunAndAttributes) {
  // Both positions are inclusive, so this run covers ten positions; they are reported just as
  // given.
  TextCharacterRun run(0, 9);
  EXPECT_EQ(run.GetElementType(), kCVElementCharacterRun);
  EXPECT_EQ(TakeValue(run.GetStartPosition()), "0");
  EXPECT_EQ(TakeValue(run.GetEndPosition()), "9");
  EXPECT_EQ(TakeValue(run.GetCharacterStyleID()), "-");

  // The stored number is not the reported one, and no fixed offset links them: 0 gives 45 but 1
  // gives 0. A reported 0 is a real value, whereas -1 and 58 give none.
  const struct {
    int dictionaryLanguage;
    const char* reported;
  } dictionaries[] = {{-1, "-"}, {0, "45"}, {1, "0"}, {49, "47"}, {58, "-"}};
  for (const auto& dictionary : dictionaries) {
    TextCharacterAttributes attributes;
    attributes.dictionaryLanguage = dictionary.dictionaryLanguage;
    EXPECT_EQ(TakeValue(attributes.GetDictionaryLanguage()), dictionary.reported)
        << dictionary.dictionaryLanguage;
  }

  // These fields, unlike the dictionary language, are reported with their own numbers, and the
  // flag as 1. Bold has no value.
  TextCharacterAttributes utf16;
  utf16.textEncoding = kCVTextEncodingUtf16;
  utf16.isUnicode = true;
  utf16.writingScript = static_cast<WritingScriptEnum>(1);
  utf16.codePage = static_cast<CodePageEnum>(31);
  EXPECT_EQ(utf16.GetElementType(), kCVElementCharacterAttributes);
  EXPECT_EQ(TakeValue(utf16.GetEncoding()), "1");
  EXPECT_EQ(TakeValue(utf16.GetIsUnicode()), "1");
  EXPECT_EQ(TakeValue(utf16.GetWritingScript()), "1");
  EXPECT_EQ(TakeValue(utf16.GetCodePage()), "31");
  EXPECT_EQ(TakeValue(utf16.GetBold()), "-");
}

TEST(Elements, NewChildStoryHasAStreamOverNothing) {
  cvstandin::ResetFramework();
  // The count is taken after the reset and compared once the inner block has destroyed the story,
  // so a block the story fails to release shows up.
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  {
    TextChildStory story;
    // Construction can fail without throwing, so completeness is checked before the store or the
    // stream is used.
    ASSERT_TRUE(story.IsComplete());
    EXPECT_EQ(story.GetElementType(), kCVElementChildStory);
    EXPECT_EQ(cvtest::StoryText(&story), "");
    // Each call gives a value of its own over the same stream.
    Value* first = story.GetTextStream();
    Value* second = story.GetTextStream();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    CVStream* one = nullptr;
    CVStream* two = nullptr;
    EXPECT_TRUE(first->GetContent(one));
    EXPECT_TRUE(second->GetContent(two));
    EXPECT_EQ(one, two);
    // Deleting the values must leave the shared stream alone, as the story reads through it again
    // below.
    delete first;
    delete second;
    // The text goes straight into the store after the stream was made and read to its end; the
    // stream must still deliver it.
    story.TextBytes()->Write("abc", 3);
    EXPECT_EQ(cvtest::StoryText(&story), "abc");
  }
  EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
}

// A child story whose store or stream cannot be had says so, and leaks nothing.
TEST(Elements, ChildStoryWithoutMemory) {
  cvstandin::ResetFramework();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  // The first round fails the first allocation and the second round the second. In the second
  // round a block has already been taken, and the incomplete story must give it back.
  for (unsigned long k = 1; k <= 2; ++k) {
    cvstandin::FailAllocation(k, cvstandin::FailureMode::kTransient);
    {
      TextChildStory story;
      EXPECT_FALSE(story.IsComplete()) << k;
    }
    // The failure is disarmed before the next round arms its own, so the rounds stay independent.
    cvstandin::ClearAllocationFailure();
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
  }
}

}  // namespace
