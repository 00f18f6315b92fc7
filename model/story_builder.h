// StoryBuilder: the child story of one slice, made on first use. Cleaned text goes into it, one
// character run with its attributes under a run list covers what it holds, and the finished
// story is taken by the reader's queue. The slice reader (text/slice_reader.h) hands it the
// cleaned text of a slice as its sink; the reader's story-assembly steps do the rest.
//
// Positions: the end position is the last byte or unit written to the story and the emitted
// position the last one a run covers, both -1 when there is none. 8-bit text counts bytes;
// 16-bit text counts bytes (two per unit) unless the host asked for units.
#ifndef CORVANE_MODEL_STORY_BUILDER_H_
#define CORVANE_MODEL_STORY_BUILDER_H_

#include <cstdint>

#include "base/encoding.h"
#include "base/import_options.h"
#include "text/slice_reader.h"

namespace plaintext {

class TextChildStory;
class TextRunList;

class StoryBuilder final : public CleanTextSink {
 public:
  StoryBuilder() = default;
  ~StoryBuilder() { Clear(); }
  StoryBuilder(const StoryBuilder&) = delete;
  StoryBuilder& operator=(const StoryBuilder&) = delete;

  // Whether 16-bit text counts its positions in bytes (two per unit) or in units.
  void SetPositionsInBytes(bool inBytes) { positionsInBytes = inBytes; }

  // Each of these throws std::bad_alloc when an element cannot be made or its text cannot be
  // stored, so that no text is ever dropped silently.
  void AppendText8(const std::uint8_t* text, std::int32_t count) override;
  void AppendText16(const std::uint16_t* text, std::int32_t count) override;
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
  bool positionsInBytes = true;
};

}  // namespace plaintext

#endif  // CORVANE_MODEL_STORY_BUILDER_H_
