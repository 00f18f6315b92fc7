// A host program outside the project, built against the installed package only. Without
// arguments it asks the installed reader module about two inputs and prints one answer per
// line. With FILE and CHARSET it imports FILE with preference 1000 ("Character Set:") set to
// CHARSET and writes a line "encoding E code page C" (the first run's attributes) followed by
// the stored text of every child story, byte for byte.
#include <cstdio>
#include <memory>
#include <string>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/resources.h"
#include "host/standin/streams.h"
#include "host/stream.h"
#include "host/strings.h"
#include "host/value.h"

namespace {

// The number a getter returned, -1 for none; the value is the host's to delete.
int TakeNumber(Value* raw) {
  std::unique_ptr<Value> value(raw);
  int number = -1;
  if (value == nullptr || !value->GetContent(number)) return -1;
  return number;
}

// Appends the text of a child story, read through its stream from the start.
bool AppendStoryText(CVDChildStory& story, std::string& text) {
  std::unique_ptr<Value> value(story.GetTextStream());
  CVStream* stream = nullptr;
  if (value == nullptr || !value->GetContent(stream) || stream == nullptr) return false;
  if (stream->Seek(0, kCVSeekFromStart) != 0) return false;
  char buffer[4096];
  for (;;) {
    const int count = stream->Read(buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0) return false;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// The attributes under a child story: run list (32), run (31), attributes (30). The type
// number says which framework class an element is; the downcast goes to that class.
CVDCharacterAttributes* FirstRunAttributes(Element& story) {
  for (Element* list = story.GetFirstChild(); list != nullptr; list = list->GetNextSibling()) {
    if (list->GetElementType() != kCVElementRunList) continue;
    for (Element* run = list->GetFirstChild(); run != nullptr; run = run->GetNextSibling()) {
      if (run->GetElementType() != kCVElementCharacterRun) continue;
      for (Element* child = run->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetElementType() == kCVElementCharacterAttributes) {
          return static_cast<CVDCharacterAttributes*>(child);
        }
      }
    }
  }
  return nullptr;
}

int Import(CVGetReaderFunction getReader, const char* path, const char* charset) {
  cvstandin::FileStream stream;
  if (!stream.Open(path)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  std::unique_ptr<CVReader> reader(getReader());
  std::unique_ptr<CVPreferenceList> list(new CVPreferenceList);
  if (reader == nullptr || list == nullptr) return 1;
  reader->GetImportPrefs(&stream, list.get());
  // The character set is the enumeration with id 1000 at the top of the list.
  bool set = false;
  for (int n = 0; n < list->GetCount(); ++n) {
    CVPreference* preference = nullptr;
    list->GetNthPreference(n, &preference);
    auto* enumeration = dynamic_cast<CVEnumPreference*>(preference);
    if (enumeration != nullptr && enumeration->GetId() == 1000) {
      enumeration->SetCurrentValue(CCVString(charset, kCVWritingScriptDefault));
      set = true;
    }
  }
  if (!set) {
    std::fprintf(stderr, "no preference 1000\n");
    return 1;
  }
  reader->Init(&stream, list.get());
  std::unique_ptr<Element> publication(reader->GetPublication());
  if (publication == nullptr || publication->GetElementType() != kCVElementPublication) return 1;
  std::string text;
  int encoding = -1, codePage = -1;
  while (Element* raw = reader->GetNextElement()) {
    std::unique_ptr<Element> element(raw);
    if (element->GetElementType() != kCVElementChildStory) continue;
    auto* story = static_cast<CVDChildStory*>(element.get());
    // RTTI agrees: the framework classes' type information is the framework library's.
    if (dynamic_cast<CVDChildStory*>(element.get()) != story) return 1;
    if (!AppendStoryText(*story, text)) return 1;
    if (encoding == -1) {
      CVDCharacterAttributes* attributes = FirstRunAttributes(*story);
      if (attributes == nullptr) return 1;
      encoding = TakeNumber(attributes->GetEncoding());
      codePage = TakeNumber(attributes->GetCodePage());
    }
  }
  if (CVErrorUtils::CVGetGlobalErrorCode() != 0) {
    std::fprintf(stderr, "import failed: %d\n", CVErrorUtils::CVGetGlobalErrorCode());
    return 1;
  }
  reader->Reset();
  std::printf("encoding %d code page %d\n", encoding, codePage);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Ask(CVGetReaderFunction getReader) {
  for (const char* input : {"plain words\r\n", "\x01\x02\x03\x04\x05\x06\x07\x08"}) {
    std::unique_ptr<CVReader> reader(getReader());
    if (reader == nullptr) return 1;
    cvstandin::MemoryStream stream{std::string(input)};
    std::printf("%s\n", reader->CanRead(&stream) ? "text" : "not text");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::string(CONSUMER_MODULE) != std::string(CONSUMER_MODULE_DIR) + "/plaintext.cvrd") {
    std::printf("module %s is not in %s\n", CONSUMER_MODULE, CONSUMER_MODULE_DIR);
    return 1;
  }
  void* module = cvstandin::OpenLibrary(CONSUMER_MODULE);
  if (module == nullptr) {
    std::printf("cannot load: %s\n", cvstandin::LibraryError().c_str());
    return 1;
  }
  cvstandin::SetResourceModule(module);
  auto getReader =
      reinterpret_cast<CVGetReaderFunction>(cvstandin::FindLibrarySymbol(module, "GetReader"));
  if (getReader == nullptr) return 1;
  const int status = argc == 3 ? Import(getReader, argv[1], argv[2]) : Ask(getReader);
  cvstandin::CloseLibrary(module);
  return status;
}
