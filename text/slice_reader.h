// The slice reader: the input in slices of at most kSliceBytes (512 KiB in a release), each cut
// where cutting changes nothing (text/slice_cut.h) and handed, in one or more pieces, to a sink
// that cleans and stores it as one child story. Used by the reader's ReadSlice, whose sink is the
// reader's NormalizeText8/16.
#ifndef CORVANE_TEXT_SLICE_READER_H_
#define CORVANE_TEXT_SLICE_READER_H_

#include <cstdint>

#include "base/encoding.h"
#include "base/import_options.h"
#include "base/text_buffer.h"
#include "text/code_page_characters.h"
#include "text/normalize.h"

class CVStream;

namespace plaintext {

// What the slice reader needs to know of the import.
struct SliceSettings {
  Encoding encoding = Encoding::kCodePage;
  bool swapBytes = false;  // big-endian UTF-16
  std::uint32_t textControlMask = kTextControlMask;
  // How code-page text is made of bytes: a story that grows to its bound ends after a whole
  // character.
  CodePageForm codePageForm = CodePageForm::kSingleByte;
  // The Shift-JIS character set: its full-width space is never split.
  bool shiftJisSpaces = false;
  // Spaces to tab under Shift-JIS: a run of full-width spaces may go on in the next piece.
  bool spacesToTab = false;
};

// Receives the text of one slice, piece by piece, in buffer-held storage that it may change.
class SliceSink {
 public:
  virtual void Text8(std::uint8_t* text, std::int32_t count) = 0;
  virtual void Text16(std::uint16_t* text, std::int32_t count) = 0;

 protected:
  ~SliceSink() = default;
};

// Reads the next slice of `stream` into `buffer` and hands it to `sink`; false, with nothing
// handed over, at the end of the input. Throws InputFailure (text/stream_reading.h) when the stream
// cannot tell or seek, and whatever the sink throws.
bool ReadSlice(CVStream* stream, const SliceSettings& settings, TextBuffer& buffer,
               SliceSink& sink);

// The clean-up of an import's text: its options and the control mask.
NormalizeOptions CleanUpOptions(const ImportOptions& import, std::uint32_t textControlMask);

}  // namespace plaintext

#endif  // CORVANE_TEXT_SLICE_READER_H_
