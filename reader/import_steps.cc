// The reader's import steps: each a thin member that hands the reader's state, and the module's
// one input buffer, to the function of the layer that owns the step.
#include "base/text_buffer.h"
#include "options/catalogue.h"
#include "options/offered_list.h"
#include "reader/plain_text_reader.h"
#include "text/encoding_selection.h"
#include "text/normalize.h"
#include "text/recognition.h"
#include "text/slice_reader.h"

namespace plaintext {
namespace {

// Passes the slice reader's pieces to the reader's cleaning steps.
class ReaderSliceSink final : public SliceSink {
 public:
  explicit ReaderSliceSink(PlainTextReader& reader) : reader_(reader) {}
  // The text is not const because the cleaning step rewrites it in place before appending it to
  // the story.
  void Text8(std::uint8_t* text, std::int32_t count) override {
    reader_.NormalizeText8(text, count);
  }
  void Text16(std::uint16_t* text, std::int32_t count) override {
    reader_.NormalizeText16(text, count);
  }

 private:
  PlainTextReader& reader_;
};

}  // namespace

bool PlainTextReader::CanRead(CVStream* stream) {
  return IsPlainTextStream(stream, textBuffer, textControlMask, toleratedControlMask);
}

void PlainTextReader::GetImportPrefs(CVStream* stream, CVPreferenceList* list) {
  OfferImportOptions(stream, list, textBuffer);
}

ImportOptions* PlainTextReader::ReadImportOptions(CVPreferenceList* list) {
  // Qualified because the member of the same name hides the namespace's function; SelectEncoding
  // and ReadSlice do likewise.
  return plaintext::ReadImportOptions(list, publicationSettings);
}

bool PlainTextReader::SelectEncoding() {
  // The choice starts from the current fields and is copied back even when selection fails. Init
  // has reset both fields and ruled out null options by then.
  EncodingChoice choice{encoding, swapBytes};
  const bool selected = plaintext::SelectEncoding(stream, *importOptions, textBuffer, choice);
  encoding = choice.encoding;
  swapBytes = choice.swapBytes;
  return selected;
}

// Clearing comes first so that the story holds this slice alone; QueueElements collects it
// afterwards. An exception from any step reaches GetNextElement, which fails the import.
void PlainTextReader::ProcessNextSlice() {
  ClearSliceState();
  ReadSlice();
  FinishSlice();
}

void PlainTextReader::ReadSlice() {
  SliceSettings settings;
  settings.encoding = encoding;
  settings.swapBytes = swapBytes;
  settings.textControlMask = textControlMask;
  settings.codePageForm = CodePageFormForCharacterSet(importOptions->characterSet);
  // Taken from the character set option, not from the encoding that SelectEncoding settled on.
  settings.shiftJisSpaces = importOptions->characterSet == kCharacterSetShiftJis;
  settings.spacesToTab = importOptions->spacesToTab;
  ReaderSliceSink sink(*this);
  // The text has reached the story builder through the sink by the time this returns. Only a true
  // result emits a run here, whereas FinishSlice runs either way.
  if (plaintext::ReadSlice(stream, settings, textBuffer, sink)) EmitCharacterRun();
}

void PlainTextReader::NormalizeText8(std::uint8_t* text, std::int32_t count) {
  // Cleaning may shorten the text, so only the kept length is appended: if 4 of 6 bytes remain,
  // the last 2 are ignored.
  const std::size_t kept = NormalizeBytes(text, static_cast<std::size_t>(count),
                                          CleanUpOptions(*importOptions, textControlMask));
  AppendText8(text, static_cast<std::int32_t>(kept));
}

void PlainTextReader::NormalizeText16(std::uint16_t* text, std::int32_t count) {
  NormalizeOptions options = CleanUpOptions(*importOptions, textControlMask);
  // Only 16-bit units have a byte order, so the 8-bit path leaves this option alone.
  options.swapBytes = swapBytes;
  const std::size_t kept = NormalizeUnits(text, static_cast<std::size_t>(count), options);
  AppendText16(text, static_cast<std::int32_t>(kept));
}

void PlainTextReader::AppendText8(const std::uint8_t* text, std::int32_t count) {
  storyBuilder.Append8(text, count);
}

void PlainTextReader::AppendText16(const std::uint16_t* text, std::int32_t count) {
  // ClearState puts positionsInBytes back to true, so a host's choice must be made after Init to
  // apply to that import.
  storyBuilder.Append16(text, count, positionsInBytes);
}

// Takes no options, unlike the two steps below, because ClearState also calls it when
// importOptions may be null.
void PlainTextReader::ClearSliceState() {
  storyBuilder.Clear();
}

void PlainTextReader::EmitCharacterRun() {
  storyBuilder.EmitRun(*importOptions, encoding);
}

void PlainTextReader::FinishSlice() {
  storyBuilder.Finish(*importOptions, encoding);
}

}  // namespace plaintext
