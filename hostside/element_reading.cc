/*
 * Turns the results of element getters into numbers, JSON text, byte pieces and sizes. A getter's
 * result goes straight into an owning pointer, so it is deleted on every path, exceptions
 * included. The story functions keep that value for as long as they use its stream, which they do
 * not own. ReadStoryText reports failures as codes, and ReadWholeStoryText turns those into
 * ReaderFault.
 */
#include "hostside/element_reading.h"

#include <vector>

#include "host/document_model.h"
#include "host/element.h"
#include "host/standin/control.h"
#include "host/standin/value_content.h"
#include "host/stream.h"
#include "host/strings.h"
#include "hostside/json.h"

namespace cvhostside {

void ElementDeleter::operator()(Element* element) const {
  // Defined here because the header only forward-declares Element, and delete needs the complete
  // type to run its destructor.
  delete element;
}

std::optional<long long> TakeNumber(Value* raw) {
  OwnedValue value(raw);
  if (!value) return std::nullopt;
  if (value->GetType() == kCVValueUnInteger32) {
    unsigned content = 0;
    // Read as unsigned first, since an int cannot hold values above 2147483647; the long long
    // result keeps 4294967295 as it is.
    if (cvstandin::ContentOf(*value, content)) return content;
  }
  int content = 0;
  if (cvstandin::ContentOf(*value, content)) return content;
  return std::nullopt;
}

void AppendValueJson(std::string& out, Value* raw) {
  OwnedValue value(raw);
  if (!value) {
    out += "null";
    return;
  }
  if (value->GetType() == kCVValueUnInteger32) {
    unsigned content = 0;
    if (cvstandin::ContentOf(*value, content)) {
      out += std::to_string(content);
      return;
    }
  }
  int number = 0;
  // Booleans fit here too, so they come out as numbers, not as true or false. A value that is
  // neither number nor string, such as a stream, falls through to null.
  if (cvstandin::ContentOf(*value, number)) {
    out += std::to_string(number);
    return;
  }
  CCVString text(kCVWritingScriptDefault);
  if (cvstandin::ContentOf(*value, text)) {
    AppendJsonString(out, text.GetCString());
    return;
  }
  out += "null";
}

StoryRead ReadStoryText(CVDChildStory& story, const BytesConsumer& consume) {
  OwnedValue value(story.GetTextStream());
  CVStream* stream = nullptr;
  if (!value || !cvstandin::ContentOf(*value, stream) || stream == nullptr)
    return StoryRead::kNoStream;
  if (stream->Seek(0, kCVSeekFromStart) != 0) return StoryRead::kUnpositioned;
  // The stand-in's stream over a store in memory hands the stored bytes over where they are.
  const unsigned char* stored = nullptr;
  unsigned long size = 0;
  if (cvstandin::TakeStoredBytes(stream, stored, size)) {
    if (size > 0) consume(stored, size);
    return StoryRead::kWhole;
  }
  static std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const int count = stream->Read(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count == 0) return StoryRead::kWhole;
    if (count < 0) return StoryRead::kReadError;
    // The next Read overwrites the buffer, so consume must copy what it wants to keep. A short
    // count does not end the text; only 0 does.
    consume(buffer.data(), static_cast<std::size_t>(count));
  }
}

bool ReadWholeStoryText(CVDChildStory& story, const BytesConsumer& consume) {
  switch (ReadStoryText(story, consume)) {
    case StoryRead::kNoStream:
      return false;
    case StoryRead::kWhole:
      return true;
    case StoryRead::kUnpositioned:
      throw ReaderFault("a child story's text stream cannot be positioned");
    case StoryRead::kReadError:
      // Pieces read before the error have already reached consume when the throw below runs.
      break;
  }
  throw ReaderFault("a child story's text stream reported a read error");
}

std::optional<unsigned long long> StoryTextSize(CVDChildStory& story) {
  OwnedValue value(story.GetTextStream());
  CVStream* stream = nullptr;
  if (!value) return std::nullopt;
  // Taken whatever GetContent returns (some frameworks' returns nothing): no stream leaves null.
  value->GetContent(stream);
  if (stream == nullptr) return std::nullopt;
  if (stream->Seek(0, kCVSeekFromEnd) != 0) {
    throw ReaderFault("a child story's text stream cannot be positioned");
  }
  const long size = stream->Tell();
  // Tell gives the size only because the stream stands at its end; the seek back leaves it at the
  // start for the next reader.
  if (size < 0 || stream->Seek(0, kCVSeekFromStart) != 0) {
    throw ReaderFault("a child story's text stream cannot be positioned");
  }
  return static_cast<unsigned long long>(size);
}

CVDCharacterAttributes* FirstRunAttributes(Element& story) {
  for (Element* list = story.GetFirstChild(); list != nullptr; list = list->GetNextSibling()) {
    if (list->GetElementType() != kCVElementRunList) continue;
    for (Element* run = list->GetFirstChild(); run != nullptr; run = run->GetNextSibling()) {
      // A run without character attributes does not end the search: the next run is tried, then
      // the next run list.
      if (run->GetElementType() != kCVElementCharacterRun) continue;
      for (Element* child = run->GetFirstChild(); child != nullptr;
           child = child->GetNextSibling()) {
        if (child->GetElementType() != kCVElementCharacterAttributes) continue;
        if (auto* attributes = dynamic_cast<CVDCharacterAttributes*>(child)) return attributes;
      }
    }
  }
  return nullptr;
}

}  // namespace cvhostside
