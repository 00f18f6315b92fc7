/*
 * Runs one import over a scripted stream and records it as text that can be compared. RunImport
 * sets up the stream, options and steps, then hands a DumpObserver to DriveImport. The observer
 * appends a line for each callback, using DumpElement for the elements, and gathers the story
 * texts on the side. The dump functions delete the values they get from getters, but not the
 * elements.
 */
#include "hostside/import_dump.h"

#include <cstdio>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/standin/value_content.h"
#include "host/value.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"

namespace cvhostside {

// Gives printable ASCII for arbitrary bytes: the bytes 41 09 E9 become A\t\xE9. The loop variable
// is unsigned because a negative char would be sign-extended and print as more than two hex
// digits.
std::string Escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      // Escaping the backslash itself keeps a literal \t in the text distinct from a tab.
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Shows a null result as - and a value without a number as ?, and deletes the value, so the caller
// must not use it again.
std::string TakeValue(Value* value) {
  if (value == nullptr) return "-";
  int number = 0;
  std::string shown = cvstandin::ContentOf(*value, number) ? std::to_string(number) : "?";
  delete value;
  return shown;
}

// The element must be a child story, as the cast does not check. The outcome of the read is not
// passed on: without a stream the text is empty, and after a read error it holds the pieces that
// came before. Each call starts again from the beginning of the stream.
std::string StoryText(Element* childStory) {
  std::string text;
  ReadStoryText(*static_cast<CVDChildStory*>(childStory),
                [&text](const std::uint8_t* data, std::size_t size) {
                  text.append(reinterpret_cast<const char*>(data), size);
                });
  return text;
}

// Writes an element and then its children, recursively, in braces. A run over 0 to 5 with one
// attributes child gives run(0,5){attrs(...)}.
std::string DumpElement(Element* element, bool withText) {
  std::string out;
  switch (element->GetElementType()) {
    case kCVElementPublication: {
      auto* publication = static_cast<CVDPublication*>(element);
      out = "pub(platform=" + TakeValue(publication->GetFilePlatform()) +
            ",quotes=" + TakeValue(publication->GetUseTypographersQuotes()) +
            ",second=" + TakeValue(publication->GetSecondFlag()) +
            ",valign=" + TakeValue(publication->GetVerticalAlignment()) + ")";
      break;
    }
    case kCVElementParentStory:
      out = "parent(info=" + TakeValue(static_cast<CVDParentStory*>(element)->GetStoryInfo()) + ")";
      break;
    case kCVElementChildStory: {
      // Fetched to tell a missing stream from an empty text. StoryText asks the getter again for a
      // value of its own, so this one is deleted separately below.
      Value* stream = static_cast<CVDChildStory*>(element)->GetTextStream();
      if (stream == nullptr) {
        out = "child(-)";
      } else if (withText) {
        out = "child(\"" + Escape(StoryText(element)) + "\")";
      } else {
        // Without the text the dump shows its size in bytes, so a 12-byte story gives child(#12).
        out = "child(#" + std::to_string(StoryText(element).size()) + ")";
      }
      delete stream;
      break;
    }
    case kCVElementRunList:
      out = "runs";
      break;
    case kCVElementCharacterRun: {
      auto* run = static_cast<CVDCharacterRun*>(element);
      out = "run(" + TakeValue(run->GetStartPosition()) + "," + TakeValue(run->GetEndPosition()) +
            ")";
      break;
    }
    case kCVElementCharacterAttributes: {
      auto* attributes = static_cast<CVDCharacterAttributes*>(element);
      out = "attrs(enc=" + TakeValue(attributes->GetEncoding()) +
            ",uni=" + TakeValue(attributes->GetIsUnicode()) +
            ",ws=" + TakeValue(attributes->GetWritingScript()) +
            ",cp=" + TakeValue(attributes->GetCodePage()) +
            ",dict=" + TakeValue(attributes->GetDictionaryLanguage()) + ")";
      break;
    }
    default:
      out = "element" + std::to_string(element->GetElementType());
      break;
  }
  if (element->GetFirstChild() != nullptr) {
    out += "{";
    for (Element* child = element->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      if (child != element->GetFirstChild()) out += ",";
      out += DumpElement(child, withText);
    }
    out += "}";
  }
  return out;
}

namespace {

// Records the chunk calls and the delivered elements as the dump shows them.
class DumpObserver : public ImportObserver {
 public:
  DumpObserver(ImportOutcome& outcome, bool textInDump)
      : outcome_(outcome), textInDump_(textInDump) {}
  void Publication(Element* publication) override {
    outcome_.dump +=
        publication == nullptr ? "pub0 null\n" : "pub0 " + DumpElement(publication) + "\n";
  }
  void Chunk(cvstandin::ChunkCall call) override {
    outcome_.dump += call == cvstandin::ChunkCall::kBegin ? "begin\n" : "end\n";
  }
  void NextElement(Element& element) override {
    if (element.GetElementType() == kCVElementChildStory) {
      // The text is read here whatever textInDump_ says, and DumpElement reads it once more for
      // the line below. `stories` keeps the texts apart, while `text` joins them in order of
      // delivery.
      outcome_.stories.push_back(StoryText(&element));
      outcome_.text += outcome_.stories.back();
    }
    outcome_.dump += DumpElement(&element, textInDump_) + "\n";
  }

 private:
  ImportOutcome& outcome_;
  bool textInDump_;
};

}  // namespace

ImportOutcome RunImport(CVReader* reader, const ImportRequest& request) {
  ImportOutcome outcome;
  // Clears a code left by an earlier import before this reader is called.
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  std::vector<unsigned char> bytes(request.input.begin(), request.input.end());
  cvstandin::ScriptedStream stream(bytes, request.script);

  CVPreferenceList* list = nullptr;
  // A list from the caller takes precedence, and then neither GetImportPrefs nor editOptions runs.
  // A list made here is edited after the reader has seen it, so the edits have the last word.
  if (request.withOptions && request.hostList == nullptr) {
    list = new CVPreferenceList;
    if (list != nullptr) {
      reader->GetImportPrefs(&stream, list);
      if (request.editOptions) request.editOptions(list);
    }
  }
  ImportSteps steps;
  steps.positions = request.positionsInUnits ? PositionUnit::kUnits : PositionUnit::kBytes;
  steps.publication = request.getPublication ? PublicationStep::kAsk : PublicationStep::kSkip;
  steps.maxCalls = request.maxCalls;
  DumpObserver observer(outcome, request.textInDump);
  const ImportEnd end = DriveImport(
      *reader, &stream, request.hostList != nullptr ? request.hostList : list, steps, observer);
  outcome.calls = static_cast<int>(end.calls);
  // Other endings add no line and leave errorCode as ImportOutcome initialises it.
  if (end.endedByNull) {
    outcome.errorCode = end.errorCode;
    outcome.dump += "null err=" + std::to_string(outcome.errorCode) + "\n";
  }
  // Reset runs while the stream and the list still exist, in case the reader still refers to them.
  // Only the list made here is deleted; hostList stays with the caller.
  if (request.reset) reader->Reset();
  delete list;
  return outcome;
}

}  // namespace cvhostside
