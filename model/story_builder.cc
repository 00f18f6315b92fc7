// Story assembly: the cleaned text of a slice goes into its child story, and one character run
// with its attributes under a run list covers it.
#include "model/story_builder.h"

#include <new>
#include <utility>

#include "model/elements.h"
#include "options/catalogue.h"

namespace plaintext {
namespace {

// Stores `bytes` bytes in the story, all or none; a store that ran out of memory fails the
// import rather than dropping text.
void WriteText(TextChildStory* story, const void* data, unsigned bytes) {
  if (bytes == 0) return;
  // Write takes the bytes through a pointer that may not be const; it only reads them. Its count
  // may be signed or unsigned.
  if (std::cmp_not_equal(story->TextBytes()->Write(const_cast<void*>(data), bytes), bytes))
    throw std::bad_alloc();
}

// The slice's child story, made on first use.
TextChildStory* CurrentStory(TextChildStory*& childStory) {
  if (childStory == nullptr) {
    TextChildStory* story = new TextChildStory;
    if (story == nullptr) throw std::bad_alloc();
    if (!story->IsComplete()) {
      delete story;
      throw std::bad_alloc();
    }
    childStory = story;
  }
  return childStory;
}

}  // namespace

void StoryBuilder::AppendText8(const std::uint8_t* text, std::int32_t count) {
  TextChildStory* story = CurrentStory(childStory);
  WriteText(story, text, static_cast<unsigned>(count));
  endPosition += count;
}

void StoryBuilder::AppendText16(const std::uint16_t* text, std::int32_t count) {
  TextChildStory* story = CurrentStory(childStory);
  WriteText(story, text, 2u * static_cast<unsigned>(count));
  endPosition += positionsInBytes ? 2 * count : count;
}

void StoryBuilder::Clear() {
  endPosition = -1;
  emittedPosition = -1;
  delete childStory;
  childStory = nullptr;
  delete runList;
  runList = nullptr;
}

void StoryBuilder::EmitRun(const ImportOptions& options, Encoding encoding) {
  if (endPosition <= emittedPosition) return;

  TextCharacterAttributes* attributes = new TextCharacterAttributes;
  if (attributes == nullptr) throw std::bad_alloc();
  const ScriptAndCodePage pair = ScriptAndCodePageForCharacterSet(options.characterSet);
  attributes->textEncoding = static_cast<TextEncodingEnum>(encoding);
  attributes->isUnicode = encoding == Encoding::kUtf8 || encoding == Encoding::kUtf16;
  attributes->writingScript = static_cast<WritingScriptEnum>(pair.writingScript);
  attributes->codePage = static_cast<CodePageEnum>(pair.codePage);
  attributes->dictionaryLanguage = options.dictionaryLanguage;

  TextCharacterRun* run = new TextCharacterRun(static_cast<unsigned>(emittedPosition + 1),
                                               static_cast<unsigned>(endPosition));
  if (run == nullptr) {
    delete attributes;
    throw std::bad_alloc();
  }
  run->AddChild(attributes);

  if (runList == nullptr) {
    runList = new TextRunList;
    if (runList == nullptr) {
      delete run;
      throw std::bad_alloc();
    }
  }
  runList->AddChild(run);
  emittedPosition = endPosition;
}

void StoryBuilder::Finish(const ImportOptions& options, Encoding encoding) {
  if (childStory == nullptr) return;
  if (endPosition > emittedPosition) EmitRun(options, encoding);
  if (runList != nullptr) {
    childStory->AddChild(runList);
    runList = nullptr;
  }
}

}  // namespace plaintext
