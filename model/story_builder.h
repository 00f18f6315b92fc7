// StoryBuilder: the child story of one slice, made on first use. Cleaned text goes into it, one
// character run with its attributes under a run list covers what it holds, and the finished
// story is taken by the reader's queue. Used by the reader's story-assembly steps.
//
// Positions: the end position is the last byte or unit written to the story and the emitted
// position the last one a run covers, both -1 when there is none. 8-bit text counts bytes;
// 16-bit text counts bytes (two per unit) unless the host asked for units.
#ifndef CORVANE_MODEL_STORY_BUILDER_H_
#define CORVANE_MODEL_STORY_BUILDER_H_

#include <cstdint>

#include "base/encoding.h"
#include "base/import_options.h"

namespace plaintext {

class TextChildStory;
class TextRunList;

class StoryBuilder {
 public:
  StoryBuilder() = default;
  ~StoryBuilder() { Clear(); }
  StoryBuilder(const StoryBuilder&) = delete;
  StoryBuilder& operator=(const StoryBuilder&) = delete;

  // Each of these throws std::bad_alloc when an element cannot be made or its text cannot be
  // stored, so that no text is ever dropped silently.
  void Append8(const std::uint8_t* text, std::int32_t count);
  void Append16(const std::uint16_t* text, std::int32_t count, bool positionsInBytes);
  // A run over the text since the last run, with the attributes of `options` and `encoding`;
  // nothing when there is no such text.
  void EmitRun(const ImportOptions& options, Encoding encoding);
  // Covers the rest of the text with a run and puts the run list under the story; nothing
  // without a story.
  void Finish(const ImportOptions& options, Encoding encoding);

  // The story, null when none was made; the builder keeps it until ReleaseStory.
  TextChildStory* Story() const { return childStory; }
  // Forgets the story, which its new owner has taken.
  void ReleaseStory() { childStory = nullptr; }
  // Releases what the slice made and returns the positions to -1.
  void Clear();

 private:
  TextRunList* runList = nullptr;
  std::int32_t endPosition = -1;
  std::int32_t emittedPosition = -1;
  TextChildStory* childStory = nullptr;
};

}  // namespace plaintext

#endif  // CORVANE_MODEL_STORY_BUILDER_H_
