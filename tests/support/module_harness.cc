// The host side of tests: module loading, import driving and the compact dump.
#include "tests/support/module_harness.h"

#include <cstdio>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/resources.h"
#include "host/stream.h"
#include "host/value.h"

namespace cvtest {

// A failed open leaves the handle null and skips the remaining set-up, so neither the symbol
// lookup nor the resource module sees a null handle. The destructor tests the same handle.
LoadedModule::LoadedModule(const std::string& path) {
  handle_ = cvstandin::OpenLibrary(path);
  if (handle_ == nullptr) return;
  getReader_ =
      reinterpret_cast<CVGetReaderFunction>(cvstandin::FindLibrarySymbol(handle_, "GetReader"));
  cvstandin::SetResourceModule(handle_);
}

LoadedModule::~LoadedModule() {
  if (handle_ == nullptr) return;
  // The resource module is cleared while the library is still open, so the framework is not left
  // pointing at an unloaded module.
  cvstandin::SetResourceModule(nullptr);
  cvstandin::CloseLibrary(handle_);
}

std::string Escape(const std::string& bytes) {
  std::string out;
  // Bytes are taken as unsigned so that 0xE9 fails the printable test as 233 and prints as \xE9. A
  // negative char would be widened by its sign and print more than two digits.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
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

// Takes ownership: the value is deleted here, so each getter result can be passed straight in. A
// dash means the getter returned null, a question mark that the value did not yield an int.
std::string TakeValue(Value* value) {
  if (value == nullptr) return "-";
  int number = 0;
  std::string shown = value->GetContent(number) ? std::to_string(number) : "?";
  delete value;
  return shown;
}

// Returns an empty string both for a missing value and for one without a stream; DumpElement makes
// its own null check to tell a missing text from an empty one.
std::string StoryText(Element* childStory) {
  Value* value = static_cast<CVDChildStory*>(childStory)->GetTextStream();
  if (value == nullptr) return "";
  CVStream* stream = nullptr;
  std::string text;
  if (value->GetContent(stream) && stream != nullptr) {
    // Rewinds first, so the text is complete wherever an earlier reader left the position.
    stream->Seek(0, kCVSeekFromStart);
    char buffer[65536];
    // Short reads are simply appended; 0 or a negative result ends the loop.
    for (int n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
      text.append(buffer, n);
  }
  // The value is released only after the last read, because the stream was obtained from it.
  delete value;
  return text;
}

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
      // This value serves only the null test. StoryText fetches and deletes one of its own, so
      // this one is deleted separately below.
      Value* stream = static_cast<CVDChildStory*>(element)->GetTextStream();
      if (stream == nullptr) {
        out = "child(-)";
      } else if (withText) {
        out = "child(\"" + Escape(StoryText(element)) + "\")";
      } else {
        // Without text only the byte count is shown: a five-byte story gives child(#5), an empty
        // one child(#0).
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
  // Children follow in braces, separated by commas and dumped recursively, as in
  // runs{run(0,5),run(5,9)}. Siblings of the element passed in are not followed, and no element is
  // deleted here.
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

// The context is the outcome's dump string, so chunk begin and end lines fall between the element
// lines in the order the calls happen.
void RecordChunk(cvstandin::ChunkCall call, void* context) {
  *static_cast<std::string*>(context) += call == cvstandin::ChunkCall::kBegin ? "begin\n" : "end\n";
}

}  // namespace

// Drives one import from option set-up to the final null. The reader stays the caller's, and the
// stream lives only for this call.
ImportOutcome RunImport(CVReader* reader, const ImportRequest& request) {
  ImportOutcome outcome;
  // Clears the global code so that the one read at the final null cannot be left over from an
  // earlier import.
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  std::vector<unsigned char> bytes(request.input.begin(), request.input.end());
  cvstandin::ScriptedStream stream(bytes, request.script);

  CVPreferenceList* list = nullptr;
  // A host list takes precedence over withOptions. With neither, Init receives a null list.
  if (request.withOptions && request.hostList == nullptr) {
    list = new CVPreferenceList;
    if (list != nullptr) {
      reader->GetImportPrefs(&stream, list);
      if (request.editOptions) request.editOptions(list);
    }
  }
  reader->Init(&stream, request.hostList != nullptr ? request.hostList : list);
  if (request.positionsInUnits) reader->SetPositionsInBytes(false);

  cvstandin::SetChunkObserver(RecordChunk, &outcome.dump);
  if (request.getPublication) {
    Element* publication = reader->GetPublication();
    outcome.dump +=
        publication == nullptr ? "pub0 null\n" : "pub0 " + DumpElement(publication) + "\n";
    delete publication;
  }
  // The call limit stops a reader that never returns null. In that case the dump has no "null
  // err=" line and errorCode is not set from the global code.
  while (outcome.calls < request.maxCalls) {
    ++outcome.calls;
    Element* element = reader->GetNextElement();
    if (element == nullptr) {
      // The code is read right after the null, before Reset can run.
      outcome.errorCode = CVErrorUtils::CVGetGlobalErrorCode();
      outcome.dump += "null err=" + std::to_string(outcome.errorCode) + "\n";
      break;
    }
    if (element->GetElementType() == kCVElementChildStory) {
      // The story is copied out before the element is deleted, and is kept even when the dump
      // shows only its size.
      outcome.stories.push_back(StoryText(element));
      outcome.text += outcome.stories.back();
    }
    outcome.dump += DumpElement(element, request.textInDump) + "\n";
    delete element;
  }
  // The observer holds a pointer into the local outcome, so it is removed before returning.
  cvstandin::SetChunkObserver(nullptr, nullptr);
  if (request.reset) reader->Reset();
  // The list given to Init is kept until after Reset. Only the list created here is deleted; a
  // host list remains the caller's.
  delete list;
  return outcome;
}

// Searches depth first and returns the first match. A group is compared by its own id before its
// members are searched, and a null member list just ends that branch.
CVPreference* FindPreference(CVPreferenceList* list, unsigned id) {
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    CVPreference* preference = nullptr;
    list->GetNthPreference(i, &preference);
    if (preference == nullptr) continue;
    if (preference->GetId() == id) return preference;
    ValueTypeEnum type = kCVValueNone;
    preference->GetType(type);
    if (type == kCVValueGroup) {
      CVPreferenceList* members = nullptr;
      static_cast<CVGroupPreference*>(preference)->GetConstituentPreferenceList(&members);
      if (CVPreference* found = FindPreference(members, id)) return found;
    }
  }
  return nullptr;
}

}  // namespace cvtest
