/*
 * Turns what a reader's getters hand back into numbers, JSON and bytes. The functions that receive
 * a raw value take ownership first, so every return path deletes it, then try the content types in
 * turn until one fits. Story text is pulled from a stream in pieces and passed to a callback,
 * while run attributes are found by walking child and sibling links.
 */
#include "tools/cvhost/element_view.h"

#include <vector>

#include "host/document_model.h"
#include "host/element.h"
#include "host/stream.h"
#include "host/strings.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/json.h"

namespace cvhost {

std::optional<long long> TakeNumber(Value* raw) {
  OwnedValue value(raw);
  if (!value) return std::nullopt;
  // Unsigned values are read as unsigned first: 4294967295 fits the long long result but not an
  // int.
  if (value->GetType() == kCVValueUnInteger32) {
    unsigned content = 0;
    if (value->GetContent(content)) return content;
  }
  int content = 0;
  if (value->GetContent(content)) return content;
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
    if (value->GetContent(content)) {
      out += std::to_string(content);
      return;
    }
  }
  int number = 0;
  if (value->GetContent(number)) {
    out += std::to_string(number);
    return;
  }
  CCVString text(kCVWritingScriptDefault);
  if (value->GetContent(text)) {
    AppendJsonString(out, text.GetCString());
    return;
  }
  out += "null";
}

bool ReadStoryText(CVDChildStory& story, const BytesConsumer& consume) {
  OwnedValue value(story.GetTextStream());
  CVStream* stream = nullptr;
  if (!value || !value->GetContent(stream) || stream == nullptr) return false;
  if (stream->Seek(0, kCVSeekFromStart) != 0) {
    throw ToolError(kExitReaderFailure, "a child story's text stream cannot be positioned");
  }
  // One buffer serves all calls, so `consume` must use or copy the bytes before it returns and
  // must not call ReadStoryText itself.
  static std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    int count = stream->Read(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count == 0) break;
    if (count < 0) {
      throw ToolError(kExitReaderFailure, "a child story's text stream reported a read error");
    }
    consume(buffer.data(), static_cast<std::size_t>(count));
  }
  return true;
}

CVDCharacterAttributes* FirstRunAttributes(Element& story) {
  for (Element* list = story.GetFirstChild(); list != nullptr; list = list->GetNextSibling()) {
    if (list->GetElementType() != kCVElementRunList) continue;
    for (Element* run = list->GetFirstChild(); run != nullptr; run = run->GetNextSibling()) {
      if (run->GetElementType() != kCVElementCharacterRun) continue;
      for (Element* child = run->GetFirstChild(); child != nullptr;
           child = child->GetNextSibling()) {
        if (child->GetElementType() != kCVElementCharacterAttributes) continue;
        // A child that fails the cast does not end the search: later children, runs and run lists
        // are still tried.
        if (auto* attributes = dynamic_cast<CVDCharacterAttributes*>(child)) return attributes;
      }
    }
  }
  return nullptr;
}

}  // namespace cvhost
