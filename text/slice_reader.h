// The slice reader: the input in slices of at most kSliceBytes (512 KiB in a release), each cut
// where cutting changes nothing (text/slice_cut.h), cleaned in place by the import's rules and
// handed, in one or more pieces of cleaned text, to a sink that stores them as one child story.
// Used by the reader's ReadSlice, whose sink is the story builder (model/story_builder.h).
#ifndef CORVANE_TEXT_SLICE_READER_H_
#define CORVANE_TEXT_SLICE_READER_H_

#include <cstddef>
#include <cstdint>

#include "base/text_buffer.h"
#include "text/slice_rules.h"

class CVStream;

namespace plaintext {

// Receives the cleaned text of one slice, piece by piece, in buffer-held storage that stays
// valid only during the call. Counts are in bytes for 8-bit text and in 16-bit units (in native
// order) for UTF-16. Implemented by the story builder.
class CleanTextSink {
 public:
  virtual void AppendText8(const std::uint8_t* text, std::int32_t count) = 0;
  virtual void AppendText16(const std::uint16_t* text, std::int32_t count) = 0;

 protected:
  ~CleanTextSink() = default;
};

// The cleaning steps: clean text[0, count) in place by `rules` and hand what is left to `sink`,
// also when nothing is left.
void NormalizeText8(std::uint8_t* text, std::size_t count, const SliceRules& rules,
                    CleanTextSink& sink);
void NormalizeText16(std::uint16_t* text, std::size_t count, const SliceRules& rules,
                     CleanTextSink& sink);

// What one slice leaves to the next: whether the text so far ends in a CR (the last unit that
// the control filter kept; in UTF-16 also U+2029), whose LF, if it is the next unit kept, the
// next slice drops, as cleaning the whole input does. A new import starts with the default.
struct SliceCarry {
  bool afterReturn = false;
};

// Reads the next slice of `stream` into `buffer`, cleans it and hands it to `sink`; false, with
// nothing handed over, at the end of the input. `carry` comes from the import's slice before
// (the default for the first) and is updated for the next. Throws InputFailure
// (text/stream_reading.h) when the stream cannot tell or seek, and whatever the sink throws.
bool ReadSlice(CVStream* stream, const SliceRules& rules, TextBuffer& buffer, CleanTextSink& sink,
               SliceCarry& carry);

}  // namespace plaintext

#endif  // CORVANE_TEXT_SLICE_READER_H_
