// The reader's import steps: each a thin member that hands the reader's state, and the module's
// one input buffer, to the function of the layer that owns the step.
#include "base/text_buffer.h"
#include "options/catalogue.h"
#include "options/offered_list.h"
#include "reader/plain_text_reader.h"
#include "text/encoding_selection.h"
#include "text/recognition.h"
#include "text/slice_reader.h"

namespace plaintext {

CanReadResult PlainTextReader::CanRead(CVStream* stream) {
  return IsPlainTextStream(stream, textBuffer, textControlMask, toleratedControlMask);
}

void PlainTextReader::GetImportPrefs(CVStream* stream, CVPreferenceList* list) {
  OfferImportOptions(stream, list, textBuffer);
}

// Init has already run ClearState, so publicationSettings is null on entry; if it is still null
// after SelectEncoding, Init makes a default one.
ImportOptions* PlainTextReader::ReadImportOptions(CVPreferenceList* list) {
  return plaintext::ReadImportOptions(list, publicationSettings);
}

// Dereferences importOptions, so Init tests that for null first. The choice is copied back even on
// failure, when Init leaves the import failed and no slice is read.
bool PlainTextReader::SelectEncoding() {
  EncodingChoice choice{encoding, swapBytes};
  const bool selected = plaintext::SelectEncoding(stream, *importOptions, textBuffer, choice);
  encoding = choice.encoding;
  swapBytes = choice.swapBytes;
  sliceRules =
      MakeSliceRules(encoding, swapBytes, textControlMask,
                     CodePageFormForCharacterSet(importOptions->characterSet), *importOptions);
  // ClearState leaves the carry alone, so without this a new import would start with the previous
  // one's carry.
  sliceCarry = SliceCarry();
  return selected;
}

void PlainTextReader::ProcessNextSlice() {
  ClearSliceState();
  ReadSlice();
  FinishSlice();
}

void PlainTextReader::ReadSlice() {
  // Passed again for each slice, since the host may call SetPositionsInBytes between elements;
  // Init puts the field back to true.
  storyBuilder.SetPositionsInBytes(positionsInBytes);
  if (plaintext::ReadSlice(stream, sliceRules, textBuffer, storyBuilder, sliceCarry))
    EmitCharacterRun();
}

void PlainTextReader::ClearSliceState() {
  storyBuilder.Clear();
}

void PlainTextReader::EmitCharacterRun() {
  storyBuilder.EmitRun(*importOptions, encoding);
}

void PlainTextReader::FinishSlice() {
  // Runs even when ReadSlice emitted no run; QueueElements then takes the builder's story, if
  // there is one.
  storyBuilder.Finish(*importOptions, encoding);
}

}  // namespace plaintext
